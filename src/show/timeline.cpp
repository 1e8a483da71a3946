// The show timeline: six scene blocks in order, each with its cue, its end test, presentation,
// keyboard poll and frame counting. Esc seen by a frame loop skips every later block.
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"
#include "show/show.h"

ShowState showState;

const char* const sceneNames[sceneCount + 1] = {"start-up",      "title",          "stone circle",
                                                "lettering",     "picture flight", "melt",
                                                "greetings"};

namespace {
void PresentFrame() { ShowFrame(); }
void PresentWorkA() { ShowImage(workBufferA); }
bool TitleOver() { return sceneClock >= 1225; }
bool Scene2Over() { return sceneClock > 3425; }  // last camera key 3350, plus 75
bool Scene3Over() { return sceneClock > 1525; }  // last camera key
bool Scene4Over() { return scene4EndMark; }
bool Scene5Over() { return sceneClock > 300; }
bool Scene6Over() { return sceneClock >= 1663; }

}  // namespace

constexpr SceneTable showScenes = {{
    {1, 0, nullptr, nullptr, DrawTitleFrame, PresentFrame, nullptr, TitleOver, true},
    {2, 1250, nullptr, SetupScene2, DrawScene2Frame, PresentScene2, AfterScene2Frame, Scene2Over, true},
    {3, 4725, nullptr, SetupScene3, DrawScene3Frame, PresentScene3, AfterScene3Frame, Scene3Over, true},
    {4, 6275, PictureTransition, SetupScene4, DrawScene4Frame, PresentFrame, AfterScene4Frame, Scene4Over, true},
    {5, 8800, nullptr, nullptr, DrawScene5Frame, PresentWorkA, nullptr, Scene5Over, false},
    {6, 9125, nullptr, SetupScene6, DrawScene6Frame, PresentFrame, nullptr, Scene6Over, true},
}};

SceneTable sceneTable = showScenes;

void ResetSceneBlocks() { sceneTable = showScenes; }

namespace {
// The title shows a frame no sooner than 2 ticks after the previous one.
void PaceTitleFrame() {
  while (lastFrameTick + 1 >= sceneClock) IdleWait();
  lastFrameTick = sceneClock;
}

// True when the host restored the machine at a frame's end: the timeline is entered again.
bool RunFrameLoop(const SceneBlock& b) {
  for (;;) {
    b.draw();
    if (b.phase == 1) PaceTitleFrame();
    b.present();
    if (b.afterPresent) b.afterPresent();
    escPressed = PollKeyboard();
    if (b.countsFrames) ++framesShown;
    if (escPressed) return false;
    if (b.finished()) return false;
    if (hostSettings.frameEnded && hostSettings.frameEnded()) return true;
  }
}

// From block `first`; resumed: inside its frame loop, at a frame's end (a restored state).
bool RunBlocksFrom(int first, bool resumed) {
  for (int i = first; i < sceneCount; ++i) {
    const SceneBlock& b = sceneBlocks[i];
    if (!resumed && i > 0) {
      if (escPressed) return false;  // not polled again: every later block is skipped
      if (b.beforePhase) b.beforePhase();
      showPhase = b.phase;
      if (b.setup) b.setup();
      while (showClock < b.cue) IdleWait();
      sceneClock = 0;
    }
    resumed = false;
    timelineBlock = static_cast<int8_t>(i);
    if (RunFrameLoop(b)) return true;
  }
  return false;
}
}  // namespace

void RunTimeline() {
  // The start-up prepared the title and started the clocks.
  bool restored = RunBlocksFrom(0, false);
  while (restored) restored = RunBlocksFrom(timelineBlock, true);
}

void ResumeTimeline() {
  bool restored = true;
  while (restored) restored = RunBlocksFrom(timelineBlock, true);
}
