// Scene 4, the flight into the picture: until its drawing lands, a black frame.
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"
#include "show/show.h"

bool scene4EndMark = false;

void PictureTransition() {}
void SetupScene4() {
  FillBytes(frameBuffer, screenBytes, 0);
  scene4EndMark = false;
}
void DrawScene4Frame() {
  if (sceneClock > 2500) scene4EndMark = true;
}
void AfterScene4Frame() {}
