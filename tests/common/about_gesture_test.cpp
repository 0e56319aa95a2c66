// The hidden Z gesture, move by move, against a table of strokes.
#include <gtest/gtest.h>

#include <vector>

#include "about/gesture.h"

namespace {

struct Move {
    int x, y;
    int ctrl;
};

const Move kCtrl = {100, 100, 1};  // every gesture below starts here with Ctrl
// Right 200 in four moves, down-left 210 (three moves of 70 after the one that starts it),
// right 200 after the one that starts it.
const std::vector<Move> kRight = {{150, 100, 0}, {200, 100, 0}, {250, 100, 0}, {300, 100, 0}};
const std::vector<Move> kDiagonal = {{290, 110, 0}, {240, 160, 0}, {190, 210, 0}, {140, 260, 0}};
const std::vector<Move> kFinal = {{150, 262, 0}, {250, 262, 0}, {350, 262, 0}};
const Move kOneMore = {351, 262, 0};

std::vector<Move> Join(std::initializer_list<std::vector<Move>> parts) {
    std::vector<Move> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Outcome {
    int completedAt;  // index of the move that completed the Z, or -1
    GestureState state;
};

Outcome RunMoves(const std::vector<Move>& moves) {
    Outcome out = {-1, {}};
    for (size_t i = 0; i < moves.size(); i++)
        if (GestureStep(&out.state, moves[i].x, moves[i].y, moves[i].ctrl) && out.completedAt < 0)
            out.completedAt = (int)i;
    return out;
}

TEST(Gesture, StrokeTable) {
    struct Case {
        const char* what;
        std::vector<Move> moves;
        int completedAt;  // -1: never
        int stroke;  // the stroke at the end (while tracking)
    } cases[] = {
        {"the whole Z and one more move", Join({{kCtrl}, kRight, kDiagonal, kFinal, {kOneMore}}),
         12, kStrokeFinal},
        {"the Z without the move after it", Join({{kCtrl}, kRight, kDiagonal, kFinal}), -1,
         kStrokeFinal},
        {"no Ctrl: nothing is tracked", Join({kRight, kDiagonal, kFinal, {kOneMore}}), -1,
         kStrokeRight},
        {"Ctrl held all along restarts at every move",
         {{100, 100, 1}, {300, 100, 1}, {200, 200, 1}, {400, 200, 1}, {401, 200, 1}},
         -1,
         kStrokeRight},
        // Going on past a finished stroke, in its direction or any other, does not fail.
        {"finished strokes continued",
         Join({{kCtrl},
               kRight,
               {{400, 100, 0}, {500, 130, 0}, {500, 60, 0}},  // right, then astray
               {{490, 110, 0}, {440, 160, 0}, {390, 210, 0}, {340, 260, 0}},
               {{300, 300, 0}, {300, 250, 0}},  // on down-left, then straight up
               {{310, 252, 0}, {410, 252, 0}, {510, 252, 0}, {600, 300, 0}}}),
         17, kStrokeFinal},
        // Failures: turning back, wandering off the line; afterwards nothing counts.
        {"right stroke turns left", Join({{kCtrl}, {{150, 100, 0}, {149, 100, 0}}, kRight}), -1,
         kStrokeFailed},
        {"right stroke rises 21", {kCtrl, {150, 79, 0}}, -1, kStrokeFailed},
        {"right stroke drops 21", {kCtrl, {150, 121, 0}}, -1, kStrokeFailed},
        {"right stroke one pixel short turns down-left",
         {kCtrl, {299, 100, 0}, {290, 110, 0}},
         -1,
         kStrokeFailed},
        {"diagonal goes right",
         Join({{kCtrl}, kRight, {{290, 110, 0}, {240, 160, 0}, {241, 170, 0}}}), -1, kStrokeFailed},
        {"diagonal goes up", Join({{kCtrl}, kRight, {{290, 110, 0}, {240, 160, 0}, {230, 159, 0}}}),
         -1, kStrokeFailed},
        {"diagonal 21 too steep", Join({{kCtrl}, kRight, {{290, 110, 0}, {260, 161, 0}}}), -1,
         kStrokeFailed},
        {"diagonal 21 too flat", Join({{kCtrl}, kRight, {{290, 110, 0}, {219, 160, 0}}}), -1,
         kStrokeFailed},
        {"final stroke turns left",
         Join({{kCtrl},
               kRight,
               kDiagonal,
               {{150, 262, 0}, {250, 262, 0}, {249, 262, 0}},
               {{450, 262, 0}, {451, 262, 0}}}),
         -1, kStrokeFailed},
        {"final stroke drops 21",
         Join({{kCtrl}, kRight, kDiagonal, {{150, 262, 0}, {200, 283, 0}}}), -1, kStrokeFailed},
        {"failed, then Ctrl starts over",
         Join({{kCtrl}, {{90, 100, 0}}, {kCtrl}, kRight, kDiagonal, kFinal, {kOneMore}}), 14,
         kStrokeFinal},
        // Tolerance edges: 20 pixels off the line is still on it.
        {"right stroke rises and drops exactly 20",
         Join({{kCtrl, {150, 80, 0}, {200, 100, 0}, {250, 120, 0}, {300, 100, 0}},
               kDiagonal,
               kFinal,
               {kOneMore}}),
         12, kStrokeFinal},
        {"diagonal 20 off 45 degrees both ways",
         Join({{kCtrl},
               kRight,
               {{290, 110, 0}, {240, 180, 0}, {170, 230, 0}, {120, 280, 0}},  // 86+86+70
               {{130, 282, 0}, {330, 282, 0}, {331, 282, 0}}}),
         11, kStrokeFinal},
        // The final stroke starts only strictly within 20 of level: a move at 20 is ignored,
        // so the straight-up move after it (which would fail the final stroke) is too.
        {"final stroke start 20 up is ignored, 1 up starts it",
         Join({{kCtrl},
               kRight,
               kDiagonal,
               {{150, 240, 0}, {150, 200, 0}, {160, 199, 0}},
               {{360, 199, 0}, {361, 199, 0}}}),
         13, kStrokeFinal},
        {"final stroke start 20 down is ignored, level starts it",
         Join({{kCtrl},
               kRight,
               kDiagonal,
               {{150, 280, 0}, {150, 320, 0}, {160, 320, 0}},
               {{360, 320, 0}, {361, 320, 0}}}),
         13, kStrokeFinal},
        // The diagonal starts only with a move both left and down: straight down, straight
        // left and then right again (which would fail the diagonal) are ignored.
        {"straight down or left does not start the diagonal",
         Join({{kCtrl},
               kRight,
               {{300, 150, 0}, {250, 150, 0}, {260, 150, 0}},
               {{250, 160, 0}, {200, 210, 0}, {150, 260, 0}, {100, 310, 0}},
               {{110, 312, 0}, {210, 312, 0}, {310, 312, 0}, {311, 312, 0}}}),
         15, kStrokeFinal},
    };
    for (const Case& c : cases) {
        Outcome out = RunMoves(c.moves);
        EXPECT_EQ(c.completedAt, out.completedAt) << c.what;
        bool started = false;
        for (const Move& m : c.moves) started = started || m.ctrl;
        // A completed Z stops tracking; otherwise Ctrl started it and it is still tracked.
        const bool tracking = started && c.completedAt != (int)c.moves.size() - 1;
        EXPECT_EQ(tracking ? 1 : 0, out.state.tracking) << c.what;
        if (tracking) EXPECT_EQ(c.stroke, out.state.stroke) << c.what;
    }
}

// The diagonal counts each move's straight length, rounded down: 14 moves of 10 by 10 (14
// pixels each) are 196, short of a stroke; the 15th makes 210.
TEST(Gesture, DiagonalLengthIsTheRoundedDownStraightLength) {
    GestureState s = {};
    GestureStep(&s, 100, 100, 1);
    GestureStep(&s, 300, 100, 0);  // right 200 in one move
    GestureStep(&s, 290, 110, 0);  // starts the diagonal
    int x = 290, y = 110;
    for (int i = 0; i < 14; i++) GestureStep(&s, x -= 10, y += 10, 0);
    EXPECT_EQ(196, s.length);
    EXPECT_EQ(kStrokeDiagonal, s.stroke);
    GestureStep(&s, x -= 10, y += 10, 0);
    EXPECT_EQ(210, s.length);
    GestureStep(&s, x + 5, y, 0);  // long enough: a rightward move starts the final stroke
    EXPECT_EQ(kStrokeFinal, s.stroke);
    EXPECT_EQ(0, s.length);
}

}  // namespace
