// Save states through the program's options: a run from a loaded state is bit for bit the run
// that saved it (its screens, its later states, its closing text), in every scene for two
// seeds; a jump back in a session that keeps states lands on the straight run's machine; a
// state file that is not whole is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/session/headless_host.h"
#include "host/session/show_link.h"
#include "host/session/state_file.h"
#include "test_support.h"

namespace {
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The raw state in a state file, or empty.
std::vector<uint8_t> StateIn(const std::string& path) {
  const std::string file = ReadAll(path);
  std::vector<uint8_t> raw;
  int32_t tick = 0;
  std::string error;
  if (!DecodeStateFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), raw, tick, error))
    ADD_FAILURE() << path << ": " << error;
  return raw;
}

// Where two states first differ, for the message; "equal" when they do not.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return "first difference at byte " + std::to_string(i) + " of " + std::to_string(n);
  return a.size() == b.size() ? "equal" : "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

std::string Tail(const std::string& text, const std::string& from) {
  const size_t at = text.rfind(from);
  return at == std::string::npos ? "" : text.substr(at);
}

// Ticks in every scene, a few at its very start.
const int32_t stateTicks[] = {3, 600, 1251, 3000, 4726, 6000, 6276, 8000, 8801, 9126, 10500};
}  // namespace

class LoadedState : public ::testing::TestWithParam<int> {};

TEST_P(LoadedState, GoesOnAsTheRunThatSavedIt) {
  const std::string dir = test_support::TestOutputDir(), seed = std::to_string(GetParam());
  std::vector<std::string> straight = {"--seed", seed};
  for (int32_t t : stateTicks) {
    const std::string at = dir + "/" + std::to_string(t);
    straight.insert(straight.end(), {"--save-state", std::to_string(t) + ":" + at + ".state", "--save-state",
                                     std::to_string(t + 40) + ":" + at + ".later", "--screenshot",
                                     std::to_string(t + 20) + ":" + at + ".png"});
  }
  ASSERT_EQ(test_support::RunShow(straight), 0);
  const std::string closing = Tail(test_support::CapturedText(), "\xE2\x99\xA3 The T-A-V-O ends");
  ASSERT_FALSE(closing.empty());
  for (int32_t t : stateTicks) {
    SCOPED_TRACE("state at tick " + std::to_string(t));
    const std::string at = dir + "/" + std::to_string(t);
    const bool toTheEnd = t == 8000;  // one goes on to the closing text
    std::vector<std::string> loaded = {"--load-state", at + ".state", "--save-state",
                                       std::to_string(t + 40) + ":" + at + ".loaded", "--screenshot",
                                       std::to_string(t + 20) + ":" + at + ".loaded.png"};
    if (!toTheEnd) loaded.insert(loaded.end(), {"--stop-at", std::to_string(t + 60)});
    ASSERT_EQ(test_support::RunShow(loaded), 0);
    EXPECT_EQ(ReadAll(at + ".loaded.png"), ReadAll(at + ".png"));
    EXPECT_EQ(FirstDifference(StateIn(at + ".loaded"), StateIn(at + ".later")), "equal") << "the machine 40 ticks on";
    if (toTheEnd) {
      EXPECT_EQ(test_support::CapturedText(), "\n" + closing);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LoadedState, ::testing::Values(1, 7));

// Jumps back from a frame's end: restored from the kept states, no replay, the target's
// machine as the straight run has it.
TEST(KeptStates, AJumpBackRestoresTheNearestAndLandsOnTheStraightRun) {
  const std::string dir = test_support::TestOutputDir();
  ASSERT_EQ(test_support::RunShow({"--seed", "1", "--stop-at", "5000", "--save-state", "2600:" + dir + "/straight"}), 0);
  test_support::FreshMachine();
  PortOptions* options = test_support::ParseAsMain({"--headless", "--seed", "1", "--stop-at", "5000", "--save-state",
                                                    "2600:" + dir + "/jumped"});
  ASSERT_NE(options, nullptr);
  VirtualTime time(options->fps);
  struct Jumper : VideoSink {
    int jumps = 0;
    void AfterTick(Session& s) override {
      if (ShowClockNow() == 4000 && jumps++ == 0) s.JumpTo(2500);  // from scene 3 into scene 2
    }
  } jumper;
  Session session(*options, {time, {&jumper}, nullptr, false, true});
  ASSERT_EQ(session.Run(), 0);
  EXPECT_EQ(jumper.jumps, 2);  // the tick 4000 came again after the jump, and was let be
  EXPECT_EQ(test_support::CapturedText().find("launching"), test_support::CapturedText().rfind("launching"));
  EXPECT_EQ(FirstDifference(StateIn(dir + "/jumped"), StateIn(dir + "/straight")), "equal");
  // About one state a keepEveryTicks and one a scene, well inside the bound.
  EXPECT_GE(session.KeptStates(), 5000u / Session::keepEveryTicks);
  EXPECT_LE(session.KeptStates(), 5000u / Session::keepEveryTicks + 8);
  EXPECT_LT(session.KeptBytes(), Session::keptBytesLimit);
}

TEST(StateFile, ANotWholeFileIsRefusedWhateverIsCutOrChanged) {
  test_support::FreshMachine();
  std::vector<uint8_t> raw;
  ASSERT_TRUE(ShowSaveState(raw));
  std::vector<uint8_t> file = EncodeStateFile(raw, 5);
  std::vector<uint8_t> back;
  int32_t tick = 0;
  std::string error;
  ASSERT_TRUE(DecodeStateFile(file.data(), file.size(), back, tick, error)) << error;
  EXPECT_EQ(back, raw);
  EXPECT_EQ(tick, 5);
  for (size_t n = 0; n < file.size(); ++n)
    ASSERT_FALSE(DecodeStateFile(file.data(), n, back, tick, error)) << "cut to " << n << " bytes";
  for (size_t at = 0; at < file.size(); at += at < 64 ? 1 : 4093) {
    std::vector<uint8_t> changed = file;
    changed[at] ^= 0x10;
    EXPECT_FALSE(DecodeStateFile(changed.data(), changed.size(), back, tick, error)) << "byte " << at;
  }
  file.push_back(0);
  EXPECT_FALSE(DecodeStateFile(file.data(), file.size(), back, tick, error));
  EXPECT_EQ(error, "has bytes after its end");
}
