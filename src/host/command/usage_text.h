// The option tables read as text: the usage text wrapped to a width, the man page's sections,
// the README's table of refused combinations. Knows the tables, not how options are parsed.
#pragma once

#include <string>
#include <string_view>

// The usage text, every line at most columns characters wide (wrapped at spaces; columns
// below 40 count as 40).
std::string UsageText(int columns = 80);
// The width of the terminal on fd, 80 when it is none, at least 40.
int OutputColumns(int fd);
// text wrapped at spaces to lines of at most width characters (UTF-8 counted by character):
// the first line after lead, the others after indent spaces; a word wider than that stands alone.
std::string Wrapped(std::string_view text, int width, std::string_view lead, int indent);

// The man page: the template with @TAVO_VERSION@, @TAVO_OPTIONS@, @TAVO_COMBINATIONS@,
// @TAVO_KEYS@ and @TAVO_EXIT_STATUS@ filled in from the tables, in roff.
std::string ManPage(std::string_view page, std::string_view version);
// The README's table of refused combinations, in Markdown, header first.
std::string CombinationsMarkdown();
