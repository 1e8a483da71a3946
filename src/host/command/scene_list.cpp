// --list-scenes: the show's scenes in order with the show tick and time at which each starts.
#include "host/command/scene_list.h"

#include <cstdio>

#include "host/files/message_text.h"
#include "host/session/show_link.h"

std::string SceneListText() {
  std::string text;
  for (int scene = 1; scene <= ShowSceneCount(); ++scene) {
    const int32_t cue = ShowSceneCue(scene);
    char line[96];
    std::snprintf(line, sizeof line, "  %d  %-16s tick %5d  %s\n", scene, ShowSceneName(scene), static_cast<int>(cue),
                  MinutesSeconds(cue / 50.0).c_str());
    text += line;
  }
  const int32_t end = showLengthTicks;
  char last[64];
  std::snprintf(last, sizeof last, "     %-16s tick %5d  %s\n", "(end of show)", static_cast<int>(end),
                MinutesSeconds(end / 50.0).c_str());
  return text + last;
}
