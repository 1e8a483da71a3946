// Capture test helpers: running programs by argument vector, ffprobe's view of a file, and
// a capture run as main runs it with its error output kept.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "host/capture/capture.h"
#include "host/capture/capture_signals.h"
#include "host/capture/ffmpeg_pipe.h"
#include "test_support.h"

extern char** environ;

namespace capture_test {
// Runs a program with an argument vector; its standard output.
inline std::string Output(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[65536];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  return text;
}

// ffprobe's view of one stream ("v" or "a") as key=value pairs.
inline std::map<std::string, std::string> Probe(const std::string& file, const char* stream) {
  const std::string text = Output({"ffprobe", "-v", "error", "-count_packets", "-select_streams", stream,
                                   "-show_entries", "stream", "-of", "default=nw=1", "file:" + file});
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (const size_t eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}

struct CaptureRun {
  int status = -1;
  std::string errors;  // standard error
};

// As `tavo --seed 1 ARGS` with the show's text captured.
inline CaptureRun Capture(std::vector<std::string> arguments) {
  test_support::FreshMachine();
  CaptureRun run;
  arguments.insert(arguments.begin(), {"--seed", "1"});
  PortOptions* options = test_support::ParseAsMain(arguments);
  if (!options) return run;
  testing::internal::CaptureStderr();
  run.status = RunCapture(*options);
  run.errors = testing::internal::GetCapturedStderr();
  return run;
}

// On its own thread: once a capture has its handlers and its show clock reaches tick, waits
// delay and sends signal to this process (never once it has ended).
inline std::thread SignalDuringCapture(int32_t tick, std::chrono::milliseconds delay, int signal) {
  return std::thread([=] {
    while (!CaptureSignalsInstalled() || showClock.load() < tick) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(delay);
    if (CaptureSignalsInstalled()) kill(getpid(), signal);
  });
}
// Orphans (an ffmpeg whose tavo child died) come back to this process, so none can hide.
inline void AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

// Processes of ours still running ten seconds after the capture (dead ones are reaped): a
// killed process is gone long before that, however busy the machine.
inline int LeftoverProcesses() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid < 0 && errno == ECHILD) return 0;
    if (pid == 0 && std::chrono::steady_clock::now() > deadline) return 1;
    if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

inline std::vector<std::string> Entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// PATH with a fake ffmpeg of the given script in front.
struct FakeEncoder {
  std::string kept;
  FakeEncoder(const std::filesystem::path& dir, const std::string& script) : kept(std::getenv("PATH") ? std::getenv("PATH") : "") {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "ffmpeg") << "#!/bin/sh\n" << script << "\n";
    std::filesystem::permissions(dir / "ffmpeg", std::filesystem::perms::owner_all);
    setenv("PATH", (dir.string() + ":" + kept).c_str(), 1);
  }
  ~FakeEncoder() { setenv("PATH", kept.c_str(), 1); }
};

struct StallLimit {
  int kept = ffmpegStallLimitMs;
  explicit StallLimit(int ms) { ffmpegStallLimitMs = ms; }
  ~StallLimit() { ffmpegStallLimitMs = kept; }
};
}  // namespace capture_test
