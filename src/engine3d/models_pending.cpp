// Empty model tables until the generated ones land.
#include "engine3d/engine3d.h"

const ModelData modelStones = {0, 0, nullptr, nullptr};
const ModelData modelLetters = {0, 0, nullptr, nullptr};
const ModelData modelBowl = {0, 0, nullptr, nullptr};
const ModelData modelFigure = {0, 0, nullptr, nullptr};
