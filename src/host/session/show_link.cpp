// The host's one window onto the show's state; nothing else in the host reads it.
#include "host/session/show_link.h"

#include "engine3d/engine3d.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"
#include "show/show.h"
#include "sound/song_module.h"
#include "sound/sound.h"

// Reads an atomic, so observers on other threads can call it; ShowSceneNow below returns a plain
// variable and belongs on the show's own thread.
int32_t ShowClockNow() { return showClock.load(); }
bool ShowClockRunning() { return showClocksStarted.load(); }
int ShowSceneNow() { return showPhase; }
int ShowSceneCount() { return sceneCount; }
// The name table holds start-up at index 0 and scenes from 1, so sceneCount itself is a valid
// index; a negative or larger number falls back to 0.
const char* ShowSceneName(int scene) { return sceneNames[scene >= 0 && scene <= sceneCount ? scene : 0]; }
int RunShowProgram() { return RunProgram(); }
// Unlike the names, the blocks have no start-up entry: scene 1 is block 0. Scene 0 or one past the
// last gets scene 1's cue.
int32_t ShowSceneCue(int scene) { return sceneBlocks[scene >= 1 && scene <= sceneCount ? scene - 1 : 0].cue; }
int ResumeShowProgram() { return ResumeProgram(); }
void ShowPrepareReplay() {
  // Read before the reset and set again after it, so the reset cannot lose the seed the next run
  // must repeat.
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
// The run and resume calls pass the program's status through untranslated, so both constants must
// stay equal.
static_assert(showProgramLeft == programLeft);
void ShowObserveLeaves(bool (*leaveNow)()) { hostSettings.leaveNow = leaveNow; }

namespace {
void DiscardText(std::string_view) {}
}  // namespace

void ShowStartUpForExport() {
  RunStartUpText();
  if (soundEnabled) return;
  const ConsoleSink shown = consoleSink;
  consoleSink = DiscardText;
  RenderMusic();
  // Flushed while the discarding sink is still in place; after the swap back, buffered lines would
  // reach the console.
  FlushOutput();
  consoleSink = shown;
}

std::vector<ShowFile> ShowSongFiles() {
  const std::vector<uint8_t> wav = SongWavBytes(), module = SongModuleBytes();
  return {{"song.wav", std::string(wav.begin(), wav.end())}, {"song.mod", std::string(module.begin(), module.end())}};
}

std::vector<ShowFile> ShowModelFiles() {
  std::vector<ShowFile> files;
  ModelColours colours;  // each model in the colours its scene draws it in
  StonesFaceColours(colours.stones);
  LettersFaceColours(colours.letters);
  Scene4FaceColours(colours.bowl);
  Scene4FaceColours(colours.figure);
  for (ModelFile& model : ModelObjFiles(colours)) files.push_back({std::move(model.name), std::move(model.text)});
  return files;
}
