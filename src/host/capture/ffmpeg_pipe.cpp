// The encoder child: spawned with an argument vector (no shell, so any file name is just a
// name); every wait on it is a poll over its pipes and the caller's wake descriptor with a
// deadline, so a stuck, silent or vanished ffmpeg can never hang tavo.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/capture/ffmpeg_pipe.h"
#include "host/files/message_text.h"

extern char** environ;

int ffmpegStallLimitMs = 10000;

namespace {
using Clock = std::chrono::steady_clock;

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void ReadErrors(FfmpegChild& c) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(c.errors, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) CloseFd(c.errors);
    if (n <= 0) return;
    c.errorTail.append(buffer, static_cast<size_t>(n));
    if (c.errorTail.size() > 16384) c.errorTail.erase(0, c.errorTail.size() - 8192);
    c.complained = true;  // said, not done: no progress
  }
}

void DrainWake(int fd) {
  char buffer[64];
  while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) {
  }
}

// The watched file grew after its input's end: ffmpeg is finishing the file (its finishBy
// bounds how long). While it has input, what it takes is the only progress.
void LookAtOutput(FfmpegChild& c) {
  struct stat st{};
  if (c.watchedFd < 0 || fstat(c.watchedFd, &st) != 0) return;
  if (st.st_size != c.lastSize && c.input < 0) c.lastProgress = Clock::now();
  c.lastSize = st.st_size;
}

// One wait of at most 100 ms on its pipes; false (failure set) when we must give up.
bool Wait(FfmpegChild& c, bool forInput) {
  pollfd fds[3];
  int n = 0;
  if (forInput) fds[n++] = {c.input, POLLOUT, 0};
  if (c.errors >= 0) fds[n++] = {c.errors, POLLIN, 0};
  if (c.wakeFd >= 0) fds[n++] = {c.wakeFd, POLLIN, 0};
  if (poll(fds, static_cast<nfds_t>(n), 100) < 0 && errno != EINTR) {
    c.failure = std::string("cannot wait for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  DrainWake(c.wakeFd);
  if (c.errors >= 0) ReadErrors(c);
  LookAtOutput(c);
  if (c.abandon && c.abandon()) {
    c.failure = "stopped";
    return false;
  }
  const int limit = c.hurry && c.hurry() ? std::min(ffmpegStallLimitMs, 1000) : ffmpegStallLimitMs;
  const auto now = Clock::now();
  if (c.deadline != Clock::time_point{}) {  // a bounded job: its time is all it gets
    if (now <= c.deadline) return true;
    c.failure = "did not finish in its time";
    return false;
  }
  if (c.finishBy != Clock::time_point{} && now > c.finishBy) {
    c.failure = "did not finish its file within " + std::to_string((finishLimitFactor * limit + 500) / 1000) + " s";
    return false;
  }
  if (Clock::now() - c.lastProgress > std::chrono::milliseconds(limit)) {
    c.failure = "made no progress for " + std::to_string((limit + 500) / 1000) + " s";
    return false;
  }
  return true;
}

int Reaped(FfmpegChild& c, int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  c.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}
}  // namespace

bool StartFfmpeg(FfmpegChild& c, const std::string& program, const std::vector<std::string>& args,
                 const std::vector<int>& inherited, bool withInput, int stdinFd, std::string& error) {
  int input[2] = {-1, -1}, errors[2];
  if ((withInput && pipe2(input, O_CLOEXEC) != 0) || pipe2(errors, O_CLOEXEC) != 0) {
    error = std::string("cannot create pipes for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  if (withInput) fcntl(input[1], F_SETPIPE_SZ, 1 << 20);  // a refusal only costs speed
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (withInput) posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  else if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  for (int fd : inherited) posix_spawn_file_actions_adddup2(&actions, fd, fd);  // clears close-on-exec
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group (or its worker's, to die with it): the terminal's Ctrl-C reaches
  // tavo alone, which ends the file.
  posix_spawnattr_setpgroup(&attributes, c.group);
  sigset_t defaults, none;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGXFSZ);  // ignored by tavo: past a size limit its write fails and it says so
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int status = posix_spawn(&c.pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  CloseFd(input[0]);
  close(errors[1]);
  if (status != 0) {
    c.pid = -1;
    CloseFd(input[1]);
    close(errors[0]);
    error = "cannot start " + Quoted(program) + ": " + std::strerror(status);
    return false;
  }
  c.input = input[1], c.errors = errors[0];
  if (c.input >= 0) fcntl(c.input, F_SETFL, O_NONBLOCK);
  fcntl(c.errors, F_SETFL, O_NONBLOCK);
  c.errorTail.clear(), c.failure.clear(), c.complained = false, c.signal = 0;
  c.lastProgress = Clock::now(), c.lastSize = -1, c.finishBy = {};
  return true;
}

bool WriteToFfmpeg(FfmpegChild& c, const uint8_t* data, size_t bytes) {
  while (bytes > 0) {
    if (!c.failure.empty()) return false;
    if (c.complained) {  // at level error any line means the file is going wrong
      c.failure = "reported an error";
      return false;
    }
    const ssize_t n = c.input >= 0 ? write(c.input, data, bytes) : -1;
    if (n > 0) {
      data += n, bytes -= static_cast<size_t>(n);
      c.lastProgress = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      c.failure = "stopped reading";  // EPIPE: it has gone
      return false;
    }
    if (!Wait(c, true)) return false;
  }
  return c.failure.empty();
}

int FinishFfmpeg(FfmpegChild& c) {
  CloseFd(c.input);
  c.lastProgress = Clock::now();
  c.finishBy = c.lastProgress + std::chrono::milliseconds(finishLimitFactor * ffmpegStallLimitMs);
  int status = 0;
  for (;;) {
    const pid_t done = c.pid >= 0 ? waitpid(c.pid, &status, WNOHANG) : -1;
    if (done == c.pid || (done < 0 && errno != EINTR)) break;
    if (!Wait(c, false)) {
      KillFfmpeg(c);
      CloseFd(c.errors);
      return -1;
    }
  }
  c.pid = -1;
  while (c.errors >= 0) {  // what it said last, up to the pipe's end
    ReadErrors(c);
    if (c.errors >= 0) {
      pollfd fd{c.errors, POLLIN, 0};
      if (poll(&fd, 1, 200) <= 0) break;
    }
  }
  CloseFd(c.errors);
  return Reaped(c, status);
}

void KillFfmpeg(FfmpegChild& c) {
  CloseFd(c.input);
  if (c.pid < 0) return;
  kill(-c.pid, SIGKILL);  // its process group: whatever it started goes with it
  kill(c.pid, SIGKILL);
  int status = 0;
  while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
  }
  c.pid = -1;
}

std::string FfmpegLastLines(const FfmpegChild& c, int lines) {
  std::vector<std::string> kept;
  size_t start = 0;
  while (start < c.errorTail.size()) {
    size_t end = c.errorTail.find('\n', start);
    if (end == std::string::npos) end = c.errorTail.size();
    std::string line = c.errorTail.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    for (char& ch : line) if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
    if (line.size() > 200) line = line.substr(0, 200) + "...";
    const bool repeat = line.find("Last message repeated") != std::string::npos || (!kept.empty() && kept.back() == line);
    if (!line.empty() && !repeat) kept.push_back(line);
    start = end + 1;
  }
  std::string tail;
  const size_t from = kept.size() > static_cast<size_t>(lines) ? kept.size() - lines : 0;
  for (size_t i = from; i < kept.size(); ++i) tail += (tail.empty() ? "" : " | ") + kept[i];
  return tail;
}

std::string FfmpegFailure(const FfmpegChild& c, int status) {
  const std::string exit = c.signal != 0 ? "ended by " + SignalText(c.signal) : "exit status " + std::to_string(status);
  std::string why = !c.failure.empty() ? c.failure + (status > 0 ? " (" + exit + ")" : "")
                    : status == 0    ? "reported an error"
                                     : "failed (" + exit + ")";
  const std::string last = FfmpegLastLines(c, 3);
  return last.empty() ? why : why + ": " + last;
}
