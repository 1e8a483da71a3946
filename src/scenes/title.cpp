// Scene 1, the title: until its drawing lands, a black frame.
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"

void PrepareTitle() { FillBytes(frameBuffer, screenBytes, 0); }
void ResetTitleAnimation() {}
void DrawTitleFrame() {}
