// The show timeline: six scene blocks in order, each with its cue, its end test, presentation,
// keyboard poll and frame counting. Esc seen by a frame loop skips every later block. A host
// may leave at a frame's end or in a cue's wait and resume the timeline from there.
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

// How a frame loop, a cue's wait or a run of blocks ends.
enum class Ending : uint8_t { finished, restored, left };
// Where a run of blocks starts: a block's set-up, a frame's end, or the wait for a cue.
enum class Entry : uint8_t { setUp, frameEnd, cueWait };

bool HostLeaves() { return hostSettings.leaveNow && hostSettings.leaveNow(); }

// restored: the host restored the machine at a frame's end; the timeline is entered again.
Ending RunFrameLoop(const SceneBlock& b) {
  for (;;) {
    b.draw();
    if (b.phase == 1) PaceTitleFrame();
    b.present();
    if (b.afterPresent) b.afterPresent();
    escPressed = PollKeyboard();
    if (b.countsFrames) ++framesShown;
    if (escPressed) return Ending::finished;
    if (b.finished()) return Ending::finished;
    if (hostSettings.frameEnded && hostSettings.frameEnded()) return Ending::restored;
    if (HostLeaves()) return Ending::left;
  }
}

// The previous picture stays up till block i's cue; the host may leave meanwhile.
bool WaitForCue(int i) {
  cueWaitBlock = static_cast<int8_t>(i);
  while (showClock < sceneBlocks[i].cue) {
    IdleWait();
    if (HostLeaves()) return false;
  }
  cueWaitBlock = -1;
  return true;
}

Ending RunBlocksFrom(int first, Entry entry) {
  for (int i = first; i < sceneCount; ++i) {
    const SceneBlock& b = sceneBlocks[i];
    if (entry == Entry::setUp && i > 0) {
      if (escPressed) return Ending::finished;  // not polled again: every later block is skipped
      if (b.beforePhase) b.beforePhase();
      showPhase = b.phase;
      if (b.setup) b.setup();
    }
    if (entry != Entry::frameEnd && i > 0) {
      if (!WaitForCue(i)) return Ending::left;
      sceneClock = 0;
    }
    entry = Entry::setUp;
    timelineBlock = static_cast<int8_t>(i);
    const Ending end = RunFrameLoop(b);
    if (end != Ending::finished) return end;
  }
  return Ending::finished;
}

}  // namespace

// From a restored state's frame end, or from where the host left.
bool ResumeTimeline() {
  for (;;) {
    const Ending end = cueWaitBlock >= 0 ? RunBlocksFrom(cueWaitBlock, Entry::cueWait)
                                         : RunBlocksFrom(timelineBlock, Entry::frameEnd);
    if (end != Ending::restored) return end == Ending::finished;
  }
}

// The start-up prepared the title and started the clocks.
bool RunTimeline() {
  const Ending end = RunBlocksFrom(0, Entry::setUp);
  return end == Ending::restored ? ResumeTimeline() : end == Ending::finished;
}
