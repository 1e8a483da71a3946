// tavo under Node: the native program's headless run built to WebAssembly, so that its
// output can be held against the native build's. No window and no audio device exist here.
#include <cstdio>
#include <vector>

#include "host/export_assets.h"
#include "host/headless.h"
#include "host/options.h"
#include "platform/runtime.h"

int main(int argc, char** argv) {
  PortOptions options;
  std::string error;
  if (!ParsePortOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("tavo 1.0.0");
    return 0;
  }
  if (!options.capturePath.empty() || (!options.headless && options.exportDirectory.empty())) {
    std::fprintf(stderr, "tavo: this build has no window and no ffmpeg; run it with --headless\n");
    return 2;
  }
  std::vector<const char*> showArgv;
  for (const std::string& a : options.showArguments) showArgv.push_back(a.c_str());
  SetArguments(static_cast<int>(showArgv.size()), showArgv.data());
  randomizeFixed = options.seedGiven;
  randomizeSeed = options.seed;
  const int status = options.exportDirectory.empty() ? RunHeadless(options) : ExportAssets(options);
  FlushOutput();
  return status;
}
