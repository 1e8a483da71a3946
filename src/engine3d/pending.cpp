// Placeholders until the engine lands.
#include "engine3d/engine3d.h"

double lightLength = 0;
void BuildFlareSprite() {}
void BuildParticleRings() {}
