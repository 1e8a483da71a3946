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
int ResumeShowProgram() { return ResumeProgram(); }
void ShowPrepareReplay() {
  const int32_t seed = randomizeTaken;
  ResetShowState();
  randomizeFixed = true;
  randomizeSeed = seed;
}
void ShowPowerOn() { ResetShowState(); }
bool ShowSaveState(std::vector<uint8_t>& state) { return SaveShowState(state); }
bool ShowRestoreState(const std::vector<uint8_t>& state) { return RestoreShowState(state.data(), state.size()); }
uint64_t ShowStateLayoutId() { return ShowStateLayout(); }
void ShowObserveFrameEnds(bool (*frameEnded)()) { hostSettings.frameEnded = frameEnded; }
