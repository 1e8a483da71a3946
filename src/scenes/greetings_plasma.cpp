// Scene 6, the greetings: until its drawing lands, a black frame.
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"

void SetupScene6() { FillBytes(frameBuffer, screenBytes, 0); }
void DrawScene6Frame() {}
