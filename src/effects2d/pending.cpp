// Interim content until the generated picture lands: an all-black picture.
#include "effects2d/effects2d.h"

// 20480 zero bytes: 80 runs of 255 and one of 80.
const uint8_t pictureData[] = {
#define R8 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0,
    R8 R8 R8 R8 R8 R8 R8 R8 R8 R8 80, 0
#undef R8
};
const uint32_t pictureDataLength = sizeof pictureData;
