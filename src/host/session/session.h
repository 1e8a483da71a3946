// The session driver: one show session run from the parsed options by three pluggable parts,
// a time source (virtual or real), video sinks (window, video encoder, screenshots) and an
// audio sink (audio device, video encoder), each optional but the time. Every host is a
// configuration of it. It knows the show only through host/session/show_link.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/session/options.h"
#include "pc/pc_host.h"

class Session;

// Machine time for a session. Virtual: time moves only in the machine's waits and the program
// runs on the caller's thread. Real: the program runs on a thread of its own while the caller
// serves events and presentation.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Becomes the machine's clock and powers it on with the observers.
  virtual void Attach(const PcHostObservers& observers) = 0;
  // Starts the program; a virtual source returns once it has ended or left (Session::Step
  // starts it again to resume it).
  virtual void Start(std::function<int()> program) = 0;
  virtual bool Done() const = 0;
  // Waits for the program, stops what Start started (frame slots too); the program's status.
  virtual int Finish() = 0;
  // observer(n) at machine time ceil(n * pitInputHz / fps) until Finish; false where the
  // source cannot keep such moments (real time).
  virtual bool ObserveFrameSlots(int /*fps*/, std::function<void(uint64_t)> /*observer*/) { return false; }
  // Moves time on to t, delivering what falls due (virtual time, after the program).
  virtual void AdvanceTo(PcTime /*t*/) {}
  // From now (or from power-on, if asked before Attach) time is virtual until reached() holds,
  // checked after each tick; a virtual source is so already.
  virtual void Seek(std::function<bool()> /*reached*/) {}
  // Machine time back to 0 and the machine powered on again, between two runs of the program.
  virtual void PowerOnAgain(const PcHostObservers& observers) { Attach(observers); }
  // Machine time jumps to t, a restored state's, before the state's devices are restored (on
  // the program's thread, or before Start).
  virtual void Restored(PcTime t) = 0;
  // Stops or restarts machine time (tick, retrace and card clocks with it); real sources only.
  virtual void Pause(bool /*on*/) {}
  virtual bool Paused() const { return false; }
  // A stepped source (virtual, its host calling Session::Step): LeaveNow is asked at each
  // frame's end and in the waits for a scene's cue; true returns the program to the host.
  virtual bool Stepped() const { return false; }
  virtual bool LeaveNow() { return false; }
};

// Where the screen goes. Every hook defaults to nothing.
class VideoSink {
 public:
  virtual ~VideoSink() = default;
  virtual void Started(Session&) {}                // machine on, before the program
  virtual void AfterTick(Session&) {}              // after each timer tick, on the ticking thread
  virtual bool WantsFrameSlots() const { return false; }
  virtual void FrameSlot(Session&, uint64_t) {}    // slot n begins: the screen before it is final
  // The caller's loop while a real-time program runs; returns once the session is done.
  virtual bool Serves() const { return false; }
  virtual void Serve(Session&) {}
  virtual void Finished(Session&) {}               // the program has ended
  virtual bool Failed() const { return false; }    // after Finished: the run fails (said why)
};

// Where the card's output goes.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void Started(Session&) {}                // machine on, before the program
  virtual bool WantsFrameSlots() const { return false; }
  virtual void FrameSlot(Session&, uint64_t) {}    // the samples before slot n are final
  virtual void Finished(Session&) {}               // the program has ended
};

// How a session packs the states it keeps and writes --save-state files: zstd and the safe-file
// path in state_file.cpp; the page packs against a base state and has no files.
struct StateStore {
  std::vector<uint8_t> (*pack)(const std::vector<uint8_t>& raw);  // empty: not kept
  bool (*unpack)(const std::vector<uint8_t>& packed, size_t rawSize, std::vector<uint8_t>& raw);
  bool (*write)(const std::string& path, const std::vector<uint8_t>& raw, int32_t tick, std::string& error);
};
extern const StateStore fileStateStore;

struct SessionParts {
  TimeSource& time;
  std::vector<VideoSink*> video;  // in the order they are called; may be empty
  AudioSink* audio = nullptr;     // null: the card plays to nobody
  bool catchInterrupt = false;    // Ctrl-C ends the show through its shutdown; a second one at once
  bool keepStates = false;        // keep states as the show plays, so jumps back restore one
  const StateStore* states = &fileStateStore;
};

// The states a session keeps: packed, by show tick, within a memory bound.
struct KeptState {
  std::vector<uint8_t> packed;  // StateStore::pack of the raw state
  size_t rawSize = 0;
};

// One session at a time. Begin/Done/End let a host that cannot block drive it from its own
// loop, with Step between for a stepped time source; Run is all three with a serving sink's
// loop between.
class Session {
 public:
  Session(const PortOptions& options, SessionParts parts);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The show's whole program (the rest of it from a loaded state) unless set (export).
  std::function<int()> program;

  void Begin();
  // The program on from where a stepped source left it, till it leaves again or ends.
  void Step();
  bool Done() const { return !left_.load() && parts_.time.Done(); }
  int End();  // the program's exit status
  int Run();

  // Esc is held from now on, so the show ends through its own shutdown.
  void RequestEnd() { endRequested_.store(true); }
  // The show runs on virtual time to show tick `tick`, the sinks getting nothing till then:
  // from the nearest kept state before it (keepStates, or a loaded state) where that is
  // nearer than here, else on from here, or for an earlier tick replayed from power-on with
  // the same seed. Any thread.
  void JumpTo(int32_t tick);
  int32_t SeekTarget() const { return seekTarget_.load(); }  // -1 when not seeking
  // What the kept states hold: their number and compressed bytes (the program's thread, or
  // after the run).
  size_t KeptStates() const { return kept_.size(); }
  size_t KeptBytes() const { return keptBytes_; }
  static constexpr size_t keptBytesLimit = 64u << 20;
  static constexpr int32_t keepEveryTicks = 250;  // a state every 5 s of show time, and at each scene
  // A key for the show (make code, | 80h for its release): given at once, or once the show has
  // read the one before, so a press and its release never fall between two of its polls.
  void QueueKey(uint8_t code, bool producesCharacter);
  // The scene playing as of the show's last keyboard poll (its frame loops poll every frame):
  // for other threads, which cannot read the show's own state.
  int ScenePlaying() const { return scenePlaying_.load(); }
  // Before --start-at or a jump's target: sinks are not called, a window draws nothing new.
  bool Seeking() const { return seekTarget_.load() >= 0; }
  bool Ending() const;      // RequestEnd or Ctrl-C
  bool Interrupted() const;  // Ctrl-C
  const PortOptions& Options() const { return options_; }
  TimeSource& Time() { return parts_.time; }

 private:
  static void AfterTick();
  static uint8_t FilterKey(uint8_t code);
  void FrameSlot(uint64_t n);
  void CatchInterrupt(bool on);
  bool SeekReached();
  void NextKey();
  int RunProgramAndReplays();
  static bool FrameEnded();
  static bool LeaveNow();
  bool OnFrameEnd();
  void SaveRequestedStates();
  void KeepState();
  bool RestoreNearest(int32_t target, int32_t now);
  void RestoreLoaded();
  void ReportStatesNotSaved();

  const PortOptions& options_;
  SessionParts parts_;
  std::atomic<bool> endRequested_{false};
  std::atomic<int32_t> seekTarget_{-1};   // show tick being sought; -1 = none
  std::atomic<bool> replayPending_{false};  // the running program is ended for a replay
  std::atomic<int> scenePlaying_{0};        // ShowSceneNow() at the last poll, 0..6
  std::mutex keyLock_;                      // keys_ and keyUnread_
  // Codes waiting for the show to read the last one: a ring, as the queue is bounded anyway
  // (a deque costs the page a kilobyte).
  struct KeyQueue {
    static constexpr int capacity = 32;
    std::pair<uint8_t, bool> items[capacity];  // code (| 80h: release), whether it types
    int first = 0;                             // oldest, 0..capacity-1
    int count = 0;                             // waiting, 0..capacity
  } keys_;
  bool keyUnread_ = false;                  // the last code given has not been read yet
  bool catching_ = false;  // our SIGINT handler is installed
  std::atomic<bool> restorePending_{false};  // a jump waits for the next frame's end to restore
  std::atomic<bool> jumpBack_{false};        // that jump is to an earlier tick
  // The program's thread only, or before Start and after Finish:
  std::vector<StateSaveRequest> saves_;      // --save-state requests, marked when taken
  std::map<int32_t, KeptState> kept_;        // by show tick at the frame's end
  size_t keptBytes_ = 0;                     // compressed bytes in kept_
  int keptScene_ = -1;                       // scene of the last kept state
  std::vector<uint8_t> raw_;                 // scratch for a state
  bool statesFailed_ = false;                // a --save-state file was not written (said why)
  std::atomic<bool> left_{false};             // the program returned at a leave: Step resumes it (any thread reads it)
};
