// The run's text streams: the show's text written through to its stream with the first
// failure kept, and both streams flushed at the end.
#include "host/command/console_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/command/console_line.h"
#include "host/files/file_paths.h"
#include "platform/runtime.h"

namespace {
int consoleWriteError = 0;  // errno of the show's first failed console write; 0 = none

// The show's console text to stdout, as the default sink, remembering why a write failed.
void ConsoleToStdout(std::string_view utf8) {
  errno = 0;
  NoteConsoleText(utf8);
  const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stdout) == utf8.size();
  if ((std::fflush(stdout) != 0 || !written) && consoleWriteError == 0) consoleWriteError = errno ? errno : EIO;
}

// Where an image goes to the standard output, the show's text goes to stderr instead.
void ConsoleToStderr(std::string_view utf8) {
  errno = 0;
  const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stderr) == utf8.size();
  if ((std::fflush(stderr) != 0 || !written) && consoleWriteError == 0) consoleWriteError = errno ? errno : EIO;
}
}  // namespace

void RouteShowText(const PortOptions& options) {
  consoleSink = ConsoleToStdout;
  for (const ScreenshotRequest& shot : options.screenshots)
    if (DescriptorNamedBy(shot.path) == 1) consoleSink = ConsoleToStderr;
}

// What went to stdout or stderr must have arrived: a write error fails the run (status 1).
int FlushedStatus(int status) {
  FlushOutput();
  errno = 0;
  const bool outFailed = std::fflush(stdout) != 0 || std::ferror(stdout);
  const int outError = consoleWriteError ? consoleWriteError : errno;
  const bool errFailed = std::fflush(stderr) != 0 || std::ferror(stderr);
  if (outFailed)
    std::fprintf(stderr, "tavo: cannot write the standard output%s%s\n", outError ? ": " : "",
                 outError ? std::strerror(outError) : "");
  return (outFailed || errFailed) && status == 0 ? 1 : status;
}

