// Scene 5, the melting picture: until its drawing lands, a black frame.
#include "scenes/scenes.h"

void DrawScene5Frame() {}
