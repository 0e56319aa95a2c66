// The About box and its hidden credits gesture.
#pragma once

// One step of the hidden mouse gesture, fed from a splitter drag (client coordinates).
void GestureStep(int x, int y);
