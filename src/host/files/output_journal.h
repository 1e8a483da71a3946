// What a run must undo of the files it is writing if it ends early: a short list of steps
// (remove a temporary, remove a directory it made, put an older file back), kept where a
// signal handler can run them. While any step is held, SIGINT, SIGTERM, SIGHUP and SIGQUIT
// run the steps, newest first, before the signal ends the process as it would have; where
// someone else handles the signal (a window, a capture) it is passed on untouched and the
// normal path cleans up. Knows no formats and no options.
#pragma once

#include <signal.h>

#include <string>

// Each returns the step's number for Forget or Undo, or -1 when the list is full (the normal
// path still cleans up; only an interruption then leaves the thing behind).
int JournalRemove(const std::string& path);           // unlink path
int JournalRemoveDirectory(const std::string& path);  // rmdir path
int JournalRestore(const std::string& from, const std::string& to);  // rename from to
void JournalForget(int step);  // no longer needed (-1: nothing)
void JournalUndo(int step);    // run now, then forgotten (-1: nothing)
// Signals blocked in this thread while a step and the thing it undoes are made together.
class JournalCriticalSection {
 public:
  JournalCriticalSection();
  ~JournalCriticalSection();
  JournalCriticalSection(const JournalCriticalSection&) = delete;
  JournalCriticalSection& operator=(const JournalCriticalSection&) = delete;

 private:
  sigset_t kept_;  // the thread's signal mask before
};
