// The session driver: attach, power-on with the observers, the sinks, the program, teardown;
// and what every session does for the port's options (Esc held from --stop-at on, or once an
// end is asked for, Ctrl-C included).
#include "host/session.h"

#include <signal.h>

#include "host/show_link.h"
#include "platform/runtime.h"

namespace {
Session* current = nullptr;  // the running session: the machine's observers are plain functions
std::atomic<bool> interrupted{false};  // Ctrl-C, from the signal handler
struct sigaction keptInterrupt {};

void OnInterrupt(int) { interrupted.store(true); }

void GiveKey(uint8_t code, bool producesCharacter) {
  if (code & 0x80) PcKeyReleased(static_cast<uint8_t>(code & 0x7F));
  else PcKeyPressed(code, producesCharacter);
}

ConsoleSink keptConsole = nullptr;  // the console while a replay's text is kept off it
void NoConsole(std::string_view) {}
}  // namespace

Session::Session(const PortOptions& options, SessionParts parts)
    : program(RunShowProgram), options_(options), parts_(std::move(parts)) {}

Session::~Session() {
  CatchInterrupt(false);
  if (current == this) current = nullptr;
}

bool Session::Ending() const { return endRequested_.load() || interrupted.load(); }

bool Session::Interrupted() const { return interrupted.load(); }

// On the thread delivering ticks: the program's own while seeking (virtual time).
bool Session::SeekReached() {
  if (replayPending_.load()) return false;
  const int32_t target = seekTarget_.load();
  if (target < 0) return true;
  if (!ShowClockRunning() || ShowClockNow() < target) return false;
  if (keptConsole) consoleSink = keptConsole, keptConsole = nullptr;
  scenePlaying_.store(ShowSceneNow());  // still the program's thread: time is virtual here
  seekTarget_.store(-1);
  return true;
}

void Session::JumpTo(int32_t tick) {
  if (Ending() || replayPending_.load()) return;
  const bool forward = ShowClockRunning() && tick > ShowClockNow();
  seekTarget_.store(tick < 0 ? 0 : tick);
  if (!forward) replayPending_.store(true);
  parts_.time.Seek([this] { return !Seeking(); });
}

// A replay ends the running program through its shutdown (Esc held, its text kept off the
// console) and starts it again from power-on.
int Session::RunProgramAndReplays() {
  for (;;) {
    const int status = program();
    if (!replayPending_.load() || Ending()) return status;
    const uint16_t card = PcSoundCardBase();  // the host's choice (none without a device)
    ShowPrepareReplay();
    PcPlaceSoundCard(card);
    parts_.time.PowerOnAgain({AfterTick, FilterKey});
    replayPending_.store(false);
  }
}

void Session::QueueKey(uint8_t code, bool producesCharacter) {
  std::lock_guard<std::mutex> lock(keyLock_);
  if (keyUnread_ || !keys_.empty()) {
    if (keys_.size() < 32) keys_.emplace_back(code, producesCharacter);
    return;
  }
  GiveKey(code, producesCharacter);
  keyUnread_ = true;
}

// The show has just read port 60h: the next waiting code is what it reads next time.
void Session::NextKey() {
  std::lock_guard<std::mutex> lock(keyLock_);
  keyUnread_ = false;
  if (keys_.empty()) return;
  GiveKey(keys_.front().first, keys_.front().second);
  keys_.pop_front();
  keyUnread_ = true;
}

void Session::AfterTick() {
  if (!current || !current->SeekReached()) return;
  for (VideoSink* sink : current->parts_.video) sink->AfterTick(*current);
}

uint8_t Session::FilterKey(uint8_t code) {
  if (!current) return code;
  if (current->replayPending_.load()) {
    if (!keptConsole) keptConsole = consoleSink, consoleSink = NoConsole;
    return 0x01;
  }
  current->scenePlaying_.store(ShowSceneNow());  // on the program's thread
  current->NextKey();
  const int32_t stopAt = current->options_.stopAt;
  if (current->Ending() || (stopAt >= 0 && ShowClockNow() >= stopAt)) return 0x01;  // Esc
  return code;
}

void Session::FrameSlot(uint64_t n) {
  if (Seeking()) return;
  if (parts_.audio) parts_.audio->FrameSlot(*this, n);
  for (VideoSink* sink : parts_.video) sink->FrameSlot(*this, n);
}

void Session::CatchInterrupt(bool on) {
  if (on == catching_) return;
  catching_ = on;
  if (!on) {
    sigaction(SIGINT, &keptInterrupt, nullptr);
    return;
  }
  interrupted.store(false);
  struct sigaction onInterrupt {};
  onInterrupt.sa_handler = OnInterrupt;
  sigemptyset(&onInterrupt.sa_mask);
  onInterrupt.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends tavo at once
  sigaction(SIGINT, &onInterrupt, &keptInterrupt);
}

void Session::Begin() {
  current = this;
  endRequested_.store(false);
  if (parts_.catchInterrupt) CatchInterrupt(true);
  else interrupted.store(false);
  replayPending_.store(false);
  scenePlaying_.store(0);
  seekTarget_.store(options_.startAt);
  if (Seeking()) parts_.time.Seek([this] { return !Seeking(); });
  parts_.time.Attach({AfterTick, FilterKey});
  if (parts_.audio) parts_.audio->Started(*this);
  for (VideoSink* sink : parts_.video) sink->Started(*this);
  bool slots = parts_.audio && parts_.audio->WantsFrameSlots();
  for (VideoSink* sink : parts_.video) slots = slots || sink->WantsFrameSlots();
  if (slots) parts_.time.ObserveFrameSlots(options_.fps, [this](uint64_t n) { FrameSlot(n); });
  parts_.time.Start([this] { return RunProgramAndReplays(); });
}

int Session::End() {
  const int status = parts_.time.Finish();
  if (keptConsole) consoleSink = keptConsole, keptConsole = nullptr;
  if (parts_.audio) parts_.audio->Finished(*this);
  for (VideoSink* sink : parts_.video) sink->Finished(*this);
  CatchInterrupt(false);
  for (const VideoSink* sink : parts_.video)
    if (status == 0 && sink->Failed()) return 1;  // it said why
  return status;
}

int Session::Run() {
  Begin();
  for (VideoSink* sink : parts_.video) {
    if (!sink->Serves()) continue;
    sink->Serve(*this);
    break;
  }
  return End();
}
