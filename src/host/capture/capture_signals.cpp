// Capture signal flags and their wake pipe. Handlers touch nothing but these and write(2).
#include "host/capture/capture_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {
// Handlers record what arrived in atomics and put a byte in a non-blocking pipe, so a poll on
// CaptureWakeFd wakes and its caller can read the flags. RestoreCaptureSignals puts the old
// actions back before it closes the pipe.
constexpr int caught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
struct sigaction kept[sizeof caught / sizeof caught[0]];
std::atomic<bool> installed{false};
std::atomic<int> interrupts{0};
std::atomic<int> endingSignal{0};
std::atomic<bool> abandoned{false};
int wake[2] = {-1, -1};

void Wake() {
  const char byte = 1;
  // A full pipe fails the write instead of blocking the handler; the bytes already in it keep the
  // descriptor readable.
  if (wake[1] >= 0) [[maybe_unused]] ssize_t n = write(wake[1], &byte, 1);
}

void OnSignal(int signal) {
  if (signal == SIGINT) {
    // fetch_add returns the count before the addition: the first SIGINT sees 0 and only counts,
    // the second sees 1 and abandons.
    if (interrupts.fetch_add(1) >= 1) abandoned.store(true);
  } else {
    int none = 0;
    endingSignal.compare_exchange_strong(none, signal);
    abandoned.store(true);
  }
  Wake();
}
}  // namespace

void InstallCaptureSignals() {
  for (int& fd : wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
  interrupts.store(0), endingSignal.store(0), abandoned.store(false);
  struct sigaction on {};
  on.sa_handler = OnSignal;
  sigemptyset(&on.sa_mask);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // A forked child inherits installed as true, so kept is left alone; saving again would store
  // OnSignal as the action to restore.
  for (size_t i = 0; i < sizeof caught / sizeof caught[0]; ++i)
    sigaction(caught[i], caught[i] == SIGPIPE ? &ignore : &on, installed ? nullptr : &kept[i]);
  installed = true;
}

void RestoreCaptureSignals() {
  if (!installed) return;
  for (size_t i = 0; i < sizeof caught / sizeof caught[0]; ++i) sigaction(caught[i], &kept[i], nullptr);
  installed = false;
  for (int& fd : wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int CaptureInterrupts() { return interrupts.load(); }
int CaptureEndingSignal() { return endingSignal.load(); }
bool CaptureAbandoned() { return abandoned.load(); }
int CaptureWakeFd() { return wake[0]; }
bool CaptureSignalsInstalled() { return installed.load(); }

void RaiseCaptureAbandon() {
  abandoned.store(true);
  Wake();
}
