// Scene 2, the stone circle: until its drawing lands, a black frame.
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"

void SetupScene2() { FillBytes(frameBuffer, screenBytes, 0); }
void DrawScene2Frame() {}
void PresentScene2() { ShowFrame(); }
void AfterScene2Frame() {}
