// --fingerprint: one hash per scene and one of the whole show over every presented frame
// (the screen's indices and the DAC) and the card's samples up to it. Host side only.
#pragma once

#include <cstdint>
#include <string>

void FingerprintStart();    // fresh hashes; the headless host feeds them at every presentation
void FingerprintPresent();  // one presented frame: hash it with the samples since the last one
std::string FingerprintLines();  // "fingerprint: scene N HEX" per scene, then "fingerprint: show HEX"
