// Interim content until the generated tables land: blank font, all-black picture.
#include "effects2d/effects2d.h"

const uint8_t font8x16[fontGlyphCount * fontGlyphBytes] = {};

namespace {
ShortString PaddedScrollText() {
  ShortString s = MakeShortString(
      "You over there.. Yes you.. You are just watching our introduction..  its about the dark "
      "time when this world was ruled by ultimate celtic magic.. and in the  AIR you could smell "
      "the ancient power of TAVOS. Follow me.. follow  me as far as you can...");
  for (int i = s.length; i < 255; ++i) s.chars[i] = ' ';
  return s;
}
}  // namespace

const ShortString scrollText = PaddedScrollText();

const uint16_t scrollWordTimes[scrollTimeCount] = {
    0,    48,   96,   192,  320,  400,  416,  576,  688,  752,  800,  912,  944,
    992,  1040, 1088, 1120, 1264, 1296, 1376, 1456, 1520, 1632, 1648, 1664, 1792,
    1952, 1968, 2064, 2112, 2128, 2240, 2256, 2304, 2320, 2448, 2464, 2480, 2496,
    2512, 2528, 2656, 2672, 2784, 2944, 3040, 3056, 3104, 3184, 3232};

const GreetingEntry greetingList[greetingCount] = {
    {10, "We greet :", 3, 8, 215, 170}, {8, "Mossbyte", 3, 8, 90, 150},
    {7, "Fernkit", 3, 8, 370, 210},     {11, "Tinfoil Owl", 3, 8, 280, 250},
    {7, "Bracken", 3, 8, 350, 124},     {10, "Glimmerfen", 3, 8, 300, 190},
    {9, "Pixelmoor", 3, 8, 110, 220},   {8, "Sundials", 3, 8, 330, 103},
    {10, "Hollowmere", 3, 8, 150, 139}, {12, "Cobalt Otter", 2, 8, 283, 197},
    {6, "Vellum", 3, 8, 346, 242},      {12, "Dunebreakers", 3, 8, 230, 260},
    {9, "Marrowlit", 3, 8, 310, 136},   {9, "Umberlode", 3, 8, 110, 185},
    {6, "Tallow", 3, 8, 410, 220},      {10, "Thornquill", 3, 8, 200, 103},
    {10, "Wickerbyte", 3, 8, 170, 197}, {10, "Yarrowgate", 3, 8, 280, 139},
    {9, "Emberloft", 3, 8, 333, 200},   {12, "Quartz Moths", 3, 8, 230, 262},
    {4, "Vorn", 3, 8, 440, 148},        {10, "Copperkelp", 3, 8, 80, 178},
    {11, "Nettlefrost", 3, 8, 210, 110}, {20, "and all we missed...", 2, 8, 170, 260}};

// 20480 zero bytes: 80 runs of 255 and one of 80.
const uint8_t pictureData[] = {
#define R8 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0,
    R8 R8 R8 R8 R8 R8 R8 R8 R8 R8 80, 0
#undef R8
};
const uint32_t pictureDataLength = sizeof pictureData;
