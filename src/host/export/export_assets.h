// --export-assets DIR: the start-up text and the song's prerender as in a normal run, then
// the show's content written as files for inspection, without starting the show.
#pragma once

#include <string>

#include "host/session/options.h"

int ExportAssets(const PortOptions& options);
