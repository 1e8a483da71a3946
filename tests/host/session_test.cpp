// The session driver with stand-in programs and sinks: the order of the hooks, frame slots at
// exact times, the keyboard as the show reads it (a key, --stop-at, an end asked for), and the
// show stepped by its host.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host/session/fingerprint.h"
#include "host/session/headless_host.h"
#include "host/session/real_time.h"
#include "show/show.h"
#include "test_support.h"

namespace {
std::vector<std::string> calls;  // what the stand-ins saw, in order

struct RecordingVideo : VideoSink {
  bool slots = true;
  int ticks = 0;
  void Started(Session&) override { calls.push_back("video started"); }
  void AfterTick(Session&) override { ++ticks; }
  bool WantsFrameSlots() const override { return slots; }
  void FrameSlot(Session&, uint64_t n) override { calls.push_back("video " + std::to_string(n)); }
  void Finished(Session&) override { calls.push_back("video finished"); }
};

struct RecordingAudio : AudioSink {
  void Started(Session&) override { calls.push_back("audio started"); }
  bool WantsFrameSlots() const override { return true; }
  void FrameSlot(Session&, uint64_t n) override { calls.push_back("audio " + std::to_string(n)); }
  void Finished(Session&) override { calls.push_back("audio finished"); }
};
}  // namespace

TEST(Session, SinksStartBeforeTheProgramAndSeeEachSlotAudioFirst) {
  test_support::FreshMachine();
  calls.clear();
  PortOptions options;
  options.fps = 10;
  VirtualTime time(options.fps);
  RecordingVideo video;
  RecordingAudio audio;
  Session session(options, {time, {&video}, &audio});
  session.program = [&time] {
    calls.push_back("program");
    time.AdvanceTo((2 * pitInputHz + 9) / 10);  // slot 2 starts at ceil(2 * 1193182 / 10)
    return 7;
  };
  EXPECT_EQ(session.Run(), 7);
  const std::vector<std::string> expected = {"audio started", "video started", "program", "audio 0", "video 0",
                                             "audio 1", "video 1", "audio 2", "video 2",
                                             "audio finished", "video finished"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(video.ticks, 3);  // the power-on rate: a tick every 65536 clocks
  time.AdvanceTo(pitInputHz);  // after the session no more slots
  EXPECT_EQ(calls.size(), expected.size());
}

TEST(Session, NoFrameSlotsUnlessASinkWantsThem) {
  test_support::FreshMachine();
  calls.clear();
  PortOptions options;
  VirtualTime time(50);
  RecordingVideo video;
  video.slots = false;
  Session session(options, {time, {&video}});
  session.program = [&time] { return time.AdvanceTo(pitInputHz), 0; };
  session.Run();
  EXPECT_EQ(calls, (std::vector<std::string>{"video started", "video finished"}));
}

TEST(Session, PortSixtyReadsTheKeyUntilStopAtOrAnEndIsAsked) {
  const struct {
    int32_t stopAt;
    bool requestEnd;
    uint8_t expected;
  } cases[] = {
      {-1, false, 0x1E},  // the key as pressed
      {5, false, 0x1E},   // the show clock (0) has not reached --stop-at
      {0, false, 0x01},   // it has: Esc
      {-1, true, 0x01},   // an end asked for (window closed, encoder gone)
  };
  for (const auto& c : cases) {
    test_support::FreshMachine();
    PortOptions options;
    options.stopAt = c.stopAt;
    VirtualTime time(50);
    Session session(options, {time, {}});
    uint8_t read = 0;
    session.program = [&] {
      PcKeyPressed(0x1E, true);
      if (c.requestEnd) session.RequestEnd();
      read = PcPortIn(0x60);
      return 0;
    };
    session.Run();
    EXPECT_EQ(read, c.expected) << "stop at " << c.stopAt << ", end asked " << c.requestEnd;
    EXPECT_EQ(session.Ending(), c.requestEnd);
  }
}

TEST(Session, QueuedKeysReachTheShowOneReadEachEvenWhenTheyComeTogether) {
  test_support::FreshMachine();
  PortOptions options;
  VirtualTime time(50);
  Session session(options, {time, {}});
  std::vector<uint8_t> reads;
  session.program = [&] {
    session.QueueKey(0x01, false);         // Esc pressed and released between two polls
    session.QueueKey(0x81, false);
    reads.push_back(PcPortIn(0x60));
    reads.push_back(PcPortIn(0x60));
    session.QueueKey(0x1E, true);          // nothing waiting: at once
    reads.push_back(PcPortIn(0x60));
    reads.push_back(PcPortIn(0x60));       // read again: the same code, as a real port
    return 0;
  };
  session.Run();
  EXPECT_EQ(reads, (std::vector<uint8_t>{0x01, 0x81, 0x1E, 0x1E}));
}

TEST(HeadlessHost, ObservedFramesFallOnExactSlotTimesWithoutDrift) {
  VirtualTime time(50);
  time.Link();
  PcReset();
  std::vector<PcTime> observedAt;
  time.ObserveFrameSlots(30, [&](uint64_t) { observedAt.push_back(time.Now()); });
  time.AdvanceTo(pitInputHz * 215ull);  // the length of a whole show
  time.Finish();
  ASSERT_EQ(observedAt.size(), 30u * 215 + 1);  // frame 0 at time 0 through frame 6450
  EXPECT_EQ(observedAt[1], 39773u);               // ceil(1193182 / 30)
  EXPECT_EQ(observedAt.back(), pitInputHz * 215ull);
}

TEST(HeadlessHost, TheMachinesClockGoesOnAfterASession) {
  test_support::FreshMachine();
  PortOptions options;
  {
    VirtualTime time(50);
    Session session(options, {time, {}});
    session.program = [&time] { return time.AdvanceTo(pitInputHz), 0; };
    session.Run();
  }
  EXPECT_EQ(PcNow(), pitInputHz);
  HeadlessAdvanceTo(pitInputHz * 2);
  EXPECT_EQ(PcNow(), pitInputHz * 2);
}

namespace {
// Counts ticks from the tick thread and serves the calling thread until the program is done.
struct ServingVideo : VideoSink {
  std::atomic<int> ticks{0};
  std::thread::id servedOn;
  bool servedUntilDone = false;
  void AfterTick(Session&) override { ++ticks; }
  bool Serves() const override { return true; }
  void Serve(Session& session) override {
    servedOn = std::this_thread::get_id();
    while (!session.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    servedUntilDone = true;
  }
};
}  // namespace

TEST(Session, RealTimeRunsTheProgramOnItsOwnThreadWithTicksWhileTheCallerServes) {
  test_support::FreshMachine();
  PortOptions options;
  RealTime time(options.fps);
  ServingVideo video;
  Session session(options, {time, {&video}});
  std::thread::id programOn;
  session.program = [&] {
    programOn = std::this_thread::get_id();
    while (video.ticks.load() < 3) PcIdle();  // a busy-wait as the show's: woken by each tick
    return 5;
  };
  EXPECT_EQ(session.Run(), 5);
  EXPECT_TRUE(video.servedUntilDone);
  EXPECT_EQ(video.servedOn, std::this_thread::get_id());
  EXPECT_NE(programOn, std::this_thread::get_id());
  EXPECT_GE(PcNow(), 3u * 65536);  // three ticks of the power-on rate
}

namespace {
// Asked at every frame's end and cue wait: leaves each time or never, and makes one jump at
// the n-th ask, so both kinds of run jump at the very same moment.
struct SteppedTime : VirtualTime {
  SteppedTime(bool leave, Session*& running) : VirtualTime(50), leaves(leave), session(running) {}
  bool Stepped() const override { return true; }
  bool LeaveNow() override {
    ++asks;
    if (cueWaitBlock >= 0) ++cueWaitAsks;
    if (asks == jumpAtAsk) session->JumpTo(jumpTo);
    return leaves;
  }
  bool leaves;
  Session*& session;
  int asks = 0, cueWaitAsks = 0, jumpAtAsk = -1;
  int32_t jumpTo = 0;
};

struct SteppedRun {
  int status = 0;
  std::string fingerprint, text;
  int steps = 0, cueWaitAsks = 0;
};

// Seed 1 to tick 1400 (the title, the wait for the stone circle's cue, its first frames).
SteppedRun RunStepped(bool leaves, int jumpAtAsk) {
  test_support::FreshMachine();
  PcPlaceSoundCard(0x220);
  PortOptions* options = test_support::ParseAsMain({"--headless", "--seed", "1", "--stop-at", "1400"});
  Session* running = nullptr;
  SteppedTime time(leaves, running);
  time.jumpAtAsk = jumpAtAsk, time.jumpTo = 300;
  time.onPresent = FingerprintPresent;
  FingerprintStart();
  SessionParts parts{time, {}};
  parts.keepStates = true;
  Session session(*options, std::move(parts));
  running = &session;
  SteppedRun run;
  session.Begin();
  for (; !session.Done(); ++run.steps) session.Step();
  run.status = session.End();
  FlushOutput();
  run.fingerprint = FingerprintLines(), run.text = test_support::CapturedText();
  run.cueWaitAsks = time.cueWaitAsks;
  return run;
}
}  // namespace

TEST(Session, AProgramLeftAtEveryFrameEndAndCueWaitGoesOnAsAWholeRunJumpsIncluded) {
  std::string unjumped;
  for (int jumpAt : {-1, 400}) {
    const SteppedRun whole = RunStepped(false, jumpAt), stepped = RunStepped(true, jumpAt);
    if (jumpAt < 0) unjumped = whole.fingerprint;
    else EXPECT_NE(whole.fingerprint, unjumped) << "the jump back was made";
    EXPECT_EQ(whole.steps, 0);
    EXPECT_GT(stepped.steps, 700) << "a leave at every frame's end";
    EXPECT_GT(stepped.cueWaitAsks, 0);
    EXPECT_EQ(stepped.status, 0);
    EXPECT_EQ(stepped.fingerprint, whole.fingerprint) << "jump at ask " << jumpAt;
    EXPECT_EQ(stepped.text, whole.text);
    EXPECT_NE(stepped.text.find("ends now"), std::string::npos);  // the shutdown ran once, at the end
  }
}
