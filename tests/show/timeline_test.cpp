// The timeline on the headless host: cues, end tests, frame counting and Esc.
#include "scenes/scenes.h"
#include "test_support.h"

using test_support::CapturedText;
using test_support::RunShow;

TEST(Timeline, EscFromTheFirstTitleFrameShowsOneFrame) {
  ASSERT_EQ(RunShow({"--seed", "1", "--stop-at", "0"}), 0);
  EXPECT_EQ(framesShown, 1);
  EXPECT_EQ(showPhase, 1);
  EXPECT_GE(showClock, 2);
  EXPECT_NE(CapturedText().find("Average framerate : "), std::string::npos);
}

TEST(Timeline, TheClosingRateIsFramesOverShowSeconds) {
  // Esc early in scene 2: the show time includes the title, scene 2's set-up and its cue wait.
  ASSERT_EQ(RunShow({"--seed", "1", "--stop-at", "1301"}), 0);
  ASSERT_EQ(showPhase, 2);
  const std::string& t = CapturedText();
  const size_t at = t.find("Average framerate : ");
  ASSERT_NE(at, std::string::npos);
  const double printed = std::stod(t.substr(at + 20));
  const double rate = framesShown / (showClock / 50.0);
  EXPECT_NEAR(printed, rate, 0.005 + 1e-9);
  EXPECT_GT(showClock % 50, 0);  // whole seconds would hide an integer division
}

TEST(Timeline, AFullRunEndsNearTick10788) {
  ASSERT_EQ(RunShow({"--seed", "1"}), 0);
  EXPECT_EQ(showPhase, 6);
  EXPECT_GE(showClock, 10788);
  EXPECT_LE(showClock, 10790);
}

TEST(Timeline, Scene5FramesAreNotCounted) {
  // Esc held from the end of scene 4 is first seen by scene 5's first poll; held longer,
  // scene 5 still adds nothing.
  ASSERT_EQ(RunShow({"--seed", "1", "--stop-at", "8790"}), 0);
  ASSERT_EQ(showPhase, 5);
  const int32_t atFirst = framesShown;
  ASSERT_EQ(RunShow({"--seed", "1", "--stop-at", "9000"}), 0);
  ASSERT_EQ(showPhase, 5);
  EXPECT_GE(showClock, 9000);
  EXPECT_EQ(framesShown, atFirst);
}

namespace {
int32_t scene3StartedAt = -1;
void SlowSetup() { HeadlessAdvanceTo(HeadlessNow() + pitInputHz * 4ull); }  // 200 ticks
void NoteStart() {
  if (scene3StartedAt < 0) scene3StartedAt = showClock - sceneClock;
}
}  // namespace

TEST(Timeline, ALateSetUpStartsItsSceneLateAndTheDelayCarriesOn) {
  // Scene 2's set-up starts as the title ends (1225) and takes 200 ticks, overrunning its cue
  // (1250) by about 175; scene 2 still runs its full 3426 ticks, so scene 3 (cue 4725) starts
  // about 127 ticks late.
  test_support::FreshMachine();
  scene3StartedAt = -1;
  sceneBlocks[1].setup = SlowSetup;
  sceneBlocks[2].draw = NoteStart;
  ASSERT_EQ(test_support::RunPrepared({"--seed", "1", "--stop-at", "5000"}), 0);
  EXPECT_GE(scene3StartedAt, 4725 + 126);
  EXPECT_LE(scene3StartedAt, 4725 + 130);
}

TEST(Timeline, TitleShowsAtMost25FramesASecond) {
  ASSERT_EQ(RunShow({"--seed", "1", "--fps", "0", "--stop-at", "1000"}), 0);
  EXPECT_EQ(showPhase, 1);
  EXPECT_LE(framesShown, (showClock + 1) / 2);
  EXPECT_GE(framesShown, showClock / 2 - 1);
}

namespace {
// Stand-ins that draw nothing, so the blocks run on the real clocks at one pass per tick.
bool (*realEndTest[sceneCount])();
int32_t cueSeen[sceneCount + 1];
int32_t endReading[sceneCount + 1];
int passes[sceneCount + 1];
int presents[sceneCount + 1];

void NoteDraw() {
  if (cueSeen[showPhase] < 0) cueSeen[showPhase] = showClock - sceneClock;
  if (showPhase == 4 && sceneClock > 2500) scene4EndMark = true;
}
void CountPresent() {
  ++presents[showPhase];
  ShowFrame();
}
bool NoteEndTest() {
  ++passes[showPhase];
  endReading[showPhase] = sceneClock;
  return realEndTest[showPhase - 1]();
}
}  // namespace

TEST(Timeline, CuesEndTestsAndFrameCountsOfTheSixBlocks) {
  test_support::FreshMachine();
  for (int i = 0; i <= sceneCount; ++i) passes[i] = presents[i] = endReading[i] = 0;
  for (int i = 0; i < sceneCount; ++i) {
    SceneBlock& b = sceneBlocks[i];
    realEndTest[i] = b.finished;
    b.finished = NoteEndTest;
    b.draw = NoteDraw;
    b.present = CountPresent;
    b.beforePhase = b.setup = b.afterPresent = nullptr;
    cueSeen[i + 1] = -1;
  }
  ASSERT_EQ(test_support::RunPrepared({"--seed", "1"}), 0);
  const struct {
    int32_t cue;
    int32_t lastLow, lastHigh;  // sceneClock read by the end test that ended the block
  } expected[sceneCount + 1] = {{}, {0, 1226, 1226},    {1250, 3426, 3426}, {4725, 1526, 1526},
                                {6275, 2501, 2502},     {8800, 301, 301},   {9125, 1663, 1663}};
  int counted = 0;
  for (int phase = 1; phase <= sceneCount; ++phase) {
    EXPECT_EQ(cueSeen[phase], expected[phase].cue) << phase;
    EXPECT_GE(endReading[phase], expected[phase].lastLow) << phase;
    EXPECT_LE(endReading[phase], expected[phase].lastHigh) << phase;
    EXPECT_EQ(presents[phase], passes[phase]) << phase;  // every pass presents before its test
    if (phase != 5) counted += passes[phase];
  }
  EXPECT_EQ(passes[1], 613);  // one title frame every 2 ticks, 2 .. 1226
  EXPECT_EQ(framesShown, counted);
}
