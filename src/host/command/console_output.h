// Where a run's text goes and whether it arrived: the show's console text to the standard
// output (or to stderr when an image goes to the standard output), and the exit status made
// to say so when either stream could not be written. Knows no options but the screenshot
// targets.
#pragma once

#include "host/session/options.h"

// The show's text to stdout, or to stderr when a screenshot names the standard output.
void RouteShowText(const PortOptions& options);
// The status after everything written is flushed: 1 instead of 0 when stdout or stderr
// failed (said on stderr when it can be).
int FlushedStatus(int status);
