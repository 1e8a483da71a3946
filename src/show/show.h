// Show control state: the clocks, the running scene, the frame count and the flags that the
// start-up, the timeline and the tick share; the tables built at launch.
#pragma once

#include <atomic>
#include <cstdint>

// Written by the tick, read by busy-waits in the main flow: atomic so every read is fresh.
extern std::atomic<int32_t> showClock;   // ticks since the show began; zeroed once, before the title
extern std::atomic<int32_t> sceneClock;  // ticks since the running scene began
extern std::atomic<uint8_t> musicOn;     // 0 until the show starts with sound; never cleared
// For the port's observers: true once the clocks were zeroed for the title (ticks before that
// count start-up time, not show time).
extern std::atomic<bool> showClocksStarted;

extern int32_t lastFrameTick;  // sceneClock at the previous title frame (title pacing)
extern int32_t framesShown;    // frame-loop passes counted for the closing report
extern uint8_t showPhase;      // running scene 1..6; 0 during start-up
extern bool escPressed;        // set or cleared by every PollKeyboard

extern uint8_t sinTab[256];  // RoundNearest((sin(i*2pi/256) + 1) * 127), 0..254
extern uint8_t cosTab[256];  // the same with cosine

void BuildSinCosTables();

// The whole program as the show defines it: start-up text, probes, the six scenes, shutdown
// text. The command line comes from SetArguments. Returns the exit status (0).
int RunProgram();
void RunStartUpText();  // the text-mode part up to the rendered song: banner, probes, command line
void RunTimeline();

// Back to the state of a freshly loaded program (tests run several shows in one process).
void ResetShowState();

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
extern SceneBlock sceneBlocks[sceneCount];
extern const char* const sceneNames[sceneCount + 1];  // index by showPhase; 0 is start-up
