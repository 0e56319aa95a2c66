// The Z gesture, move by move: three strokes of at least kGestureStrokeLength pixels each
// (right, down-left, right), then one more move.
#include "about/gesture.h"

#include <cmath>

namespace {

// Whole-number part of the square root of n (n >= 0), exact where the floating root rounds.
int IntegerRoot(long long n) {
    long long r = (long long)std::sqrt((double)n);
    while (r * r > n) r--;
    while ((r + 1) * (r + 1) <= n) r++;
    return (int)r;
}

bool WithinTolerance(int deviation) {
    return deviation <= kGestureTolerance && deviation >= -kGestureTolerance;
}

// A move along a rightward stroke: never left, never more than the tolerance up or down.
void StepRight(GestureState* s, int x, int y) {
    if (x < s->lastX || !WithinTolerance(s->lastY - y)) {
        s->stroke = kStrokeFailed;
        return;
    }
    s->length += x - s->lastX;
    s->lastX = x;
    s->lastY = y;
}

// A move along the diagonal: never right, never up, and as far down as to the left give or
// take the tolerance. It counts with its straight length.
void StepDiagonal(GestureState* s, int x, int y) {
    if (x > s->lastX || y < s->lastY) {
        s->stroke = kStrokeFailed;
        return;
    }
    const int left = s->lastX - x, down = y - s->lastY;
    if (!WithinTolerance(left - down)) {
        s->stroke = kStrokeFailed;
        return;
    }
    s->length += IntegerRoot((long long)left * left + (long long)down * down);
    s->lastX = x;
    s->lastY = y;
}

// A stroke is long enough: the next stroke begins with the first move that fits it; moves that
// do not fit (going on in the old direction, say) change nothing but the last point.
int StepAfterStroke(GestureState* s, int x, int y) {
    int complete = 0;
    if (s->stroke == kStrokeFinal) {
        s->tracking = 0;
        complete = 1;
    } else if (s->stroke == kStrokeDiagonal) {
        const int rise = s->lastY - y;
        if (x > s->lastX && rise > -kGestureTolerance && rise < kGestureTolerance) {
            s->length = 0;
            s->stroke = kStrokeFinal;
        }
    } else if (s->stroke == kStrokeRight) {
        if (x < s->lastX && y > s->lastY) {
            s->length = 0;
            s->stroke = kStrokeDiagonal;
        }
    }
    s->lastX = x;
    s->lastY = y;
    return complete;
}

}  // namespace

int GestureStep(GestureState* s, int x, int y, int ctrlDown) {
    if (ctrlDown) {
        s->tracking = 1;
        s->stroke = kStrokeRight;
        s->lastX = x;
        s->lastY = y;
        s->length = 0;
        return 0;  // the rightward rule on the same point adds nothing
    }
    if (!s->tracking || s->stroke == kStrokeFailed) return 0;
    if (s->length >= kGestureStrokeLength) return StepAfterStroke(s, x, y);
    if (s->stroke == kStrokeDiagonal) StepDiagonal(s, x, y);
    else StepRight(s, x, y);
    return 0;
}
