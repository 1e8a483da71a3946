// Save states of the whole machine: every record resets whole and is in the state (a record
// added later without joining the state fails here), and a restored state goes on exactly as
// the run that made it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "effects2d/effects2d.h"
#include "engine3d/engine3d.h"
#include "pc/pc_host.h"
#include "scenes/scenes.h"
#include "scenes/stone_circle.h"
#include "scenes/title.h"
#include "sound/sound.h"
#include "test_support.h"

namespace {
struct RecordBytes {
  const char* name;  // the definition's name in src/
  void* address;
  size_t size;
};

// Every plain record a test can reach; the ones inside a device are dirtied through it below.
const RecordBytes plainRecords[] = {
    {"pcMemory", pcMemory, sizeof pcMemory},
    {"vesa", &vesa, sizeof vesa},
    {"vgaDac", &vgaDac, sizeof vgaDac},
    {"screenImages", &screenImages, sizeof screenImages},
    {"randomGenerator", &randomGenerator, sizeof randomGenerator},
    {"cpuFlags", &cpuFlags, sizeof cpuFlags},
    {"soundDriver", &soundDriver, sizeof soundDriver},
    {"musicBuffers", &musicBuffers.patternBuffers, sizeof musicBuffers.patternBuffers},
    {"meshSlotsState", &meshSlotsState, sizeof meshSlotsState},
    {"viewState", &viewState, sizeof viewState},
    {"flareTable", &flareTable, sizeof flareTable},
    {"cameraTrackState", &cameraTrackState, sizeof cameraTrackState},
    {"scrollTextState", &scrollTextState, sizeof scrollTextState},
    {"greetingState", &greetingState, sizeof greetingState},
    {"pictureState", &pictureState, sizeof pictureState},
    {"sinCosTables", &sinCosTables, sizeof sinCosTables},
    {"titleAnimation", &titleAnimation, sizeof titleAnimation},
    {"scene2Loop", &scene2Loop, sizeof scene2Loop},
    {"scene3State", &scene3State, sizeof scene3State},
    {"scene4State", &scene4State, sizeof scene4State},
    {"scene6State", &scene6State, sizeof scene6State},
};

// The rest, each with what dirties it (a device through its ports, atomics by value).
void DirtyTheOthers() {
  PcKeyPressed(0x1E, true);                      // keyboard
  showClock = 77, sceneClock = 5, showPhase = 3;  // showClocks
  musicOn = 1, orderPosition = 4;                // musicStream
  framesShown = 9, escPressed = true, timelineBlock = 2, cueWaitBlock = 3, showClocksStarted = true;  // showState
  WriteText("pending");                          // console
  timerHook.service = TickService;               // timerHook
  interruptVectors[0x1C] = {TickHandler, 8};     // pit's vectors
  PcPortOut(0x43, 0x36), PcPortOut(0x40, 0x34), PcPortOut(0x40, 0x12);  // pit
  uint16_t segment = 0, selector = 0;
  DosAllocate(0x800, segment, selector);         // arena
  PcPortOut(0x0B, 0x49), PcPortOut(0x0A, 0x01);  // dmaController
  PcPortOut(0x22C, 0xD1), PcPortOut(0x22C, 0x40), PcPortOut(0x22C, 0xA5);  // card
  HeadlessAdvanceTo(HeadlessNow() + 20000);      // card: its ring and stream clock
}

// Only the records themselves are compared: the machine's time is the host's.
std::vector<uint8_t> Saved() {
  std::vector<uint8_t> state;
  EXPECT_TRUE(SaveShowState(state));
  PcTime t = 0;
  PcStateTime(state.data(), state.size(), t);
  std::memset(state.data(), 0, sizeof t);
  return state;
}

// Where two states first differ, for the message; "equal" when they do not.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return "first difference at byte " + std::to_string(i) + " of " + std::to_string(n);
  return a.size() == b.size() ? "equal" : "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

std::vector<uint8_t> PowerOnState() {
  test_support::FreshMachine();
  return Saved();
}
}  // namespace

TEST(MachineState, EveryRecordResetsWholeAndIsInTheState) {
  const std::vector<uint8_t> powerOn = PowerOnState();
  for (const RecordBytes& r : plainRecords) {
    test_support::FreshMachine();
    std::memset(r.address, 0x5A, r.size);
    EXPECT_NE(FirstDifference(Saved(), powerOn), "equal") << r.name << " is not in the state";
    test_support::FreshMachine();
    EXPECT_EQ(FirstDifference(Saved(), powerOn), "equal") << r.name << " is not reset whole";
  }
  test_support::FreshMachine();
  DirtyTheOthers();
  const std::vector<uint8_t> dirty = Saved();
  EXPECT_NE(dirty, powerOn);
  test_support::FreshMachine();
  EXPECT_EQ(FirstDifference(Saved(), powerOn), "equal") << "a device record or the show's is not reset whole";
  // A whole show leaves nothing behind either.
  ASSERT_EQ(test_support::RunShow({"--seed", "5"}), 0);
  EXPECT_EQ(FirstDifference(PowerOnState(), powerOn), "equal");
}

TEST(MachineState, ARestoredStateSavesAsItWasAndRefusesWhatIsNotWhole) {
  test_support::FreshMachine();
  DirtyTheOthers();
  const PcTime savedAt = HeadlessNow();
  std::vector<uint8_t> state = Saved();
  test_support::FreshMachine();
  HeadlessAdvanceTo(savedAt);  // the host's clock first, as a session sets it
  ASSERT_TRUE(RestoreShowState(state.data(), state.size()));
  EXPECT_EQ(FirstDifference(Saved(), state), "equal");
  EXPECT_EQ(test_support::CapturedText(), "");  // the pending text stays pending
  FlushOutput();
  EXPECT_EQ(test_support::CapturedText(), "pending");
  // Cut short, one byte too many, a vector handler's index out of range.
  EXPECT_FALSE(RestoreShowState(state.data(), state.size() - 1));
  state.push_back(0);
  EXPECT_FALSE(RestoreShowState(state.data(), state.size()));
  state.pop_back();
  test_support::FreshMachine();
  timerHook.service = [] {};  // a stand-in's service cannot be saved
  EXPECT_FALSE(SaveShowState(state));
}

// Every mutable definition at namespace scope in the show's layers is a record above, one
// dirtied by DirtyTheOthers, or wiring and scratch that a state leaves out for the reason given.
TEST(MachineState, EveryDefinitionOfTheLayersIsAccountedFor) {
  std::set<std::string> known;
  for (const RecordBytes& r : plainRecords) known.insert(r.name);
  for (const char* name : {"keyboardScanCode", "keyboardTypeAhead", "showClocks", "musicStream", "showState",
                           "console", "timerHook", "interruptPath", "pit", "arena", "dmaController", "card", "output"})
    known.insert(name);
  const std::set<std::string> leftOut = {
      "hostSettings",      // the host's, never the show's
      "pcHost",            // the host's link
      "keyboardFilter", "pcMemoryObserver",  // a host observer and the card's wiring
      "bus",               // port wiring: each reset maps the devices again
      "placement",         // where the host put the card
      "pcSoundLock", "pcDisplayLock", "interruptGate",  // locks
      "masked", "inInterrupt",  // per thread, false at every frame's end
      "sceneTable",        // the steps the timeline runs: wiring that tests stand in for
      "depthState",        // rebuilt by every frame before it is read
      "checkedRealLog",    // the checking build's log of operations
      "rates",             // the renderer's cache of values that depend on a rate only
      "stoneCircleKeys", "scene3Keys", "scene4Keys",  // constant tables, filled once at start-up
  };
  const std::regex definition(
      R"re(^(?:static |thread_local )*(?:std::atomic<[^>]*>|std::[a-z_]+|[A-Z][A-Za-z0-9]*|u?int(?:8|16|32|64)_t|bool))re"
      R"re( \(?\*?([a-z][A-Za-z0-9]*)(?:\)\(.*\))?(?:\[[^\]]*\])*(?: = .*|\{.*\})?;)re");
  const std::regex recordEnd(R"re(^\} ([a-z][A-Za-z0-9]*)(?: = .*)?;)re");
  std::set<std::string> unknown;
  int found = 0;
  for (const char* layer : {"pc", "platform", "sound", "engine3d", "effects2d", "scenes", "show"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TAVO_SOURCE_DIR) + "/" + layer)) {
      if (entry.path().extension() != ".cpp") continue;
      std::ifstream in(entry.path());
      std::string line;
      std::smatch m;
      while (std::getline(in, line)) {
        if (!std::regex_search(line, m, definition) && !std::regex_search(line, m, recordEnd)) continue;
        ++found;
        const std::string name = m[1];
        if (!known.count(name) && !leftOut.count(name)) unknown.insert(entry.path().filename().string() + ": " + name);
      }
    }
  }
  EXPECT_GT(found, 30);  // the scan sees the definitions at all
  for (const std::string& u : unknown) ADD_FAILURE() << u << ": neither in the state nor left out with a reason";
}
