// Export of the 2D effects' content for inspection: the font sheet, the greeting glow images,
// the unpacked picture and the picture background, as indexed PNG files in the show's colours.
#pragma once

#include <string>

class OutputFileSet;

// Adds font.png, greetings.png, picture.png and picture-background.png in dir to files.
// Builds the greeting images and the background itself, so workBufferA and workBufferC are
// overwritten. On failure returns false with a one-line message in error.
bool ExportEffects2dAssets(const std::string& dir, OutputFileSet& files, std::string& error);
