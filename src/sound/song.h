// The song as four constant tables (tracker-module layout) and the order list.
#pragma once

#include <cstdint>

constexpr int patternCount = 17;
constexpr int rowsPerPattern = 64;
constexpr int channelCount = 4;
constexpr int cellBytes = 6;                                   // instrument u16, period u16, volume, marker
constexpr int patternBytes = rowsPerPattern * channelCount * cellBytes;  // 1536
constexpr int instrumentCount = 31;
constexpr int sampleSlotBytes = 3260;
constexpr int sampleSlots = 5;

// The patterns and the samples are rebuilt from packed bytes in their own initialiser
// (platform/packed_table.h); a static initialiser elsewhere must not read them.
extern const uint8_t (&musicPatterns)[patternCount * patternBytes];  // little-endian cells
extern const uint8_t instrumentTable[instrumentCount * 4];        // per instrument: length u16, loopLength u16
extern const int8_t (&sampleBank)[sampleSlots * sampleSlotBytes];  // signed 8-bit PCM, slot n-1 for instrument n
extern const uint8_t orderList[28];                               // pattern numbers 0..16
extern const uint8_t orderLength;                                 // 28
