// Placeholders until the 2D effects land.
#include "effects2d/effects2d.h"

void BuildGreetingImages() {}
