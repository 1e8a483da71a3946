// The capture's stretch workers: the show's frame slots cut into stretches, a forked copy of
// tavo for each that encodes its stretch (the child's side lives here too), their report
// pipes read, signals passed on, their ends reaped. Knows the session only to end it and the
// rest of the capture not at all.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/capture/capture_encoding.h"
#include "host/capture/capture_file.h"
#include "host/session/session.h"

class StretchEncoder;

// One stretch of frame slots, encoded by a forked child.
struct Stretch {
  uint64_t first = 0;         // its first frame slot
  uint64_t end = ~uint64_t{0};  // one past its last; all ones: on to the show's end
  CaptureFile file;           // what its ffmpeg writes, nameless
  pid_t pid = -1;             // the child while it runs; -1 before the fork and once reaped
  int reports = -1;           // the child's report pipe (non-blocking); -1 once closed
  std::string pending;        // report text short of a whole line
  uint64_t frames = 0;        // frames it has encoded so far
  bool good = false;          // it reported its stretch finished and whole
  std::string failure;        // what it reported going wrong; empty when nothing did
  std::chrono::steady_clock::time_point heard{};  // its last report
};

class StretchWorkers {
 public:
  StretchWorkers(const CaptureSettings& settings, PictureAspect aspect, std::string ffmpeg);
  ~StretchWorkers();
  // count stretches over expected frames, shorter ones later (a child first catches up).
  void Plan(uint64_t expected, int count);
  size_t Planned() const { return stretches_.size(); }
  void SetEncoderThreads(int threads) { settings_.threads = threads; }

  // In the parent, at frame n of the file: whether the next stretch starts here.
  bool StartsAt(uint64_t n) const { return forked_ < stretches_.size() && stretches_[forked_].first == n; }
  // Forks it, its file made beside target; true in the child, which then runs inChild and
  // goes on from this slot. A failure ends the session and gives the capture up.
  bool ForkNext(Session& session, const std::string& target, const std::function<void()>& inChild);
  void Watch();  // signals passed on, reports read, ended children reaped
  // After the show: every child to its end, eachTurn run between waits (which also wait for
  // writeFd, unless -1, to take more); false with the first real cause in failure.
  bool WaitAll(std::string& failure, const std::function<int()>& writeFd, const std::function<void()>& eachTurn);
  // Frames from the first on without a gap, of frames the show made: after a Ctrl-C each
  // child stopped where it was.
  uint64_t UsableFrames(uint64_t frames) const;
  uint64_t FramesEncoded() const;
  std::vector<CapturePart> Parts(uint64_t frames) const;  // the files holding frames 0..frames-1
  void DiscardFiles();

  // In a forked child.
  bool InChild() const { return own_ != nullptr; }
  // Frame n of the file: keepSamples reads the card as the whole run does (or the show would
  // hear its music at other moments), the screen goes to the encoder.
  void ChildSlot(Session& session, uint64_t n, const std::function<void()>& keepSamples);
  [[noreturn]] void FinishChild();  // the stretch's file finished, then the child is

 private:
  void RunChild(Stretch& stretch, int reports);
  [[noreturn]] void EndChild(const std::string& failure);
  void Report(const std::string& line);
  void ReadReports(Stretch& s);
  bool Reap(Stretch& s, bool block);
  void Signal(int signal);
  void PassOnInterrupt();

  CaptureSettings settings_;
  PictureAspect aspect_;
  std::string ffmpeg_;               // the ffmpeg program's path
  std::vector<Stretch> stretches_;   // planned, in slot order; forked as the show reaches them
  size_t forked_ = 0;                // stretches forked so far
  bool forwardedInterrupt_ = false;  // Ctrl-C was passed on to the children
  size_t lastUseful_ = ~size_t{0};   // after Ctrl-C: the one stretch still worth finishing
  bool forwardedAbandon_ = false;    // the children were told to give up
  std::string cause_;                // the first failure that made the capture give up; empty: none
  // In a forked child:
  Stretch* own_ = nullptr;           // the stretch it encodes
  int reportFd_ = -1;                // its end of the report pipe
  std::unique_ptr<StretchEncoder> encoder_;
  std::chrono::steady_clock::time_point reported_{};
};
