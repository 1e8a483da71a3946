// The size of the picture the show draws and the VESA mode shows: 640x400, one byte a pixel.
// Shared by every layer from the virtual PC up; nothing else lives here.
#pragma once

constexpr int screenWidth = 640;
constexpr int screenHeight = 400;
constexpr int screenBytes = screenWidth * screenHeight;  // 256000
