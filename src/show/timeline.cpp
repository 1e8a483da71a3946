// The show timeline: six scene blocks in order, each with its cue, its end test, presentation,
// keyboard poll and frame counting. Esc seen by a frame loop skips every later block.
#include "platform/machine.h"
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

void RunFrameLoop(const SceneBlock& b) {
  for (;;) {
    b.draw();
    if (b.phase == 1) PaceTitleFrame();
    b.present();
    if (b.afterPresent) b.afterPresent();
    escPressed = PollKeyboard();
    if (b.countsFrames) ++framesShown;
    if (escPressed) return;
    if (b.finished()) return;
  }
}
}  // namespace

void RunTimeline() {
  RunFrameLoop(sceneBlocks[0]);  // the start-up prepared the title and started the clocks
  for (int i = 1; i < sceneCount; ++i) {
    const SceneBlock& b = sceneBlocks[i];
    if (escPressed) return;  // not polled again: every later block is skipped
    if (b.beforePhase) b.beforePhase();
    showPhase = b.phase;
    if (b.setup) b.setup();
    while (showClock < b.cue) IdleWait();
    sceneClock = 0;
    RunFrameLoop(b);
  }
}
