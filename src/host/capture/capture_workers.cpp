// The stretch workers: a child forked at the first slot of each stretch goes on with the show
// from there (it is deterministic, so the copy runs exactly as the whole would) and encodes
// its stretch; it tells its parent over a pipe how far it got ("P n"), that it is done
// ("D n") or why it failed ("F why").
#include "host/capture/capture_workers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/capture/capture_signals.h"
#include "host/capture/capture_stretch.h"
#include "host/capture/ffmpeg_pipe.h"
#include "host/files/message_text.h"
#include "platform/runtime.h"

namespace {
using Clock = std::chrono::steady_clock;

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

void DiscardText(std::string_view) {}
}  // namespace

StretchWorkers::StretchWorkers(const CaptureSettings& settings, PictureAspect aspect, std::string ffmpeg)
    : settings_(settings), aspect_(aspect), ffmpeg_(std::move(ffmpeg)) {}

StretchWorkers::~StretchWorkers() = default;

void StretchWorkers::Plan(uint64_t expected, int count) {
  for (uint64_t start : StretchStarts(expected, count)) {
    if (!stretches_.empty()) stretches_.back().end = start;
    stretches_.push_back({});
    stretches_.back().first = start;
  }
}

bool StretchWorkers::ForkNext(Session& session, const std::string& target, const std::function<void()>& inChild) {
  Stretch& stretch = stretches_[forked_];
  std::string error;
  int reports[2];
  if (!OpenNamelessTemp(target, stretch.file, error) || pipe2(reports, O_CLOEXEC) != 0) {
    stretch.failure = error.empty() ? std::string("cannot make a pipe: ") + std::strerror(errno) : error;
    ++forked_;
    if (cause_.empty() && !CaptureAbandoned()) cause_ = stretch.failure;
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
    inChild();
    RunChild(stretch, reports[1]);
    return true;
  }
  close(reports[1]);
  ++forked_;
  stretch.heard = Clock::now();
  if (pid < 0) {
    close(reports[0]);
    stretch.failure = std::string("cannot start an encoding process: ") + std::strerror(errno);
    if (cause_.empty() && !CaptureAbandoned()) cause_ = stretch.failure;
    RaiseCaptureAbandon();
    session.RequestEnd();
    return false;
  }
  setpgid(pid, pid);  // as the child does: its group exists before anyone signals it
  stretch.pid = pid;
  stretch.reports = reports[0];
  fcntl(stretch.reports, F_SETFL, O_NONBLOCK);
  return false;
}

// The child's start: its own process group (the terminal's Ctrl-C is tavo's to pass on), its
// own signal flags, no text, the other stretches' descriptors closed, its ffmpeg started.
void StretchWorkers::RunChild(Stretch& stretch, int reports) {
  setpgid(0, 0);
  InstallCaptureSignals();
  consoleSink = DiscardText;
  for (Stretch& other : stretches_) {
    if (&other == &stretch) continue;
    if (other.reports >= 0) close(other.reports), other.reports = -1;
    if (other.file.fd >= 0) close(other.file.fd), other.file.fd = -1;
  }
  own_ = &stretch;
  reportFd_ = reports;
  fcntl(reportFd_, F_SETFL, O_NONBLOCK);
  std::string error;
#if __cpp_exceptions
  try {  // memory running out in a worker is its failure, said by the conductor
    encoder_ = std::make_unique<StretchEncoder>(settings_, aspect_);
  } catch (const std::bad_alloc&) {
    EndChild("out of memory");
  }
#else
  encoder_ = std::make_unique<StretchEncoder>(settings_, aspect_);
#endif
  if (!encoder_->Start(ffmpeg_, stretch.file, error)) EndChild(error);
}

void StretchWorkers::ChildSlot(Session& session, uint64_t n, const std::function<void()>& keepSamples) {
  if (CaptureAbandoned()) {
    encoder_->Abandon();
    EndChild("stopped");
  }
  if (CaptureInterrupts() > 0) session.RequestEnd();
  if (session.Ending()) return;
  keepSamples();
  bool framed = false;
#if __cpp_exceptions
  try {
    framed = n < own_->end && encoder_->Frame();
  } catch (const std::bad_alloc&) {
    encoder_->Abandon();
    EndChild("out of memory");
  }
#else
  framed = n < own_->end && encoder_->Frame();
#endif
  if (!framed) FinishChild();
  if (Clock::now() - reported_ > std::chrono::milliseconds(100)) {
    reported_ = Clock::now();
    Report("P " + std::to_string(encoder_->Written()));
  }
}

void StretchWorkers::FinishChild() {
  const std::string failure = encoder_->Finish();
  if (!failure.empty()) EndChild(failure);
  Report("D " + std::to_string(encoder_->Written()));
  _exit(0);
}

void StretchWorkers::Report(const std::string& line) {
  std::string text = line.substr(0, 900);
  for (char& c : text) if (c == '\n' || c == '\r') c = ' ';
  text += '\n';
  // Non-blocking: a progress line may be lost, the last one fits an empty pipe.
  [[maybe_unused]] const ssize_t n = write(reportFd_, text.data(), text.size());
}

void StretchWorkers::EndChild(const std::string& failure) {
  Report("F " + failure);
  _exit(1);
}

// Passes signals on, reads reports and notices children that are gone.
void StretchWorkers::Watch() {
  if (CaptureAbandoned() && !forwardedAbandon_) Signal(SIGTERM), forwardedAbandon_ = true;
  if (CaptureInterrupts() > 0 && !forwardedInterrupt_) PassOnInterrupt();
  for (size_t i = 0; i < forked_; ++i) {
    ReadReports(stretches_[i]);
    Reap(stretches_[i], false);
    // The failure that stops the others is the cause; theirs are the stop we asked for.
    if (!stretches_[i].failure.empty() && i <= lastUseful_ && !CaptureAbandoned()) {
      if (cause_.empty()) cause_ = stretches_[i].failure;
      RaiseCaptureAbandon();
    }
  }
}

// The file will hold the stretches up to the first unfinished one: that one ends its part
// where it is, the later ones are of no use and give up at once.
void StretchWorkers::PassOnInterrupt() {
  forwardedInterrupt_ = true;
  for (size_t i = 0; i < forked_; ++i) ReadReports(stretches_[i]);
  lastUseful_ = 0;
  while (lastUseful_ + 1 < forked_ && stretches_[lastUseful_].good) ++lastUseful_;
  for (size_t i = lastUseful_; i < forked_; ++i)
    if (stretches_[i].pid > 0) kill(stretches_[i].pid, i == lastUseful_ ? SIGINT : SIGTERM);
}

// SIGKILL goes to the worker's whole group: its ffmpeg dies with it.
void StretchWorkers::Signal(int signal) {
  for (size_t i = 0; i < forked_; ++i)
    if (stretches_[i].pid > 0) kill(signal == SIGKILL ? -stretches_[i].pid : stretches_[i].pid, signal);
}

void StretchWorkers::ReadReports(Stretch& s) {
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

// An ended worker is looked at before it is reaped: while it is a zombie its group's number
// is still its own, so what of the group outlived it (its ffmpeg) is killed, never another's.
bool StretchWorkers::Reap(Stretch& s, bool block) {
  if (s.pid <= 0) return true;
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(s.pid), &ended, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) != 0)
    if (errno != EINTR) return false;
  if (ended.si_pid != s.pid) return false;
  kill(-s.pid, SIGKILL);
  int status = 0;
  while (waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
  }
  s.pid = -1;
  ReadReports(s);
  if (s.reports >= 0) close(s.reports), s.reports = -1;
  if (!s.good && s.failure.empty())
    s.failure = WIFSIGNALED(status) ? "its encoding process was ended by " + SignalText(WTERMSIG(status))
                                    : "its encoding process ended without finishing its part";
  return true;
}

// A child that says nothing for long is killed.
bool StretchWorkers::WaitAll(std::string& failure, const std::function<int()>& writeFd,
                             const std::function<void()>& eachTurn) {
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
    if (const int fd = writeFd(); fd >= 0) fds.push_back({fd, POLLOUT, 0});
    poll(fds.data(), fds.size(), 100);
    eachTurn();
    char drained[64];
    while (CaptureWakeFd() >= 0 && read(CaptureWakeFd(), drained, sizeof drained) > 0) {
    }
    Watch();
    if (Clock::now() - heard > silence) {
      Signal(SIGKILL);
      for (size_t i = 0; i < forked_; ++i) Reap(stretches_[i], true);
      failure = "made no progress for " + std::to_string(silence.count() / 1000) + " s";
    }
  }
  if (failure.empty()) failure = cause_;
  for (size_t i = 0; i < forked_ && i <= lastUseful_ && failure.empty(); ++i) failure = stretches_[i].failure;
  return failure.empty();
}

uint64_t StretchWorkers::UsableFrames(uint64_t frames) const {
  uint64_t total = 0;
  for (size_t i = 0; i < forked_; ++i) {
    const Stretch& s = stretches_[i];
    if (!s.good || i > lastUseful_ || s.first != total || s.first >= frames) break;
    const uint64_t wanted = std::min(s.end, frames) - s.first;
    const uint64_t have = std::min(s.frames, wanted);
    total += have;
    if (have < wanted) break;
  }
  return total;
}

uint64_t StretchWorkers::FramesEncoded() const {
  uint64_t done = 0;
  for (size_t i = 0; i < forked_; ++i) done += stretches_[i].frames;
  return done;
}

std::vector<CapturePart> StretchWorkers::Parts(uint64_t frames) const {
  std::vector<CapturePart> parts;
  uint64_t left = frames;
  for (size_t i = 0; i < forked_ && left > 0; ++i) {
    const uint64_t used = std::min(left, stretches_[i].frames);
    parts.push_back({&stretches_[i].file, used});
    left -= used;
  }
  return parts;
}

void StretchWorkers::DiscardFiles() {
  for (Stretch& s : stretches_) DiscardTemp(s.file);
}
