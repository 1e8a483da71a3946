// tavo: the port's options first, then the show with the rest of the command line.
#include <cstdio>
#include <vector>

#include "host/host.h"
#include "host/sdl_host.h"
#include "platform/runtime.h"

int main(int argc, char** argv) {
  PortOptions options;
  std::string error;
  if (!ParsePortOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("tavo 1.0.0");
    return 0;
  }
  std::vector<const char*> showArgv;
  for (const std::string& a : options.showArguments) showArgv.push_back(a.c_str());
  SetArguments(static_cast<int>(showArgv.size()), showArgv.data());
  randomizeFixed = options.seedGiven;
  randomizeSeed = options.seed;
  if (!options.exportDirectory.empty()) {
    const int exported = ExportAssets(options);
    FlushOutput();
    return exported;
  }
  const int status = options.headless ? RunHeadless(options) : RunWindowed(options);
  FlushOutput();
  return status;
}
