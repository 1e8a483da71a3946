// The host's one window onto the show's state; nothing else in the host reads it.
#include "host/show_link.h"

#include "platform/runtime.h"
#include "show/show.h"

int32_t ShowClockNow() { return showClock.load(); }
bool ShowClockRunning() { return showClocksStarted.load(); }
int ShowSceneNow() { return showPhase; }
int ShowSceneCount() { return sceneCount; }
const char* ShowSceneName(int scene) { return sceneNames[scene >= 0 && scene <= sceneCount ? scene : 0]; }
int RunShowProgram() { return RunProgram(); }
int32_t ShowSceneCue(int scene) { return sceneBlocks[scene >= 1 && scene <= sceneCount ? scene - 1 : 0].cue; }
// The console's sink and the command line are the host's, not the show's: they stay.
void ShowPrepareReplay() {
  const int32_t seed = randomizeTaken;
  const ConsoleSink sink = consoleSink;
  const int argumentCount = console.argumentCount;
  const char* const* argumentValues = console.argumentValues;
  ResetShowState();
  consoleSink = sink;
  console.argumentCount = argumentCount;
  console.argumentValues = argumentValues;
  randomizeFixed = true;
  randomizeSeed = seed;
}
