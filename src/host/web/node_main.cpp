// tavo under Node: the native program's headless run built to WebAssembly, so that its
// output can be held against the native build's. No window and no audio device exist here.
#include <cstdio>

#include "host/command/command_line.h"
#include "host/command/console_output.h"
#include "host/export/export_assets.h"
#include "host/session/headless_host.h"
#include "platform/runtime.h"

int main(int argc, char** argv) {
  PortOptions options;
  int answered = 0;
  RouteShowText(options);
  if (AnsweredWithoutShow(argc, argv, options, answered)) return FlushedStatus(answered);
  if (!options.capturePath.empty() || (!options.headless && options.exportDirectory.empty())) {
    std::fprintf(stderr, "tavo: this build has no window and no ffmpeg; run it with --headless\n");
    return 2;
  }
  RouteShowText(options);
  HandOptionsToShow(options);
  const int status = options.exportDirectory.empty() ? RunHeadless(options) : ExportAssets(options);
  return FlushedStatus(status);  // as the native build: output that did not arrive fails the run
}
