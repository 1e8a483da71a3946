// What the hosts read of the show and call in it, all in one place: its clock and running
// scene for observers and reports, and its entry point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

int32_t ShowClockNow();              // ticks since the show began (0 in start-up)
bool ShowClockRunning();             // the clock counts show time, not start-up time
int ShowSceneNow();                  // running scene 1..ShowSceneCount(); 0 in start-up
int ShowSceneCount();
const char* ShowSceneName(int scene);  // 0 is start-up; anything past the last is too
constexpr int32_t showLengthTicks = 10788;  // a whole show's clock at its end
int32_t ShowSceneCue(int scene);     // show tick at which scene 1..ShowSceneCount() starts
int RunShowProgram();                // the whole program; its exit status
int ResumeShowProgram();             // the rest of the program from a restored state or a leave
constexpr int showProgramLeft = -1;  // the status of a program the host left (ShowObserveLeaves)
// The show as freshly loaded (the PC powered on too), taking again the seed its last run took:
// a replay from power-on shows the same frames.
void ShowPrepareReplay();
void ShowPowerOn();  // the show as freshly loaded, the PC powered on; the host's settings stay
// Save states of the whole machine, data only, at a frame's end (see hostSettings.frameEnded).
bool ShowSaveState(std::vector<uint8_t>& state);
bool ShowRestoreState(const std::vector<uint8_t>& state);  // false: not whole or out of range
uint64_t ShowStateLayoutId();
// Calls frameEnded at the end of every frame-loop pass; null: none.
void ShowObserveFrameEnds(bool (*frameEnded)());
// Asks leaveNow after each frame end and in the waits for a scene's cue; true: the program
// returns showProgramLeft at once, and ResumeShowProgram goes on from there. Null: never.
void ShowObserveLeaves(bool (*leaveNow)());

// --export-assets: the start-up text, and the song rendered even where the show would play
// silent (its lines then unseen); then the show's content as files.
void ShowStartUpForExport();
struct ShowFile {
  std::string name;  // "song.wav", "stones.obj", ...
  std::string data;
};
std::vector<ShowFile> ShowSongFiles();   // song.wav (the prerendered song), song.mod
std::vector<ShowFile> ShowModelFiles();  // each model's .obj and .mtl
