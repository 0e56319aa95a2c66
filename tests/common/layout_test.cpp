// Splitter hit testing and page-host scrolling arithmetic.
#include <gtest/gtest.h>

#include "shell/layout.h"

TEST(Layout, SplitterHitExcludesTheFirstPixelOfEachGap) {
    // Tree 200 wide, lower band 300 of a 700-high client: the gap rows are 400..403.
    struct Case {
        int x, y;
        SplitterHit hit;
    } cases[] = {
        {500, 400, kSplitterNone},       {500, 401, kSplitterHorizontal},
        {500, 403, kSplitterHorizontal}, {500, 404, kSplitterNone},
        {200, 100, kSplitterNone},       {201, 100, kSplitterVertical},
        {203, 100, kSplitterVertical},   {204, 100, kSplitterNone},
        {202, 402, kSplitterHorizontal},  // the horizontal gap wins where they cross
        {202, 450, kSplitterNone},  // the vertical gap ends at the lower band
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitSplitter(c.x, c.y, 200, 300, 700), c.hit) << c.x << "," << c.y;
}

TEST(Layout, ScrollPositionStaysBetweenZeroAndOnePastTheFarEdge) {
    const int page = 100, max = 250;
    struct Case {
        int request, pos, expected;
    } cases[] = {
        {kScrollLineUp, 0, 0},       {kScrollLineUp, 5, 4},      {kScrollLineDown, 150, 151},
        {kScrollLineDown, 151, 151}, {kScrollPageUp, 30, 0},     {kScrollPageUp, 140, 40},
        {kScrollPageDown, 100, 151}, {kScrollPageDown, 20, 120}, {kScrollThumbTrack, 3, 77},
        {kScrollTop, 9, 9},          {kScrollEnd, 9, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollPosition(c.request, c.pos, page, max, 77), c.expected) << c.request;
}

TEST(Layout, StatusPartsAndHiddenPathRow) {
    LayoutInput in = {};
    in.clientWidth = 1000;
    in.clientHeight = 700;
    in.treeWidth = 300;
    in.lowerBand = 250;
    in.panelHeight = 30;
    in.pathRowHeight = 24;
    in.statusHeight = 20;
    in.showStatusBar = in.showPath = in.showPanel = 1;
    LayoutResult r = ComputeLayout(in);
    EXPECT_EQ(r.statusRightEdges[0], 200);
    EXPECT_EQ(r.statusRightEdges[1], 500);
    EXPECT_EQ(r.statusRightEdges[2], 800);
    EXPECT_EQ(r.statusRightEdges[3], 1000);
    EXPECT_EQ(r.tree.y, 54);
    EXPECT_EQ(r.tree.cy, 450 - 54);
    EXPECT_EQ(r.tabs.cy, 250 - 20 - 4);
    // Shrinking below the tree width leaves the list with no width; nothing is clamped.
    in.clientWidth = 250;
    in.showPath = 0;
    r = ComputeLayout(in);
    EXPECT_EQ(r.list.cx, 250 - 300 - 4);
    EXPECT_EQ(r.tree.y, 30);
    EXPECT_EQ(r.buttons[0].cx, 0);
    EXPECT_EQ(r.pathBox.cx, 0);
}
