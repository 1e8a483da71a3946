// The capture's conductor: the show once on virtual time as the session's video sink, its
// parts sequenced. The stretch workers fork a copy of tavo at the first slot of each stretch
// that encodes it; the sound encoder takes every slot's samples; once all are in, the
// finisher joins, reads back and commits. Knows how the parts follow each other, not how each
// does its job.
#include "host/capture.h"

#include <sched.h>
#include <unistd.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/capture_finish.h"
#include "host/capture_progress.h"
#include "host/capture_signals.h"
#include "host/capture_sound.h"
#include "host/capture_workers.h"
#include "host/file_paths.h"
#include "host/headless.h"
#include "host/message_text.h"
#include "host/screenshots.h"
#include "host/show_link.h"

namespace {
using Clock = std::chrono::steady_clock;

PcTime FrameTime(uint64_t n, int fps) {
  return static_cast<PcTime>((static_cast<PcWide>(n) * pitInputHz + fps - 1) / static_cast<PcWide>(fps));
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

CaptureSettings SettingsOf(const PortOptions& options, CaptureFormat format) {
  CaptureSettings s;
  s.format = format, s.quality = options.quality;
  s.width = options.captureWidth, s.height = options.captureHeight, s.fps = options.fps;
  return s;
}

class CaptureConductor : public VideoSink {
 public:
  CaptureConductor(const PortOptions& options, CaptureFormat format, const std::string& ffmpeg);
  void Started(Session&) override;
  bool WantsFrameSlots() const override { return true; }
  void FrameSlot(Session& session, uint64_t n) override;
  void Finished(Session& session) override;
  int Conclude(bool replaceExisting);  // after the show: wait, join, verify, commit; the status
  bool InChild() const { return workers_.InChild(); }

 private:
  void DrawProgress();
  int Report(bool interrupted, uint64_t frames, const std::string& failure) const;

  CaptureSettings settings_;
  std::string ffmpeg_;        // the ffmpeg program's path
  std::string path_;          // the target's name (may move on to a free one)
  uint64_t expected_ = 0;     // frames the capture should hold, until the show has ended
  uint64_t frames_ = 0;       // frame slots of the show before it ended or was stopped
  // With --start-at the file begins at a later slot: slots below count from it.
  bool slotsBegun_ = false;   // firstSlot_ is known
  uint64_t firstSlot_ = 0;    // the machine's frame slot that is the file's first frame
  bool showEnded_ = false;    // frames_ is final
  StretchWorkers workers_;
  CaptureSound sound_;
  ProgressBar progress_;
  Clock::time_point started_;
};

CaptureConductor::CaptureConductor(const PortOptions& options, CaptureFormat format, const std::string& ffmpeg)
    : settings_(SettingsOf(options, format)), ffmpeg_(ffmpeg), path_(options.capturePath),
      workers_(settings_, options.aspect, ffmpeg) {
  const int32_t stop = options.stopAt;
  const int32_t ticks = (stop >= 0 && stop < showLengthTicks ? stop : showLengthTicks) - std::max(options.startAt, 0);
  expected_ = static_cast<uint64_t>(ticks) * static_cast<uint64_t>(options.fps) / 50 + 1;
  const int cores = UsableCores();
  const uint64_t most = options.captureJobs > 0 ? static_cast<uint64_t>(options.captureJobs)
                                                : std::min<uint64_t>(cores, expected_ / 250);
  workers_.Plan(expected_, static_cast<int>(std::clamp<uint64_t>(std::min(most, expected_), 1, 256)));
  const int planned = static_cast<int>(workers_.Planned());
  settings_.threads = std::max(1, (cores + planned - 1) / planned);
  workers_.SetEncoderThreads(settings_.threads);
}

void CaptureConductor::Started(Session&) {
  progress_.Open();
  started_ = Clock::now();
  sound_.Begin(settings_, ffmpeg_);
}

// Slot n: the samples before it are final; a stretch starting here is forked.
void CaptureConductor::FrameSlot(Session& session, uint64_t slot) {
  if (!slotsBegun_) {
    slotsBegun_ = true;
    firstSlot_ = slot;
    sound_.FirstSlot(slot);
  }
  const uint64_t n = slot - firstSlot_;
  const auto keepSamples = [this, n] { sound_.KeepUpTo(n, false); };
  if (workers_.InChild()) return workers_.ChildSlot(session, n, keepSamples);
  if (CaptureInterrupts() > 0 || CaptureAbandoned()) session.RequestEnd();
  workers_.Watch();
  if (session.Ending()) return;
  sound_.KeepUpTo(n, true);
  frames_ = n + 1;
  if (workers_.StartsAt(n) && workers_.ForkNext(session, path_, [this] { sound_.ForgetInChild(); })) {
    workers_.ChildSlot(session, n, keepSamples);  // the show goes on in the child from this very slot
    return;
  }
  DrawProgress();
}

void CaptureConductor::Finished(Session& session) {
  if (workers_.InChild()) workers_.FinishChild();
  showEnded_ = true;
  session.Time().AdvanceTo(FrameTime(firstSlot_ + frames_, settings_.fps));  // the last frame's samples
  sound_.KeepUpTo(frames_, true);
}

void CaptureConductor::DrawProgress() {
  const double done = static_cast<double>(workers_.FramesEncoded());
  const double total = static_cast<double>(showEnded_ ? frames_ : std::max(expected_, frames_));
  const double wall = std::chrono::duration<double>(Clock::now() - started_).count();
  ProgressFigures f;
  f.fraction = total > 0 ? done / total : 1;
  f.shown = done / settings_.fps;
  f.total = total / settings_.fps;
  f.speed = wall > 0 ? f.shown / wall : 0;
  progress_.Draw(f);
}

int CaptureConductor::Conclude(bool replaceExisting) {
  std::string failure;
  workers_.WaitAll(failure, [this] { return sound_.PendingInput(); }, [this] { sound_.Feed(), DrawProgress(); });
  DrawProgress();  // the last counts, which "finishing" then shows: a late draw may have been skipped
  const bool interrupted = CaptureInterrupts() == 1 && !CaptureAbandoned();
  const uint64_t usable = workers_.UsableFrames(frames_);
  const uint64_t frames = interrupted ? usable : frames_;
  if (failure.empty() && !CaptureAbandoned() && !interrupted && usable != frames_)
    failure = "the parts hold " + std::to_string(usable) + " of " + std::to_string(frames_) + " frames";
  if (interrupted && frames < frames_) sound_.Restart(frames);
  CaptureFinisher finisher(settings_, ffmpeg_);
  CaptureFile output;
  const auto finishing = [this](const char* what) { return progress_.Finishing(what), true; };
  if (failure.empty() && !CaptureAbandoned() && frames > 0 && finishing("the sound") && sound_.Finish(failure) &&
      finishing("joining the parts") &&
      finisher.Join(workers_.Parts(frames), sound_.File(), frames, frames < frames_, path_, output, failure) &&
      finishing("reading the file back") && finisher.ReadBack(output, frames, failure))
    finisher.Commit(output, path_, replaceExisting, failure);
  sound_.Discard();
  DiscardTemp(output);
  workers_.DiscardFiles();
  progress_.Close();
  return Report(interrupted, frames, failure);
}

// How it ended, in one line, and the status.
int CaptureConductor::Report(bool interrupted, uint64_t frames, const std::string& failure) const {
  if (const int signal = CaptureEndingSignal()) {
    std::fprintf(stderr, "tavo: capture ended by %s; no capture written\n", SignalText(signal).c_str());
    return 128 + signal;
  }
  if (CaptureAbandoned() && CaptureInterrupts() >= 2) {
    std::fprintf(stderr, "tavo: capture given up at a second Ctrl-C; no capture written\n");
    return 130;
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "tavo: %s; no capture written\n", failure.c_str());
    return 1;
  }
  const double seconds = static_cast<double>(frames) / settings_.fps;
  const auto count = static_cast<unsigned long long>(frames);
  if (interrupted || CaptureInterrupts() > 0) {  // one that came while finishing: the file is whole
    if (frames == 0) std::fprintf(stderr, "tavo: capture stopped by Ctrl-C before its first frame; no capture written\n");
    else std::fprintf(stderr, "tavo: capture stopped by Ctrl-C; %s holds the first %.1f s (%llu frames)\n",
                      Quoted(path_).c_str(), seconds, count);
    return 130;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - started_).count();
  std::fprintf(stderr, "tavo: captured %llu frames (%s) to %s in %.1f s, %.1fx real time\n", count,
               MinutesSeconds(seconds).c_str(), Quoted(path_).c_str(), wall, wall > 0 ? seconds / wall : 0.0);
  return 0;
}

// Screenshots are the conducting tavo's alone: a forked child would write them again.
class ParentOnly : public VideoSink {
 public:
  ParentOnly(VideoSink& inner, const CaptureConductor& conductor) : inner_(inner), conductor_(conductor) {}
  void Started(Session& s) override { inner_.Started(s); }
  void AfterTick(Session& s) override { if (!conductor_.InChild()) inner_.AfterTick(s); }
  bool WantsFrameSlots() const override { return inner_.WantsFrameSlots(); }
  void FrameSlot(Session& s, uint64_t n) override { if (!conductor_.InChild()) inner_.FrameSlot(s, n); }
  void Finished(Session& s) override { if (!conductor_.InChild()) inner_.Finished(s); }
  bool Failed() const override { return inner_.Failed(); }

 private:
  VideoSink& inner_;
  const CaptureConductor& conductor_;
};
}  // namespace

int RunCapture(PortOptions& options, bool replaceExisting) {
  CaptureFormat format{};
  if (!CaptureFormatOf(options.capturePath, format)) {
    std::fprintf(stderr, "tavo: the capture file %s must end in .mp4, .mkv or .webm\n", Quoted(options.capturePath).c_str());
    return 2;
  }
  const std::string ffmpegPath = FindOnPath("ffmpeg");
  if (ffmpegPath.empty()) {
    std::fprintf(stderr, "tavo: capturing needs the ffmpeg program, which is not on the PATH; "
                         "install it (Debian or Ubuntu: sudo apt-get install ffmpeg)\n");
    return 1;
  }
  // ffmpeg opens every file it is handed as /proc/self/fd/N: without that nothing could be
  // written, which is better known before the show runs.
  CaptureFile probe;
  std::string why;
  const bool procSeen = OpenMemoryTemp("tavo-probe", probe, why) && access(DescriptorPath(probe).c_str(), F_OK) == 0;
  DiscardTemp(probe);
  if (!procSeen) {
    std::fprintf(stderr, "tavo: capturing needs /proc (ffmpeg is handed its files as /proc/self/fd/N), "
                         "which %s\n", why.empty() ? "is not mounted here" : ("cannot be used: " + why).c_str());
    return 1;
  }
  RemoveStaleTemps(options.capturePath);
  InstallCaptureSignals();
  CaptureConductor conductor(options, format, ffmpegPath);
  VirtualTime time(options.fps);
  ScreenshotSink screenshots(options);
  ParentOnly parentScreenshots(screenshots, conductor);
  int showStatus = 0;
  {
    Session session(options, {time, {&parentScreenshots, &conductor}, nullptr, false});
    showStatus = session.Run();
  }
  const int status = conductor.Conclude(replaceExisting);
  RestoreCaptureSignals();
  return status == 0 ? showStatus : status;
}
