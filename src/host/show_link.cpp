// The host's one window onto the show's state; nothing else in the host reads it.
#include "host/show_link.h"

#include "engine3d/engine3d.h"
#include "platform/runtime.h"
#include "show/show.h"
#include "sound/song_module.h"
#include "sound/sound.h"

int32_t ShowClockNow() { return showClock.load(); }
bool ShowClockRunning() { return showClocksStarted.load(); }
int ShowSceneNow() { return showPhase; }
int ShowSceneCount() { return sceneCount; }
// Index 0 is a valid name here, so scenes run from 0 to sceneCount inclusive; anything outside
// that gets entry 0.
const char* ShowSceneName(int scene) { return sceneNames[scene >= 0 && scene <= sceneCount ? scene : 0]; }
int RunShowProgram() { return RunProgram(); }
// Scenes count from 1 but the blocks from 0: scene 3 reads sceneBlocks[2], and 0 or a number past
// sceneCount falls back to the first scene's cue.
int32_t ShowSceneCue(int scene) { return sceneBlocks[scene >= 1 && scene <= sceneCount ? scene - 1 : 0].cue; }
// The console's sink and the command line are the host's, not the show's: they stay.
void ShowPrepareReplay() {
  // Taken before ResetShowState and written back after it, so the reset can't lose them.
  const int32_t seed = randomizeTaken;
  const ConsoleSink sink = consoleSink;
  const int argumentCount = console.argumentCount;
  const char* const* argumentValues = console.argumentValues;
  ResetShowState();
  consoleSink = sink;
  console.argumentCount = argumentCount;
  console.argumentValues = argumentValues;
  // Set after the reset, so the replay is fixed to the seed the earlier run took.
  randomizeFixed = true;
  randomizeSeed = seed;
}

namespace {
void DiscardText(std::string_view) {}
}  // namespace

void ShowStartUpForExport() {
  RunStartUpText();
  if (soundEnabled) return;
  const ConsoleSink shown = consoleSink;
  consoleSink = DiscardText;
  RenderMusic();
  // Flushed while DiscardText is still the sink, so pending text can't reach the restored one.
  FlushOutput();
  consoleSink = shown;
}

std::vector<ShowFile> ShowSongFiles() {
  const std::vector<uint8_t> wav = SongWavBytes(), module = SongModuleBytes();
  return {{"song.wav", std::string(wav.begin(), wav.end())}, {"song.mod", std::string(module.begin(), module.end())}};
}

std::vector<ShowFile> ShowModelFiles() {
  std::vector<ShowFile> files;
  for (ModelFile& model : ModelObjFiles()) files.push_back({std::move(model.name), std::move(model.text)});
  return files;
}
