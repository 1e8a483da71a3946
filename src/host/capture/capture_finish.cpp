// The join, the read-back and the commit of a capture, each ffmpeg under the watchdog.
#include "host/capture/capture_finish.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/capture/capture_signals.h"
#include "host/capture/ffmpeg_pipe.h"
#include "host/files/message_text.h"

namespace {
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

// How long a join or read-back of that many bytes may take: twice the stall limit (a start on
// a busy machine), and the bytes at a pace any disk keeps (they copy, never encode). Its
// chatter or growth earns no more.
std::chrono::steady_clock::time_point DeadlineFor(long long bytes) {
  constexpr long long slowestBytesPerSecond = 20LL << 20;
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * ffmpegStallLimitMs) +
         std::chrono::milliseconds(bytes * 1000 / slowestBytesPerSecond);
}

// Runs one ffmpeg to its end, by its deadline; empty when it ended well, else why not.
std::string RunFfmpeg(const std::string& program, const std::vector<std::string>& args, const std::vector<int>& inherited,
                      int stdinFd, long long bytes) {
  FfmpegChild child;
  child.wakeFd = CaptureWakeFd();
  child.abandon = [] { return CaptureAbandoned(); };
  child.deadline = DeadlineFor(bytes);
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
}  // namespace

bool CaptureFinisher::Join(const std::vector<CapturePart>& parts, const CaptureFile& sound, uint64_t frames, bool cut,
                           const std::string& target, CaptureFile& output, std::string& failure) {
  if (!OpenTargetTemp(target, output, failure)) return false;
  std::string list = "ffconcat version 1.0\n";
  std::vector<int> inherited = {sound.fd, output.fd};
  long long bytes = std::max(0LL, TempSize(sound));
  for (const CapturePart& part : parts) {
    list += "file 'file:" + DescriptorPath(*part.file) + "'\nduration " + Seconds(part.frames, settings_.fps) + "\n";
    inherited.push_back(part.file->fd);
    bytes += std::max(0LL, TempSize(*part.file));
  }
  int listPipe[2];
  if (pipe2(listPipe, O_CLOEXEC) != 0) return failure = std::string("cannot make a pipe: ") + std::strerror(errno), false;
  const bool listed = WriteAll(listPipe[1], list.data(), list.size());  // a few lines: the pipe holds them
  close(listPipe[1]);
  const std::string seconds = cut ? Seconds(frames, settings_.fps) : std::string();
  const auto args = JoinArguments(settings_, frames, seconds, DescriptorPath(sound), DescriptorPath(output));
  failure = listed ? RunFfmpeg(ffmpeg_, args, inherited, listPipe[0], bytes) : "cannot list the parts for ffmpeg";
  close(listPipe[0]);
  // ffmpeg names a part it cannot read by its descriptor: the fault is that part's.
  for (size_t i = 0; i < parts.size() && !failure.empty(); ++i)
    if (failure.find(DescriptorPath(*parts[i].file) + "'") != std::string::npos ||
        failure.find(DescriptorPath(*parts[i].file) + ":") != std::string::npos) {
      failure = "part " + std::to_string(i + 1) + " of " + std::to_string(parts.size()) +
                " (a stretch's encoding) does not read as video: " + failure;
      break;
    }
  return failure.empty();
}

bool CaptureFinisher::ReadBack(const CaptureFile& output, uint64_t frames, std::string& failure) {
  CaptureFile counts;
  if (!OpenMemoryTemp("tavo-read-back", counts, failure)) return false;
  failure = RunFfmpeg(ffmpeg_, ReadBackArguments(DescriptorPath(output), DescriptorPath(counts)),
                      {output.fd, counts.fd}, -1, std::max(0LL, TempSize(output)));
  std::string text(static_cast<size_t>(std::max(0LL, TempSize(counts))), '\0');
  if (failure.empty() && pread(counts.fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    failure = "cannot read ffmpeg's counts";
  DiscardTemp(counts);
  if (!failure.empty()) return failure = "the file does not read back: " + failure, false;
  auto last = [&text](const char* key) {
    const size_t at = text.rfind(std::string("\n") + key);
    return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + 1 + std::strlen(key), nullptr);
  };
  const double count = last("frame="), microseconds = last("out_time_us=");
  if (count < 0 || microseconds < 0) return failure = "the file reads back as nothing: ffmpeg gave no counts", false;
  const double seconds = microseconds / 1e6;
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

bool CaptureFinisher::Commit(CaptureFile& output, std::string& target, bool replaceExisting, std::string& failure) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int error = 0;
    if (CommitTemp(output, target, !replaceExisting, error)) return true;
    struct stat there{};
    const bool special = lstat(target.c_str(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode);
    if (replaceExisting || error != EEXIST) {
      failure = "cannot put the capture at " + Quoted(target) + ": " +
                (special ? std::string("something that is not a file appeared there") : std::strerror(error));
      return false;
    }
    target = FreeCaptureName(target);  // an unnamed file appeared meanwhile: it is kept
  }
  return failure = "no free name for the capture", false;
}
