// The capture: the show on virtual time, every frame slot's screen and the card's samples of
// that slot encoded to a video file by the ffmpeg program; stretches of the show encoded side
// by side by forked copies of tavo and joined without re-encoding, the sound encoded once.
// The face of the capture for main and the tests; no other capture file includes it.
#pragma once

#include "host/capture/capture_encoding.h"
#include "host/capture/capture_file.h"  // FreeCaptureName, for the default capture's name
#include "host/session/options.h"

// Runs the show on virtual time into options.capturePath; returns the exit status. Without
// replaceExisting a file that appeared under that name meanwhile is kept and the next free
// name taken.
int RunCapture(PortOptions& options, bool replaceExisting = true);
