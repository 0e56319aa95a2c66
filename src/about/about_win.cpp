// The About box. The credits animation is not part of this build yet, so the gesture that
// starts it is ignored.
#include "about/about.h"

void GestureStep(int, int) {}
