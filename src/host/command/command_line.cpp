// The command-line front shared by the native program and the one built for Node.
#include "host/command/command_line.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/command/scene_list.h"
#include "host/command/usage_text.h"
#include "platform/runtime.h"

bool AnsweredWithoutShow(int argc, const char* const* argv, PortOptions& options, int& status) {
  std::string error;
  status = 0;
  if (!ParsePortOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
    status = 2;
  } else if (options.help) {
    std::fputs(UsageText(OutputColumns(STDOUT_FILENO)).c_str(), stdout);
  } else if (options.listScenes) {
    std::fputs(SceneListText().c_str(), stdout);
  } else if (options.version) {
    std::puts("tavo 1.0.0");
  } else {
    if (const std::string note = StrayArgumentNote(options); !note.empty())
      std::fprintf(stderr, "tavo: %s\n", note.c_str());
    return false;
  }
  return true;
}

void HandOptionsToShow(const PortOptions& options) {
  // The show keeps pointers into this list for the whole run.
  static std::vector<const char*> showArgv;
  showArgv.clear();
  for (const std::string& a : options.showArguments) showArgv.push_back(a.c_str());
  SetArguments(static_cast<int>(showArgv.size()), showArgv.data());
  randomizeFixed = options.seedGiven;
  randomizeSeed = options.seed;
}
