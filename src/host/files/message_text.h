// How the port's messages show what the user typed: one line each, whatever the value holds.
// Knows nothing of options or files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// value in single quotes; control characters (C0, DEL, C1), bytes that are not UTF-8, a
// quote and a backslash escaped (\n, \t, \', \\, \xHH); cut after limit characters with
// "..." after the closing quote.
std::string Quoted(std::string_view value, size_t limit = 60);

// A duration or a moment as m:ss: whole seconds, the fraction dropped (the show's 215.76 s
// are 3:35), everywhere the port writes one.
std::string MinutesSeconds(double seconds);
// A signal as a signal: "SIGSEGV (Segmentation fault)"; "signal N" for one without a name.
std::string SignalText(int signal);
