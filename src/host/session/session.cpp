// The session driver: attach, power-on with the observers, the sinks, the program, teardown;
// and what every session does for the port's options (Esc held from --stop-at on, or once an
// end is asked for, Ctrl-C included).
#include "host/session/session.h"

#include <signal.h>
#include <unistd.h>

#include "host/files/message_text.h"
#include "host/session/show_link.h"
#include "platform/runtime.h"

namespace {
Session* current = nullptr;  // the running session: the machine's observers are plain functions
std::atomic<bool> interrupted{false};  // Ctrl-C, from the signal handler
struct sigaction keptInterrupt {};

void OnInterrupt(int) { interrupted.store(true); }

// Unbuffered: stdio's streams cost the page more than all its messages.
void Report(const std::string& line) { WriteAllUnbuffered(STDERR_FILENO, line.data(), line.size()); }

void GiveKey(uint8_t code, bool producesCharacter) {
  if (code & 0x80) PcKeyReleased(static_cast<uint8_t>(code & 0x7F));
  else PcKeyPressed(code, producesCharacter);
}

ConsoleSink keptConsole = nullptr;  // the console while a replay's text is kept off it
void NoConsole(std::string_view) {}
}  // namespace

Session::Session(const PortOptions& options, SessionParts parts)
    : options_(options), parts_(std::move(parts)) {}

Session::~Session() {
  CatchInterrupt(false);
  if (current == this) current = nullptr;
}

bool Session::Ending() const { return endRequested_.load() || interrupted.load(); }

bool Session::Interrupted() const { return interrupted.load(); }

// On the thread delivering ticks: the program's own while seeking (virtual time).
bool Session::SeekReached() {
  if (replayPending_.load() || (restorePending_.load() && jumpBack_.load())) return false;
  const int32_t target = seekTarget_.load();
  if (target < 0) return true;
  if (!ShowClockRunning() || ShowClockNow() < target) return false;
  restorePending_.store(false);  // a jump on that got there before a frame's end
  if (keptConsole) consoleSink = keptConsole, keptConsole = nullptr;
  scenePlaying_.store(ShowSceneNow());  // still the program's thread: time is virtual here
  seekTarget_.store(-1);
  return true;
}

void Session::JumpTo(int32_t tick) {
  if (Ending() || replayPending_.load() || restorePending_.load()) return;
  const bool forward = ShowClockRunning() && tick > ShowClockNow();
  seekTarget_.store(tick < 0 ? 0 : tick);
  jumpBack_.store(!forward);
  if (parts_.keepStates || !options_.loadedState.empty()) restorePending_.store(true);
  else if (!forward) replayPending_.store(true);
  parts_.time.Seek([this] { return !Seeking(); });
}

bool Session::FrameEnded() { return current && current->OnFrameEnd(); }

bool Session::LeaveNow() { return current && current->parts_.time.LeaveNow(); }

// At a frame's end on the program's thread: the requested state files, the kept states, and
// a jump back, which restores the nearest earlier state (the timeline is entered there).
bool Session::OnFrameEnd() {
  SaveRequestedStates();
  if (restorePending_.load()) {
    restorePending_.store(false);
    const int32_t target = seekTarget_.load(), now = ShowClockNow();
    if (RestoreNearest(target, now)) return true;
    if (target <= now) replayPending_.store(true);  // nothing kept before it: from power-on
    return false;  // forward, and nothing kept nearer than here: on from here
  }
  if (parts_.keepStates) KeepState();
  return false;
}

void Session::SaveRequestedStates() {
  for (StateSaveRequest& save : saves_) {
    if (save.taken || ShowClockNow() < save.tick) continue;
    save.taken = true;
    std::string error;
    if (!ShowSaveState(raw_)) error = "the machine holds a timer service that cannot be saved";
    else parts_.states->write(save.path, raw_, ShowClockNow(), error);
    if (error.empty()) continue;
    Report("tavo: state at tick " + std::to_string(save.tick) + " not written: " + error + "\n");
    statesFailed_ = true;
  }
}

// One state at each scene's first frame and then every keepEveryTicks, while they fit.
void Session::KeepState() {
  const int32_t now = ShowClockNow();
  const int scene = ShowSceneNow();
  auto after = kept_.upper_bound(now);
  const bool sceneStart = scene != keptScene_;
  keptScene_ = scene;
  if (!sceneStart && after != kept_.begin() && now - std::prev(after)->first < keepEveryTicks) return;
  if (after != kept_.end() && after->first - now < keepEveryTicks / 2 && !sceneStart) return;  // kept on an earlier pass
  if (!ShowSaveState(raw_)) return;
  KeptState state{parts_.states->pack(raw_), raw_.size()};
  if (state.packed.empty() || keptBytes_ + state.packed.size() > keptBytesLimit) return;  // the earlier ones stay
  keptBytes_ += state.packed.size();
  KeptState& slot = kept_[now];
  keptBytes_ -= slot.packed.size();
  slot = std::move(state);
}

// The kept state nearest before target, unless running on from now is nearer. Strictly before:
// from a frame's end at tick S the show clock reaches S + 1 first, so a state at the target
// itself would land a tick late; and so would running on to a target that is now.
bool Session::RestoreNearest(int32_t target, int32_t now) {
  auto it = kept_.lower_bound(target);
  if (it == kept_.begin()) {
    if (options_.loadedState.empty() || target > now) return false;
    RestoreLoaded();  // nothing before the loaded state: it is the earliest moment there is
    return true;
  }
  --it;
  if (target > now && it->first <= now) return false;
  if (!parts_.states->unpack(it->second.packed, it->second.rawSize, raw_)) return false;
  PcTime t = 0;
  PcStateTime(raw_.data(), raw_.size(), t);
  parts_.time.Restored(t);
  if (!ShowRestoreState(raw_)) return false;  // our own state: cannot happen
  keptScene_ = ShowSceneNow();
  return true;
}

// The loaded state was checked when the option was read.
void Session::RestoreLoaded() {
  PcTime t = 0;
  PcStateTime(options_.loadedState.data(), options_.loadedState.size(), t);
  parts_.time.Restored(t);
  ShowRestoreState(options_.loadedState);
  keptScene_ = ShowSceneNow();
}

void Session::ReportStatesNotSaved() {
  const int32_t reached = ShowClockRunning() ? ShowClockNow() : -1;
  for (const StateSaveRequest& save : saves_) {
    if (save.taken) continue;
    Report("tavo: state at tick " + std::to_string(save.tick) + " not saved: the run ended at tick " +
           std::to_string(reached) + " (" + Quoted(save.path) + " not written)\n");
    statesFailed_ = true;
  }
}

// A replay ends the running program through its shutdown (Esc held, its text kept off the
// console) and starts it again from power-on; a program a stepped source left goes on there.
int Session::RunProgramAndReplays() {
  for (bool resume = left_.load();; resume = false) {
    left_.store(false);
    const int status = resume ? ResumeShowProgram() : program();
    if (status == showProgramLeft) {
      left_.store(true);
      return status;
    }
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
  if (keyUnread_ || keys_.count > 0) {
    if (keys_.count < KeyQueue::capacity)
      keys_.items[(keys_.first + keys_.count++) % KeyQueue::capacity] = {code, producesCharacter};
    return;
  }
  GiveKey(code, producesCharacter);
  keyUnread_ = true;
}

// The show has just read port 60h: the next waiting code is what it reads next time.
void Session::NextKey() {
  std::lock_guard<std::mutex> lock(keyLock_);
  keyUnread_ = false;
  if (keys_.count == 0) return;
  GiveKey(keys_.items[keys_.first].first, keys_.items[keys_.first].second);
  keys_.first = (keys_.first + 1) % KeyQueue::capacity, --keys_.count;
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
  restorePending_.store(false);
  saves_ = options_.saveStates;
  kept_.clear(), keptBytes_ = 0, keptScene_ = -1, statesFailed_ = false;
  const bool loaded = !options_.loadedState.empty();
  // From a loaded state, as from --start-at its tick: the sinks begin with the tick after it.
  seekTarget_.store(loaded && options_.startAt < options_.loadedTick ? options_.loadedTick : options_.startAt);
  if (Seeking()) parts_.time.Seek([this] { return !Seeking(); });
  parts_.time.Attach({AfterTick, FilterKey});
  if (parts_.audio) parts_.audio->Started(*this);
  for (VideoSink* sink : parts_.video) sink->Started(*this);
  bool slots = parts_.audio && parts_.audio->WantsFrameSlots();
  for (VideoSink* sink : parts_.video) slots = slots || sink->WantsFrameSlots();
  if (slots) parts_.time.ObserveFrameSlots(options_.fps, [this](uint64_t n) { FrameSlot(n); });
  ShowObserveFrameEnds(FrameEnded);
  ShowObserveLeaves(parts_.time.Stepped() ? LeaveNow : nullptr);
  left_.store(false);
  if (loaded) {
    RestoreLoaded();
    if (!program) program = ResumeShowProgram;
  }
  if (!program) program = RunShowProgram;
  parts_.time.Start([this] { return RunProgramAndReplays(); });
}

void Session::Step() {
  if (left_.load()) parts_.time.Start([this] { return RunProgramAndReplays(); });
}

int Session::End() {
  const int status = parts_.time.Finish();
  ShowObserveFrameEnds(nullptr);
  ShowObserveLeaves(nullptr);
  ReportStatesNotSaved();
  if (keptConsole) consoleSink = keptConsole, keptConsole = nullptr;
  if (parts_.audio) parts_.audio->Finished(*this);
  for (VideoSink* sink : parts_.video) sink->Finished(*this);
  CatchInterrupt(false);
  for (const VideoSink* sink : parts_.video)
    if (status == 0 && sink->Failed()) return 1;  // it said why
  return status == 0 && statesFailed_ ? 1 : status;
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
