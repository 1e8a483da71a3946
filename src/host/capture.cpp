// The capture's conductor. tavo runs the show once on virtual time, keeping the card's samples;
// at the first frame slot of each stretch it forks a copy of itself that encodes that stretch
// (the show is deterministic, so the copy goes on exactly as the whole would). Once all are in,
// ffmpeg joins the stretches without re-encoding and adds the sound, encoded once whole; the
// file is read back and only then put under the target's name.
#include "host/capture.h"
#include "host/message_text.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/capture_file.h"
#include "host/capture_progress.h"
#include "host/capture_signals.h"
#include "host/capture_stretch.h"
#include "host/ffmpeg_pipe.h"
#include "host/headless.h"
#include "host/screenshots.h"
#include "host/show_link.h"
#include "platform/runtime.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr uint64_t toTheEnd = ~uint64_t{0};

PcTime FrameTime(uint64_t n, int fps) {
  return static_cast<PcTime>((static_cast<PcWide>(n) * pitInputHz + fps - 1) / static_cast<PcWide>(fps));
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// One stretch of frame slots, encoded by a forked child.
struct Stretch {
  uint64_t first = 0;        // its first frame slot
  uint64_t end = toTheEnd;   // one past its last; toTheEnd: on to the show's end
  CaptureFile file;          // what its ffmpeg writes, nameless
  pid_t pid = -1;            // the child while it runs; -1 before the fork and once reaped
  int reports = -1;          // the child's report pipe (non-blocking); -1 once closed
  std::string pending;       // report text short of a whole line
  uint64_t frames = 0;       // frames it has encoded so far
  bool good = false;         // it reported its stretch finished and whole
  std::string failure;       // what it reported going wrong; empty when nothing did
  Clock::time_point heard{};  // its last report
};

// Where the stretches begin: a forked child first runs the show without encoding up to its
// start, so later stretches are shorter by the rate at which the show runs ahead.
std::vector<uint64_t> StretchStarts(uint64_t expected, int count) {
  constexpr double lead = 0.04;  // a frame of show (~0.3 ms) over one encoded at the default size (~7 ms)
  std::vector<uint64_t> starts;
  const double firstLength = static_cast<double>(expected) * lead / (1 - std::pow(1 - lead, count));
  double at = 0, length = firstLength;
  for (int k = 0; k < count; ++k, at += length, length *= 1 - lead) {
    const auto start = static_cast<uint64_t>(at + 0.5);
    if (starts.empty() || start > starts.back()) starts.push_back(start);
  }
  return starts;
}

// The show on virtual time as the session's video sink: the samples of every slot kept, the
// stretches forked, and in a child the stretch's frames encoded.
class CaptureConductor : public VideoSink {
 public:
  CaptureConductor(const PortOptions& options, CaptureFormat format, std::string ffmpeg);
  void Started(Session&) override;
  bool WantsFrameSlots() const override { return true; }
  void FrameSlot(Session& session, uint64_t n) override;
  void Finished(Session& session) override;
  int Conclude(bool replaceExisting);  // after the show: wait, join, verify, commit; the status
  bool InChild() const { return own_ != nullptr; }

 private:
  void ParentSlot(Session& session, uint64_t n);
  void ChildSlot(Session& session, uint64_t n);
  bool Fork(Session& session, Stretch& stretch);  // true in the child
  void RunChild(Stretch& stretch, int reports);
  [[noreturn]] void EndChild(const std::string& failure);
  void Report(const std::string& line);
  void KeepSamplesUpTo(uint64_t frames);
  void ReadReports(Stretch& s);
  bool Reap(Stretch& s, bool block);
  void SignalChildren(int signal);
  void PassOnInterrupt();
  void Watch();
  bool WaitForStretches(std::string& failure);
  uint64_t UsableFrames() const;
  void StartSound();
  void FeedSound();
  void RestartSound(uint64_t frames);
  bool FinishSound(std::string& failure);
  bool Join(uint64_t frames, CaptureFile& output, std::string& failure);
  bool ReadBack(CaptureFile& output, uint64_t frames, std::string& failure);
  bool Commit(CaptureFile& output, bool replaceExisting, std::string& failure);
  void DrawProgress();
  int Fail(const std::string& why);

  const PortOptions& options_;
  CaptureSettings settings_;
  std::string ffmpeg_;             // the ffmpeg program's path
  std::string path_;               // the target's name (may move on to a free one)
  uint64_t expected_ = 0;          // frames the capture should hold, until the show has ended
  std::vector<Stretch> stretches_;  // planned, in slot order; forked as the show reaches them
  size_t forked_ = 0;              // stretches forked so far
  uint64_t frames_ = 0;            // frame slots of the show before it ended or was stopped
  // With --start-at the file begins at a later slot: slots below count from it, samples from
  // the first one of that slot.
  bool slotsBegun_ = false;        // firstSlot_ is known
  uint64_t firstSlot_ = 0;         // the machine's frame slot that is the file's first frame
  uint64_t sampleBase_ = 0;        // the card's sample that is the file's first sample
  bool showEnded_ = false;         // frames_ is final
  std::vector<uint8_t> samples_;   // the card's output from the first sample on
  // The sound, encoded whole as the show runs ahead: samples fed as they come, never waited on.
  FfmpegChild sound_;
  CaptureFile soundFile_;       // in memory: the encoded sound
  size_t soundSent_ = 0;        // samples in its pipe so far
  std::string soundFailure_;    // why it could not be started; empty when it was
  bool forwardedInterrupt_ = false;  // Ctrl-C was passed on to the children
  size_t lastUseful_ = ~size_t{0};   // after Ctrl-C: the one stretch still worth finishing
  bool forwardedAbandon_ = false;  // the children were told to give up
  ProgressBar progress_;
  Clock::time_point started_;
  // In a forked child:
  Stretch* own_ = nullptr;          // the stretch it encodes
  int reportFd_ = -1;               // its end of the report pipe
  std::unique_ptr<StretchEncoder> encoder_;
  Clock::time_point reported_{};
};

CaptureConductor::CaptureConductor(const PortOptions& options, CaptureFormat format, std::string ffmpeg)
    : options_(options), ffmpeg_(std::move(ffmpeg)), path_(options.capturePath) {
  settings_.format = format, settings_.quality = options.quality;
  settings_.width = options.captureWidth, settings_.height = options.captureHeight, settings_.fps = options.fps;
  const int32_t stop = options.stopAt;
  const int32_t ticks = (stop >= 0 && stop < showLengthTicks ? stop : showLengthTicks) - std::max(options.startAt, 0);
  expected_ = static_cast<uint64_t>(ticks) * static_cast<uint64_t>(options.fps) / 50 + 1;
  const int cores = UsableCores();
  const uint64_t most = options.captureJobs > 0 ? static_cast<uint64_t>(options.captureJobs)
                                                : std::min<uint64_t>(cores, expected_ / 250);
  const int count = static_cast<int>(std::clamp<uint64_t>(std::min(most, expected_), 1, 256));
  for (uint64_t start : StretchStarts(expected_, count)) {
    if (!stretches_.empty()) stretches_.back().end = start;
    stretches_.push_back({});
    stretches_.back().first = start;
  }
  settings_.threads = std::max(1, (cores + static_cast<int>(stretches_.size()) - 1) / static_cast<int>(stretches_.size()));
}

void CaptureConductor::Started(Session&) {
  progress_.Open();
  started_ = Clock::now();
  StartSound();
}

void CaptureConductor::FrameSlot(Session& session, uint64_t slot) {
  if (!slotsBegun_) {
    slotsBegun_ = true;
    firstSlot_ = slot;
    sampleBase_ = CaptureSamplesBefore(slot, settings_.fps);
  }
  const uint64_t n = slot - firstSlot_;
  if (own_) ChildSlot(session, n);
  else ParentSlot(session, n);
}

void CaptureConductor::KeepSamplesUpTo(uint64_t frames) {
  const uint64_t target = CaptureSamplesBefore(firstSlot_ + frames, settings_.fps) - sampleBase_;
  if (target <= samples_.size()) return;
  const size_t had = samples_.size();
  samples_.resize(static_cast<size_t>(target));
  SoundCardOutput(sampleBase_ + had, samples_.data() + had, static_cast<uint32_t>(target - had));
  if (!own_) FeedSound();
}

// Slot n: the samples before it are final; a stretch starting here is forked.
void CaptureConductor::ParentSlot(Session& session, uint64_t n) {
  if (CaptureInterrupts() > 0 || CaptureAbandoned()) session.RequestEnd();
  Watch();
  if (session.Ending()) return;
  KeepSamplesUpTo(n);
  frames_ = n + 1;
  if (forked_ < stretches_.size() && stretches_[forked_].first == n && Fork(session, stretches_[forked_])) {
    ChildSlot(session, n);  // the show goes on in the child from this very slot
    return;
  }
  DrawProgress();
}

// Passes signals on, reads reports and notices children that are gone.
void CaptureConductor::Watch() {
  if (CaptureAbandoned() && !forwardedAbandon_) SignalChildren(SIGTERM), forwardedAbandon_ = true;
  if (CaptureInterrupts() > 0 && !forwardedInterrupt_) PassOnInterrupt();
  for (size_t i = 0; i < forked_; ++i) {
    ReadReports(stretches_[i]);
    Reap(stretches_[i], false);
    if (!stretches_[i].failure.empty() && i <= lastUseful_ && !CaptureAbandoned()) RaiseCaptureAbandon();
  }
}

// The file will hold the stretches up to the first unfinished one: that one ends its part
// where it is, the later ones are of no use and give up at once.
void CaptureConductor::PassOnInterrupt() {
  forwardedInterrupt_ = true;
  for (size_t i = 0; i < forked_; ++i) ReadReports(stretches_[i]);
  lastUseful_ = 0;
  while (lastUseful_ + 1 < forked_ && stretches_[lastUseful_].good) ++lastUseful_;
  for (size_t i = lastUseful_; i < forked_; ++i)
    if (stretches_[i].pid > 0) kill(stretches_[i].pid, i == lastUseful_ ? SIGINT : SIGTERM);
}

void CaptureConductor::SignalChildren(int signal) {
  for (size_t i = 0; i < forked_; ++i)
    if (stretches_[i].pid > 0) kill(stretches_[i].pid, signal);
}

bool CaptureConductor::Fork(Session& session, Stretch& stretch) {
  std::string error;
  int reports[2];
  if (!OpenNamelessTemp(path_, stretch.file, error) || pipe2(reports, O_CLOEXEC) != 0) {
    stretch.failure = error.empty() ? std::string("cannot make a pipe: ") + std::strerror(errno) : error;
    ++forked_;
    RaiseCaptureAbandon();
    session.RequestEnd();
    return false;
  }
  std::fflush(stdout), std::fflush(stderr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(reports[0]);
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(1);  // tavo died meanwhile
    RunChild(stretch, reports[1]);
    return true;
  }
  close(reports[1]);
  ++forked_;
  stretch.heard = Clock::now();
  if (pid < 0) {
    close(reports[0]);
    stretch.failure = std::string("cannot start an encoding process: ") + std::strerror(errno);
    RaiseCaptureAbandon();
    session.RequestEnd();
    return false;
  }
  stretch.pid = pid;
  stretch.reports = reports[0];
  fcntl(stretch.reports, F_SETFL, O_NONBLOCK);
  return false;
}

void DiscardText(std::string_view) {}

// The child's start: its own process group (the terminal's Ctrl-C is tavo's to pass on), its
// own signal flags, no text, the other stretches' descriptors closed, its ffmpeg started.
void CaptureConductor::RunChild(Stretch& stretch, int reports) {
  setpgid(0, 0);
  InstallCaptureSignals();
  consoleSink = DiscardText;
  for (Stretch& other : stretches_) {
    if (&other == &stretch) continue;
    if (other.reports >= 0) close(other.reports), other.reports = -1;
    if (other.file.fd >= 0) close(other.file.fd), other.file.fd = -1;
  }
  for (int* fd : {&sound_.input, &sound_.errors, &soundFile_.fd})
    if (*fd >= 0) close(*fd), *fd = -1;
  sound_.pid = -1;  // the conductor's, not this process's
  own_ = &stretch;
  reportFd_ = reports;
  fcntl(reportFd_, F_SETFL, O_NONBLOCK);
  encoder_ = std::make_unique<StretchEncoder>(settings_, options_.aspect);
  std::string error;
  if (!encoder_->Start(ffmpeg_, stretch.file, error)) EndChild(error);
}

// Slot n in the child: the stretch's frames, then its end.
void CaptureConductor::ChildSlot(Session& session, uint64_t n) {
  if (CaptureAbandoned()) {
    encoder_->Abandon();
    EndChild("stopped");
  }
  if (CaptureInterrupts() > 0) session.RequestEnd();
  if (session.Ending()) return;
  // Reading the card moves its stream on: the child reads as the whole run does, or the show
  // would hear its music at other moments.
  KeepSamplesUpTo(n);
  if (n >= own_->end || !encoder_->Frame()) Finished(session);
  if (Clock::now() - reported_ > std::chrono::milliseconds(100)) {
    reported_ = Clock::now();
    Report("P " + std::to_string(encoder_->Written()));
  }
}

void CaptureConductor::Report(const std::string& line) {
  std::string text = line.substr(0, 900);
  for (char& c : text) if (c == '\n' || c == '\r') c = ' ';
  text += '\n';
  // Non-blocking: a progress line may be lost, the last one fits an empty pipe.
  [[maybe_unused]] const ssize_t n = write(reportFd_, text.data(), text.size());
}

void CaptureConductor::EndChild(const std::string& failure) {
  Report("F " + failure);
  _exit(1);
}

void CaptureConductor::Finished(Session& session) {
  if (own_) {  // the child's stretch is over: its file finished, then the child is
    const std::string failure = encoder_->Finish();
    if (!failure.empty()) EndChild(failure);
    Report("D " + std::to_string(encoder_->Written()));
    _exit(0);
  }
  showEnded_ = true;
  session.Time().AdvanceTo(FrameTime(firstSlot_ + frames_, settings_.fps));  // the last frame's samples
  KeepSamplesUpTo(frames_);
}

void CaptureConductor::ReadReports(Stretch& s) {
  char buffer[1024];
  for (ssize_t n; s.reports >= 0 && (n = read(s.reports, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
    }
    if (n < 0) n = 0;
    s.pending.append(buffer, static_cast<size_t>(n));
    if (n == 0) break;
  }
  for (size_t end; (end = s.pending.find('\n')) != std::string::npos; s.pending.erase(0, end + 1)) {
    const std::string line = s.pending.substr(0, end);
    s.heard = Clock::now();
    if (line.size() < 2) continue;
    if (line[0] == 'P') s.frames = std::strtoull(line.c_str() + 2, nullptr, 10);
    if (line[0] == 'D') s.frames = std::strtoull(line.c_str() + 2, nullptr, 10), s.good = true;
    if (line[0] == 'F' && s.failure.empty()) s.failure = line.substr(2);
  }
}

bool CaptureConductor::Reap(Stretch& s, bool block) {
  if (s.pid <= 0) return true;
  int status = 0;
  const pid_t done = waitpid(s.pid, &status, block ? 0 : WNOHANG);
  if (done != s.pid) return false;
  s.pid = -1;
  ReadReports(s);
  if (s.reports >= 0) close(s.reports), s.reports = -1;
  if (!s.good && s.failure.empty())
    s.failure = WIFSIGNALED(status) ? "its encoding process was ended by signal " + std::to_string(WTERMSIG(status))
                                    : "its encoding process ended without finishing its part";
  return true;
}

// After the show: every child to its end, the progress drawn, signals passed on; a child that
// says nothing for long is killed.
bool CaptureConductor::WaitForStretches(std::string& failure) {
  const auto silence = std::chrono::milliseconds(2 * ffmpegStallLimitMs + 5000);
  for (;;) {
    std::vector<pollfd> fds;
    Clock::time_point heard{};
    for (size_t i = 0; i < forked_; ++i) {
      if (stretches_[i].pid <= 0) continue;
      heard = std::max(heard, stretches_[i].heard);
      if (stretches_[i].reports >= 0) fds.push_back({stretches_[i].reports, POLLIN, 0});
    }
    if (heard == Clock::time_point{}) break;  // none running
    if (CaptureWakeFd() >= 0) fds.push_back({CaptureWakeFd(), POLLIN, 0});
    if (sound_.input >= 0 && soundSent_ < samples_.size()) fds.push_back({sound_.input, POLLOUT, 0});
    poll(fds.data(), fds.size(), 100);
    FeedSound();
    char drained[64];
    while (CaptureWakeFd() >= 0 && read(CaptureWakeFd(), drained, sizeof drained) > 0) {
    }
    Watch();
    if (Clock::now() - heard > silence) {
      SignalChildren(SIGKILL);
      for (size_t i = 0; i < forked_; ++i) Reap(stretches_[i], true);
      failure = "made no progress for " + std::to_string(silence.count() / 1000) + " s";
    }
    DrawProgress();
  }
  for (size_t i = 0; i < forked_ && i <= lastUseful_ && failure.empty(); ++i) failure = stretches_[i].failure;
  return failure.empty();
}

// Frames from the first on without a gap: after a Ctrl-C each child stopped where it was.
uint64_t CaptureConductor::UsableFrames() const {
  uint64_t total = 0;
  for (size_t i = 0; i < forked_; ++i) {
    const Stretch& s = stretches_[i];
    if (!s.good || i > lastUseful_ || s.first != total || s.first >= frames_) break;
    const uint64_t wanted = std::min(s.end, frames_) - s.first;
    const uint64_t have = std::min(s.frames, wanted);
    total += have;
    if (have < wanted) break;
  }
  return total;
}

void CaptureConductor::DrawProgress() {
  uint64_t done = 0;
  for (size_t i = 0; i < forked_; ++i) done += stretches_[i].frames;
  const double total = static_cast<double>(showEnded_ ? frames_ : std::max(expected_, frames_));
  const double wall = std::chrono::duration<double>(Clock::now() - started_).count();
  ProgressFigures f;
  f.fraction = total > 0 ? static_cast<double>(done) / total : 1;
  f.shown = static_cast<double>(done) / settings_.fps;
  f.total = total / settings_.fps;
  f.speed = wall > 0 ? f.shown / wall : 0;
  progress_.Draw(f);
}

bool WriteAll(int fd, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    const ssize_t n = write(fd, p, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, bytes -= static_cast<size_t>(n);
  }
  return true;
}

// Runs one ffmpeg to its end under the watchdog; empty when it ended well, else why not.
std::string RunFfmpeg(const std::string& program, const std::vector<std::string>& args, const std::vector<int>& inherited,
                      int stdinFd, int watched) {
  FfmpegChild child;
  child.wakeFd = CaptureWakeFd();
  child.watchedFd = watched;
  child.abandon = [] { return CaptureAbandoned(); };
  std::string error;
  if (!StartFfmpeg(child, program, args, inherited, false, stdinFd, error)) return error;
  const int status = FinishFfmpeg(child);
  return status == 0 && !child.complained ? std::string() : "ffmpeg " + FfmpegFailure(child, status);
}

std::string Seconds(uint64_t frames, int fps) {  // exact to the microsecond, as concat reads it
  const uint64_t us = (frames * 1000000 + static_cast<uint64_t>(fps) / 2) / static_cast<uint64_t>(fps);
  char text[48];
  std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(us / 1000000),
                static_cast<unsigned long long>(us % 1000000));
  return text;
}

void CaptureConductor::StartSound() {
  if (!OpenMemoryTemp("tavo-sound", soundFile_, soundFailure_)) return;
  sound_.wakeFd = CaptureWakeFd();
  sound_.watchedFd = soundFile_.fd;
  sound_.abandon = [] { return CaptureAbandoned(); };
  const auto args = SoundArguments(settings_, "pipe:0", DescriptorPath(soundFile_));
  StartFfmpeg(sound_, ffmpeg_, args, {soundFile_.fd}, true, -1, soundFailure_);
}

// After Ctrl-C the file is often much shorter than the show: its sound alone is encoded
// afresh rather than waiting for the whole show's.
void CaptureConductor::RestartSound(uint64_t frames) {
  KillFfmpeg(sound_);
  DiscardTemp(soundFile_);
  const uint64_t kept = CaptureSamplesBefore(firstSlot_ + frames, settings_.fps) - sampleBase_;
  samples_.resize(static_cast<size_t>(std::min<uint64_t>(samples_.size(), kept)));
  soundSent_ = 0;
  soundFailure_.clear();
  StartSound();
}

// What the pipe takes now; the rest waits for the next slot (or the end).
void CaptureConductor::FeedSound() {
  while (sound_.input >= 0 && soundSent_ < samples_.size()) {
    const ssize_t n = write(sound_.input, samples_.data() + soundSent_, samples_.size() - soundSent_);
    if (n <= 0) break;  // full (or gone: the end will tell)
    soundSent_ += static_cast<size_t>(n);
  }
}

bool CaptureConductor::FinishSound(std::string& failure) {
  if (!soundFailure_.empty() || sound_.pid < 0) {
    failure = soundFailure_.empty() ? "the sound was not encoded" : soundFailure_;
    return false;
  }
  const bool fed = WriteToFfmpeg(sound_, samples_.data() + soundSent_, samples_.size() - soundSent_);
  soundSent_ = samples_.size();
  const std::string reason = sound_.failure;
  const int status = FinishFfmpeg(sound_);  // its last words, also when it stopped reading
  if (!fed) sound_.failure = reason;
  if (!fed || status != 0 || sound_.complained) failure = "ffmpeg " + FfmpegFailure(sound_, status) + " (the sound)";
  return failure.empty();
}

// The stretches in order (the last cut to what is used) and the sound, both copied as they are.
bool CaptureConductor::Join(uint64_t frames, CaptureFile& output, std::string& failure) {
  if (!OpenTargetTemp(path_, output, failure)) return false;
  std::string list = "ffconcat version 1.0\n";
  std::vector<int> inherited = {soundFile_.fd, output.fd};
  uint64_t left = frames;
  for (size_t i = 0; i < forked_ && left > 0; ++i) {
    const uint64_t used = std::min(left, stretches_[i].frames);
    list += "file 'file:" + DescriptorPath(stretches_[i].file) + "'\nduration " + Seconds(used, settings_.fps) + "\n";
    inherited.push_back(stretches_[i].file.fd);
    left -= used;
  }
  int listPipe[2];
  if (pipe2(listPipe, O_CLOEXEC) != 0) return failure = std::string("cannot make a pipe: ") + std::strerror(errno), false;
  const bool listed = WriteAll(listPipe[1], list.data(), list.size());  // a few lines: the pipe holds them
  close(listPipe[1]);
  // The sound holds every frame's samples; only a stopped capture's is cut to the picture.
  const std::string cut = frames < frames_ ? Seconds(frames, settings_.fps) : std::string();
  const auto args = JoinArguments(settings_, frames, cut, DescriptorPath(soundFile_), DescriptorPath(output));
  failure = listed ? RunFfmpeg(ffmpeg_, args, inherited, listPipe[0], output.fd) : "cannot list the parts for ffmpeg";
  close(listPipe[0]);
  return failure.empty();
}

// ffmpeg reads the whole file back: every frame there, the sound as long as the picture.
bool CaptureConductor::ReadBack(CaptureFile& output, uint64_t frames, std::string& failure) {
  CaptureFile counts;
  if (!OpenMemoryTemp("tavo-read-back", counts, failure)) return false;
  failure = RunFfmpeg(ffmpeg_, ReadBackArguments(DescriptorPath(output), DescriptorPath(counts)),
                      {output.fd, counts.fd}, -1, counts.fd);
  std::string text(static_cast<size_t>(std::max(0LL, TempSize(counts))), '\0');
  if (failure.empty() && pread(counts.fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    failure = "cannot read ffmpeg's counts";
  DiscardTemp(counts);
  if (!failure.empty()) return failure = "the file does not read back: " + failure, false;
  auto last = [&text](const char* key) {
    const size_t at = text.rfind(std::string("\n") + key);
    return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + 1 + std::strlen(key), nullptr);
  };
  const double count = last("frame="), seconds = last("out_time_us=") / 1e6;
  const double expected = static_cast<double>(frames) / settings_.fps;
  // The end time is the last packet's start, give or take a frame or an audio packet.
  const double slack = 0.1 + 3.0 / settings_.fps;
  if (count != static_cast<double>(frames) || seconds < expected - slack || seconds > expected + slack) {
    char why[160];
    std::snprintf(why, sizeof why, "the file reads back as %.0f frames and %.2f s, not %llu frames and %.2f s", count,
                  seconds, static_cast<unsigned long long>(frames), expected);
    return failure = why, false;
  }
  return true;
}

bool CaptureConductor::Commit(CaptureFile& output, bool replaceExisting, std::string& failure) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int error = 0;
    if (CommitTemp(output, path_, !replaceExisting, error)) return true;
    if (replaceExisting || error != EEXIST) {
      failure = "cannot put the capture at '" + path_ + "': " + std::strerror(error);
      return false;
    }
    path_ = FreeCaptureName(path_);  // an unnamed file appeared meanwhile: it is kept
  }
  return failure = "no free name for the capture", false;
}

int CaptureConductor::Fail(const std::string& why) {
  std::fprintf(stderr, "tavo: %s; no capture written\n", why.c_str());
  return 1;
}

int CaptureConductor::Conclude(bool replaceExisting) {
  std::string failure;
  WaitForStretches(failure);
  struct Cleanup {
    CaptureConductor* c;
    ~Cleanup() { for (Stretch& s : c->stretches_) DiscardTemp(s.file); }
  } cleanup{this};
  const bool interrupted = CaptureInterrupts() == 1 && !CaptureAbandoned();
  const uint64_t frames = interrupted ? UsableFrames() : frames_;
  CaptureFile output;
  if (failure.empty() && !CaptureAbandoned() && !interrupted && UsableFrames() != frames_)
    failure = "the parts hold " + std::to_string(UsableFrames()) + " of " + std::to_string(frames_) + " frames";
  if (interrupted && frames < frames_) RestartSound(frames);
  const auto finishing = [this](const char* what) { return progress_.Finishing(what), true; };
  if (failure.empty() && !CaptureAbandoned() && frames > 0 && finishing("the sound") && FinishSound(failure) &&
      finishing("joining the parts") && Join(frames, output, failure) && finishing("reading the file back") &&
      ReadBack(output, frames, failure))
    Commit(output, replaceExisting, failure);
  KillFfmpeg(sound_);
  DiscardTemp(soundFile_);
  DiscardTemp(output);
  progress_.Close();
  if (const int signal = CaptureEndingSignal()) {
    std::fprintf(stderr, "tavo: capture ended by %s; no capture written\n", strsignal(signal));
    return 128 + signal;
  }
  if (CaptureAbandoned() && CaptureInterrupts() >= 2) {
    std::fprintf(stderr, "tavo: capture given up at a second Ctrl-C; no capture written\n");
    return 130;
  }
  if (!failure.empty()) return Fail(failure);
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
