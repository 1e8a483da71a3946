// What every tavo program does with its command line before anything runs: the parse with
// its error line, the answers that need no show (help, scene list, version), and handing the
// show its own arguments and seed. Knows no host.
#pragma once

#include "host/session/options.h"

// Parses argv into options. Where nothing is left to run (a bad option, --help,
// --list-scenes, --version) prints what is due, sets status and returns true; otherwise says,
// in one line on stderr, when arguments went to the show that are not of its own form.
bool AnsweredWithoutShow(int argc, const char* const* argv, PortOptions& options, int& status);

// The show's own command line and the generator's seed, as the show will read them.
void HandOptionsToShow(const PortOptions& options);
