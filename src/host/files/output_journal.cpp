// The undo steps live in a fixed table of plain bytes, so that a signal handler reads them
// without allocating or locking; a step is written whole before it is marked live.
#include "host/files/output_journal.h"

#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {
enum class Op : int { remove, removeDirectory, restore };
struct Step {
  std::atomic<int> state{0};  // 0 free, 1 being written, 2 live
  Op op = Op::remove;
  unsigned long order = 0;    // when it was added: undone newest first
  char path[PATH_MAX] = {};   // what it removes, or where a restore puts the old file
  char from[PATH_MAX] = {};   // a restore's saved old file
};
constexpr int stepCount = 64;
Step steps[stepCount];
std::atomic<unsigned long> added{0};
std::atomic<int> live{0};
constexpr int handled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous[4];

void RunStep(Step& s) {
  if (s.op == Op::remove) unlink(s.path);
  else if (s.op == Op::removeDirectory) rmdir(s.path);
  else rename(s.from, s.path);
}

// Every live step, newest first; async-signal-safe.
void UndoAll() {
  for (;;) {
    Step* newest = nullptr;
    for (Step& s : steps)
      if (s.state.load() == 2 && (!newest || s.order > newest->order)) newest = &s;
    if (!newest) return;
    RunStep(*newest);
    newest->state.store(0);
  }
}

void OnSignal(int signal) {
  int i = 0;
  while (handled[i] != signal) ++i;
  struct sigaction& before = previous[i];
  if (before.sa_handler == SIG_IGN) return;
  if (before.sa_handler != SIG_DFL) {  // someone else's: theirs to handle, ours to keep
    const struct sigaction theirs = before;
    if (theirs.sa_flags & SA_RESETHAND) before.sa_handler = SIG_DFL;  // as the kernel would have
    if (theirs.sa_flags & SA_SIGINFO) theirs.sa_sigaction(signal, nullptr, nullptr);
    else theirs.sa_handler(signal);
    return;
  }
  UndoAll();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);  // delivered as the handler returns: the process ends as it would have
}

void Install() {
  struct sigaction on {};
  on.sa_handler = OnSignal;
  sigfillset(&on.sa_mask);
  for (int i = 0; i < 4; ++i) {
    sigaction(handled[i], &on, &previous[i]);
    if (previous[i].sa_handler == OnSignal) previous[i].sa_handler = SIG_DFL;  // left behind by a restore
  }
}

void Uninstall() {
  for (int i = 0; i < 4; ++i) {
    struct sigaction now {};
    sigaction(handled[i], nullptr, &now);
    if (now.sa_handler == OnSignal) sigaction(handled[i], &previous[i], nullptr);
  }
}

int Add(Op op, const std::string& path, const std::string& from) {
  if (path.size() >= PATH_MAX || from.size() >= PATH_MAX) return -1;
  for (int i = 0; i < stepCount; ++i) {
    int expected = 0;
    if (!steps[i].state.compare_exchange_strong(expected, 1)) continue;
    Step& s = steps[i];
    s.op = op;
    s.order = added.fetch_add(1);
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    std::memcpy(s.from, from.c_str(), from.size() + 1);
    if (live.fetch_add(1) == 0) Install();
    s.state.store(2);
    return i;
  }
  return -1;
}

void Drop(int step, bool run) {
  if (step < 0 || step >= stepCount) return;
  int expected = 2;
  if (!steps[step].state.compare_exchange_strong(expected, 1)) return;  // a handler took it
  if (run) RunStep(steps[step]);
  steps[step].state.store(0);
  if (live.fetch_sub(1) == 1) Uninstall();
}
}  // namespace

int JournalRemove(const std::string& path) { return Add(Op::remove, path, ""); }
int JournalRemoveDirectory(const std::string& path) { return Add(Op::removeDirectory, path, ""); }
int JournalRestore(const std::string& from, const std::string& to) { return Add(Op::restore, to, from); }
void JournalForget(int step) { Drop(step, false); }
void JournalUndo(int step) { Drop(step, true); }

JournalCriticalSection::JournalCriticalSection() {
  sigset_t all;
  sigemptyset(&all);
  for (int s : handled) sigaddset(&all, s);
  pthread_sigmask(SIG_BLOCK, &all, &kept_);
}

JournalCriticalSection::~JournalCriticalSection() {
  pthread_sigmask(SIG_SETMASK, &kept_, nullptr);
}
