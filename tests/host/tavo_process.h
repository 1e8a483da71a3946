// The tavo program beside the tests run as a process of its own: for what ends a process
// (signals, resource limits, closed descriptors), which an in-process run cannot show.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace host_test {
inline std::string TavoProgram() {
  const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tavo";
  return std::filesystem::exists(path) ? path.string() : std::string();
}

struct TavoProcess {
  pid_t pid = -1;
  int errors = -1;  // its standard error, to read
};

// Starts tavo with args; inChild runs in the child first (limits, descriptors); standard
// output goes to /dev/null unless keepStdout.
inline TavoProcess StartTavo(const std::vector<std::string>& args, const std::function<void()>& inChild = {},
                             bool keepStdout = false) {
  TavoProcess p;
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) return p;
  std::vector<std::string> all = {TavoProgram()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  p.pid = fork();
  if (p.pid == 0) {
    dup2(err[1], 2);
    if (!keepStdout) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
    }
    if (inChild) inChild();
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(err[1]);
  p.errors = err[0];
  return p;
}

struct TavoEnd {
  int status = -1;  // the raw wait status
  std::string errors;
};

inline TavoEnd WaitForTavo(TavoProcess& p) {
  TavoEnd end;
  char buffer[4096];
  for (ssize_t n; p.errors >= 0 && (n = read(p.errors, buffer, sizeof buffer)) > 0;) end.errors.append(buffer, static_cast<size_t>(n));
  if (p.errors >= 0) close(p.errors), p.errors = -1;
  while (p.pid > 0 && waitpid(p.pid, &end.status, 0) < 0 && errno == EINTR) {
  }
  return end;
}

inline TavoEnd RunTavo(const std::vector<std::string>& args, const std::function<void()>& inChild = {}) {
  TavoProcess p = StartTavo(args, inChild);
  return WaitForTavo(p);
}

// In the child: a limit on the size of files it writes.
inline std::function<void()> FileSizeLimit(rlim_t bytes) {
  return [bytes] {
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
}
}  // namespace host_test
