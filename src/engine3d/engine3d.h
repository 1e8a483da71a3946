// The flat-shaded software 3D engine: meshes, transforms and lighting, rasterizers, depth
// sort, scene renderers and the camera track.
#pragma once

extern double lightLength;  // length of the light direction (0.2, 0.5, 1.5): sqrt(2.54)

void BuildFlareSprite();    // the 32x32 light-spot brightness table
void BuildParticleRings();  // both rings; ringCount = 2
