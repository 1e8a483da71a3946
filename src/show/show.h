// Show control state: the frame count and the flags that the start-up, the timeline and the
// tick share; the tick itself. The clocks live with the scenes, which read them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scenes/clocks.h"

// The show's names are references into the record.
struct ShowState {
  // For the port's observers: true once the clocks were zeroed for the title (ticks before
  // that count start-up time, not show time).
  std::atomic<bool> showClocksStarted{false};
  int32_t lastFrameTick = 0;  // sceneClock at the previous title frame (title pacing)
  int32_t framesShown = 0;    // frame-loop passes counted for the closing report
  bool escPressed = false;    // set or cleared by every keyboard poll of the frame loops
  uint8_t tickBusy = 0;       // re-entry flag of TickService, 0 or 1
  int8_t timelineBlock = 0;   // scene block whose frame loop runs, 0..sceneCount-1
  int8_t cueWaitBlock = -1;   // scene block whose cue the timeline waits for, 1..sceneCount-1; -1 = none
};
extern ShowState showState;
inline constexpr auto& showClocksStarted = showState.showClocksStarted;
inline constexpr auto& lastFrameTick = showState.lastFrameTick;
inline constexpr auto& framesShown = showState.framesShown;
inline constexpr auto& escPressed = showState.escPressed;
inline constexpr auto& tickBusy = showState.tickBusy;
inline constexpr auto& timelineBlock = showState.timelineBlock;
inline constexpr auto& cueWaitBlock = showState.cueWaitBlock;

// One tick: the music's streaming step, then both clocks; skipped while a tick is running.
void TickService();

// The whole program as the show defines it: start-up text, probes, the six scenes, shutdown
// text. The command line comes from SetArguments. Returns the exit status (0), or programLeft
// when the host left (hostSettings.leaveNow) before the shutdown.
int RunProgram();
constexpr int programLeft = -1;
void RunStartUpText();  // the text-mode part up to the rendered song: banner, probes, command line
bool RunTimeline();     // false: the host left
// The rest of the program from a restored state or from where the host left: the timeline
// from that moment, then the shutdown text. Returns the exit status (0) or programLeft.
int ResumeProgram();
bool ResumeTimeline();  // false: the host left

// The whole program back to power-on (tests run several shows in one process): the virtual
// PC with the card at its default place, then every record of every layer. The host's
// settings (platform/runtime.h) stay.
void ResetShowState();

// A save state: every record of every layer and the virtual PC, as data (show_state.cpp).
// Taken at a frame's end (the host's frameEnded): only there can the timeline be entered again.
// False from a save when the machine holds something that cannot be saved (a stand-in's
// timer service); false from a restore when the state is not whole or holds a value out of
// range (the machine is then half restored: reset it).
bool SaveShowState(std::vector<uint8_t>& state);
bool RestoreShowState(const uint8_t* state, size_t size);
uint64_t ShowStateLayout();  // differs between builds whose states differ in layout

// The scene blocks in show order. Writable so tests can stand in for a scene's steps.
constexpr int sceneCount = 6;
struct SceneBlock {
  uint8_t phase;             // showPhase while the block runs
  int32_t cue;               // showClock at which the scene starts
  void (*beforePhase)();     // runs before showPhase is raised (scene 4's picture transition)
  void (*setup)();
  void (*draw)();
  void (*present)();
  void (*afterPresent)();
  bool (*finished)();        // end test, after the frame
  bool countsFrames;
};
struct SceneTable {
  SceneBlock blocks[sceneCount];  // what the timeline runs: the show's own unless a test stands in
};
extern SceneTable sceneTable;
inline constexpr auto& sceneBlocks = sceneTable.blocks;
void ResetSceneBlocks();  // the show's own steps again
extern const char* const sceneNames[sceneCount + 1];  // index by showPhase; 0 is start-up
