// Where the main window's panes go, how the splitters move and how the page host scrolls.
// Pure arithmetic over plain numbers, so it is tested natively; the window code applies it.
#pragma once

#include "base/status_bar.h"

const int kSplitterGap = 4;  // pixels between tree and list, and between the bands
const int kMinTreeWidth = 40;  // the tree keeps at least this width while dragging
const int kMinLowerBand = 100;  // the lower band and the band above stay higher than this
const int kPathButtonWidth = 25;
const int kPathButtons = 3;  // "+", "-", "0" at the right of the path row
const int kPathBoxRightGap = 90;  // path box width = client width - this
const int kStatusParts = kStatusPartCount;

struct PaneRect {
    int x, y, cx, cy;
};

// What the layout needs to know about the window and the settings.
struct LayoutInput {
    int clientWidth, clientHeight;  // W, H
    int treeWidth;  // Width setting
    int lowerBand;  // Height setting
    int panelHeight;  // the playback panel's own client height
    int pathRowHeight;  // PR
    int statusHeight;  // the status bar's client height
    int showStatusBar, showPath, showPanel;
};

struct LayoutResult {
    int statusRightEdges[kStatusParts];  // only meaningful with the status bar shown
    PaneRect panel;  // width 0 when hidden
    PaneRect buttons[kPathButtons];  // "+", "-", "0"; all zero when the path row is hidden
    PaneRect pathBox;  // height is left to the control (the closed height)
    PaneRect tree, list, tabs;
};

// Places every pane for the given client size and settings.
LayoutResult ComputeLayout(const LayoutInput& in);

enum SplitterHit { kSplitterNone, kSplitterVertical, kSplitterHorizontal };

// Which splitter the point (x, y) is on; the first pixel of each gap does not count.
SplitterHit HitSplitter(int x, int y, int treeWidth, int lowerBand, int clientHeight);
// New tree width after the mouse moved from lastX to x, or -1 when it would leave 40..W-41.
int DragTreeWidth(int treeWidth, int lastX, int x, int clientWidth);
// New lower band after the mouse moved from lastY to y, or -1 when it would leave 101..H-101.
int DragLowerBand(int lowerBand, int lastY, int y, int clientHeight);

// Scroll requests the page host understands (the SB_ values of the platform).
enum ScrollRequest {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollTop = 6,
    kScrollBottom = 7,
    kScrollEnd = 8,
};
// New scroll position for a request; the page may scroll one pixel past its far edge.
int ScrollPosition(int request, int pos, int page, int max, int thumb);
