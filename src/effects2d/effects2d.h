// 2D effects and text: the font and text drawing, the scroll text, the greetings and the
// packed picture. Everything draws into caller-given byte buffers or the machine's work images.
#pragma once

#include <cstdint>

#include "platform/runtime.h"

// ---- Font and text drawing ----

constexpr int fontFirstCode = 32;   // space
constexpr int fontLastCode = 122;   // 'z'
constexpr int fontGlyphCount = fontLastCode - fontFirstCode + 1;  // 91
constexpr int fontGlyphBytes = 16;  // one byte a row, row 0 at the top, bit 7 leftmost

// Glyphs for codes 32..122 in code order, 16 bytes each (1456 bytes); generated from data/.
extern const uint8_t font8x16[fontGlyphCount * fontGlyphBytes];

// Draws text with its top-left cell corner at font pixel (x, y); each set glyph pixel becomes a
// scale x scale block of colour, cells advance by advance font pixels. No clipping: the caller
// keeps every set pixel inside the buffer. Codes outside 32..122 draw nothing but still advance.
void DrawText640(uint8_t* target, uint16_t x, uint16_t y, const ShortString& text, uint8_t scale,
                 uint8_t advance, uint8_t colour);  // row stride 640
void DrawText320(uint8_t* target, uint16_t x, uint16_t y, const ShortString& text, uint8_t scale,
                 uint8_t advance, uint8_t colour);  // row stride 320

// ---- Scroll text (strip = rows 0..35 of workBufferB) ----

constexpr int scrollWordLimit = 49;     // words in scrollText (0..48)
constexpr int scrollTimeCount = 50;     // entries of scrollWordTimes; the last releases nothing
constexpr int scrollStripRows = 36;

extern const ShortString scrollText;  // 249 characters, field padded with spaces to 255
extern const uint16_t scrollWordTimes[scrollTimeCount];  // sceneClock ticks; word n once clock > entry n
// Each record holds one effect's state, every field commented once; the show's names are
// references into it. ResetEffects2d puts all of them back to power-on.
struct ScrollTextState {
  uint16_t scrollWordCount;  // words drawn so far, 0..49; the show never resets it
  uint8_t scrollTimeIndex;   // next entry of scrollWordTimes, 0..50; the show never resets it
};
extern ScrollTextState scrollTextState;
inline constexpr auto& scrollWordCount = scrollTextState.scrollWordCount;
inline constexpr auto& scrollTimeIndex = scrollTextState.scrollTimeIndex;
void ResetScrollText();  // both zero

void ScrollTextAddWord(uint8_t* strip);  // draws word scrollWordCount into strip, blurs the strip
// Release at most one word (clock = the scene's tick count), decay the strip, OR it onto frameBuffer.
void ScrollTextFrame(int32_t clock);

// ---- Greetings ----

constexpr int greetingCount = 24;
constexpr int greetingWidth = 320;
constexpr int greetingHeight = 50;
constexpr int greetingBytes = greetingWidth * greetingHeight;  // 16000

struct GreetingEntry {
  uint8_t length;   // 0..30
  char chars[30];   // text, spaces after it
  uint8_t scale;    // DrawText320 enlargement, 2 or 3
  uint8_t advance;  // 8 for every entry
  uint16_t x;       // top-left of the image on the 640x400 canvas
  uint16_t y;
};

extern const GreetingEntry greetingList[greetingCount];  // 0 heading, 1..22 names, 23 closing line
struct GreetingState {
  uint8_t greetingImages[greetingCount][greetingBytes];  // glow images, values 0..64, stride 320
  uint8_t glowWork1[greetingBytes];  // glow work image W1: its border is cleared once, never written again
  uint8_t glowWork2[greetingBytes];  // glow work image W2: source of the softening passes
  uint8_t greetingsShown;  // 48-tick periods handled, from 0; the show never resets it
  uint8_t greetingNext;    // next entry to stamp (23 is re-stamped until 29), from 0; the show never resets it
};
extern GreetingState greetingState;
inline constexpr auto& greetingImages = greetingState.greetingImages;
inline constexpr auto& greetingsShown = greetingState.greetingsShown;
inline constexpr auto& greetingNext = greetingState.greetingNext;
void ResetGreetings();  // all zero

void BuildGreetingImages();  // the glowing greeting lines, pre-rendered at start-up
void StampGreeting(uint8_t k);  // maximum of image k onto workBufferA at entry k's place, cut at column 639
// Once per frame of the greetings scene: true when a 48-tick period boundary was crossed
// (the scene flashes); the boundary also stamps the next entry.
bool GreetingReleaseStep(int32_t clock);  // clock = the scene's tick count

// ---- Packed picture and picture background ----

constexpr uint16_t pictureHeight = 128;
constexpr uint16_t pictureWidth = 160;
constexpr int pictureBytes = pictureWidth * pictureHeight;  // 20480

// Run packets (n>0, value) and literal packets (0, m>0, m values); generated from data/.
extern const uint8_t* const pictureData;  // rebuilt from packed bytes in its own initialiser
extern const uint32_t pictureDataLength;  // bytes in pictureData
struct PictureState {
  uint8_t pictureImage[pictureBytes];  // the unpacked picture, row-major, values 0..63
};
extern PictureState pictureState;
inline constexpr auto& pictureImage = pictureState.pictureImage;
void ResetPicture();  // all zero

// Unpacks pictureData into pictureImage and draws 3 x each value into target (stride 640) at
// rows 36..163, columns 80..239; other target pixels untouched.
void UnpackPicture(uint8_t* target);
// Fills workBufferA with the darkened (0..23), doubled, softened picture; uses workBufferC.
void BuildPictureBackground();

void ResetEffects2d();  // every record of the effects
// A save state's part of this layer (its _state.cpp): false from a restore when the state is
// not whole or a value is out of range.
struct StateWriter;
struct StateReader;
void SaveEffects2dState(StateWriter& w);
bool RestoreEffects2dState(StateReader& r);
