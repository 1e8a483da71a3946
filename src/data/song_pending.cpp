// Placeholder until the song is composed: silent patterns, the fixed frame of the song.
#include "data/song.h"

const uint8_t musicPatterns[patternCount * patternBytes] = {};
const uint8_t instrumentTable[instrumentCount * 4] = {
    0xC8, 0x0B, 0xC8, 0x0B,  // 1: 3016, loop 3016
    0x04, 0x06, 0x00, 0x00,  // 2: 1540
    0xBC, 0x08, 0x00, 0x00,  // 3: 2236
    0xAE, 0x07, 0x00, 0x00,  // 4: 1966
    0xBA, 0x0C, 0xBA, 0x0C,  // 5: 3258, loop 3258
};
const int8_t sampleBank[sampleSlots * sampleSlotBytes] = {};
const uint8_t orderList[28] = {0, 1, 2, 3, 4, 5, 6, 6, 6, 7, 4, 9, 8, 10,
                               10, 10, 11, 13, 13, 15, 15, 13, 16, 14, 12, 12, 12, 12};
const uint8_t orderLength = 28;
