// Pane placement and splitter limits of the main window.
#include "shell/layout.h"

#include <algorithm>

namespace {
// Right edges of the status bar's parts, all but the last, in tenths of the client width; the
// last part ends at the window's edge.
const int kStatusEdgeTenths[] = {2, 5, 8};
static_assert(sizeof kStatusEdgeTenths / sizeof kStatusEdgeTenths[0] == kStatusParts - 1,
              "one edge for every status-bar part but the last");
}  // namespace

LayoutResult ComputeLayout(const LayoutInput& in) {
    LayoutResult r = {};
    const int W = in.clientWidth, H = in.clientHeight;
    if (in.showStatusBar) {
        for (int i = 0; i < kStatusParts - 1; i++)
            r.statusRightEdges[i] = W * kStatusEdgeTenths[i] / 10;
        r.statusRightEdges[kStatusParts - 1] = W;
    }
    const int statusHeight = in.showStatusBar ? in.statusHeight : 0;
    const int panelHeight = in.showPanel ? in.panelHeight : 0;
    // A hidden panel stays a visible window of zero width, so its controls keep working.
    r.panel = {0, 0, in.showPanel ? W : 0, in.panelHeight};

    const int top = in.showPath ? panelHeight + in.pathRowHeight : panelHeight;
    const int split = H - in.lowerBand;
    if (in.showPath) {
        const int buttonX[kPathButtons] = {W - 85, W - 60, W - 30};
        for (int i = 0; i < kPathButtons; i++)
            r.buttons[i] = {buttonX[i], panelHeight, kPathButtonWidth, in.pathRowHeight - 4};
        r.pathBox = {0, panelHeight, W - kPathBoxRightGap, 0};
    } else {
        r.pathBox = {0, panelHeight, 0, 0};
    }
    // Sizes that come out zero or negative are passed on: the splitters are not clamped to
    // the window, so shrinking and enlarging it again brings the same arrangement back.
    r.tree = {0, top, in.treeWidth, split - top};
    r.list = {in.treeWidth + kSplitterGap, top, W - in.treeWidth - kSplitterGap, split - top};
    r.tabs = {0, split + kSplitterGap, W, in.lowerBand - statusHeight - kSplitterGap};
    return r;
}

SplitterHit HitSplitter(int x, int y, int treeWidth, int lowerBand, int clientHeight) {
    const int split = clientHeight - lowerBand;
    if (split < y && y < split + kSplitterGap) return kSplitterHorizontal;
    if (treeWidth < x && x < treeWidth + kSplitterGap && y < split) return kSplitterVertical;
    return kSplitterNone;
}

int DragTreeWidth(int treeWidth, int lastX, int x, int clientWidth) {
    const int candidate = treeWidth + (x - lastX);
    if (candidate >= kMinTreeWidth && candidate < clientWidth - kMinTreeWidth) return candidate;
    return -1;
}

int DragLowerBand(int lowerBand, int lastY, int y, int clientHeight) {
    const int candidate = lowerBand + (lastY - y);  // moving up enlarges the lower band
    if (candidate > kMinLowerBand && candidate < clientHeight - kMinLowerBand) return candidate;
    return -1;
}

int ScrollPosition(int request, int pos, int page, int max, int thumb) {
    switch (request) {
        case kScrollLineUp: return pos > 0 ? pos - 1 : pos;
        case kScrollLineDown: return page + pos <= max ? pos + 1 : pos;
        case kScrollPageUp: return std::max(pos - page, 0);
        case kScrollPageDown: return std::min(pos + page, max - page + 1);
        case kScrollThumbTrack: return thumb;
        default: return pos;
    }
}
