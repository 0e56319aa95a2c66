// The hidden credits gesture: a Z drawn with the mouse while the border between the folder
// tree and the file list is dragged. Plain arithmetic over mouse positions, so it is tested
// natively; the main window feeds it its mouse moves and acts when it completes.
#pragma once

const int kGestureStrokeLength = 200;  // pixels each of the three strokes must cover
const int kGestureTolerance = 20;  // how far one move may stray from its stroke's line

// Which stroke the gesture is in.
enum GestureStroke {
    kStrokeRight = 0,  // to the right
    kStrokeDiagonal = 1,  // down and to the left, at 45 degrees
    kStrokeFinal = 2,  // to the right again
    kStrokeFailed = 3,  // a move went astray: nothing until Ctrl starts over
};

// The gesture between two mouse moves. All zero: not tracking.
struct GestureState {
    int tracking;
    int stroke;  // GestureStroke
    int lastX, lastY;  // the previous move
    int length;  // pixels covered by the current stroke so far
};

// One mouse move at (x, y) with whether Ctrl is down. Ctrl (re)starts the gesture at the point;
// returns 1 when this move completes the Z (tracking then stops), else 0.
int GestureStep(GestureState* state, int x, int y, int ctrlDown);
