// Where the show's console text has left its line, so that the port's own lines (a
// screenshot's path, the capture's progress and summary) start on a line of their own. Knows
// no sink and no terminal.
#pragma once

#include <string_view>

// Counts utf8 as it reaches standard output.
void NoteConsoleText(std::string_view utf8);
// Characters of the show's line written since its last line feed; 0 at a line's start.
int ConsoleColumn();
// "\n" when standard output and standard error are both terminals, or one file or pipe, and
// the show's line is open there, counting that line as ended (the caller's own line then starts below it); else
// empty.
const char* BreakConsoleLine();
