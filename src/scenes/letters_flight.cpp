// Scene 3, the flight past the lettering: until its drawing lands, a black frame.
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"

void SetupScene3() { FillBytes(frameBuffer, screenBytes, 0); }
void DrawScene3Frame() {}
void PresentScene3() { ShowFrame(); }
void AfterScene3Frame() {}
