// The encoder: ffmpeg spawned with an argument vector (no shell, so any file name is just a
// name), video frames on its standard input, samples on descriptor 3, its error output kept
// for the last lines. Knows nothing of the show; the capture decides what to send.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/ffmpeg_pipe.h"

// Frames and samples are queued by the caller and written to a child ffmpeg by one thread per
// input, so a slow encoder holds the caller up only when a queue is full. StartFfmpeg makes the
// pipes, spawns the child and starts both writers and the thread reading its error output. Send
// copies data into a queue, WriteQueued empties it, and a stage uses the same queue to call a
// function instead of writing to a descriptor. The shared failed flag makes Send refuse data and
// the writers drop theirs. FinishFfmpeg closes the inputs, waits for the child and returns its
// status; FfmpegLastLines then gives its last words.
extern char** environ;

bool CaptureFormatOf(const std::string& path, CaptureFormat& format) {
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a directory: "v1.2/out" has no extension.
  // On false, format is left untouched.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext == "mp4") format = CaptureFormat::mp4;
  else if (ext == "mkv") format = CaptureFormat::mkv;
  else if (ext == "webm") format = CaptureFormat::webm;
  else return false;
  return true;
}

// Also sets the -pix_fmt of the raw input in FfmpegArguments, so the frames sent must be in this
// layout.
FrameLayout LayoutFor(CaptureFormat format) {
  return format == CaptureFormat::mkv ? FrameLayout::rgb24 : FrameLayout::yuv420;
}

std::vector<std::string> FfmpegArguments(CaptureFormat format, int width, int height, int fps,
                                         const std::string& target) {
  // Order matters here: options before an -i describe that input, and the maps count inputs from
  // 0, video first. pipe:0 and pipe:3 are the descriptors StartFfmpeg sets up in the child. With
  // -nostdin nobody can answer an overwrite question, hence -y.
  std::vector<std::string> a = {
      "ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y",
      // Few frames queued inside ffmpeg (each is megabytes); many of the small audio packets.
      "-thread_queue_size", "8", "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo",
      "-pix_fmt", LayoutFor(format) == FrameLayout::rgb24 ? "rgb24" : "yuv420p",
      "-video_size", std::to_string(width) + "x" + std::to_string(height),
      "-framerate", std::to_string(fps), "-i", "pipe:0",
      "-thread_queue_size", "1024", "-probesize", "32", "-analyzeduration", "0", "-f", "u8", "-ar", std::to_string(captureAudioRate),
      "-ac", "1", "-i", "pipe:3", "-map", "0:v", "-map", "1:a"};
  // The frames arrive converted; these only tag them.
  const std::vector<std::string> bt709 = {
      "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
      "-color_range", "tv"};
  std::vector<std::string> codecs;
  switch (format) {
    case CaptureFormat::mp4:
      // AAC cannot carry 8547 Hz; left to itself ffmpeg would pick 8 kHz.
      codecs = {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "18",
                "-c:a", "aac", "-b:a", "160k", "-ar", "48000", "-movflags", "+faststart",
                "-f", "mp4"};
      // The tags go ahead of the codec options but still after both inputs, so they apply to the
      // output. The mkv case has none, as its frames stay RGB.
      codecs.insert(codecs.begin(), bt709.begin(), bt709.end());
      break;
    case CaptureFormat::mkv:
      codecs = {"-c:v", "ffv1", "-level", "3", "-slices", "16", "-slicecrc", "1",
                "-pix_fmt", "bgr0", "-c:a", "flac", "-f", "matroska"};
      break;
    case CaptureFormat::webm:
      codecs = {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "realtime",
                "-cpu-used", "8", "-row-mt", "1", "-c:a", "libopus", "-b:a", "128k",
                "-ar", "48000", "-f", "webm"};
      codecs.insert(codecs.begin(), bt709.begin(), bt709.end());
      break;
  }
  a.insert(a.end(), codecs.begin(), codecs.end());
  a.push_back("file:" + target);  // a protocol prefix: a leading dash or a colon is no option
  return a;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets a trailing colon count as a last empty entry: for "/bin:" the second round starts
  // at 5, the size, and tries "./name".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry is the current directory.
    const std::string candidate = (end > start ? dirs.substr(start, end - start) : std::string(".")) + "/" + name;
    struct stat st{};
    // Directories can pass the X_OK test too, so the candidate must also be a regular file.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

namespace {
// failed is set without the queue's lock. Taking the lock before notifying keeps the wake-up from
// falling between a sender's check and its sleep, where it would be lost.
void Wake(FfmpegInput& in) {
  std::lock_guard<std::mutex> guard(in.lock);
  in.changed.notify_all();
}

// ffmpeg only speaks at level error: any line means the file is going wrong (a full disk
// among others, which ffmpeg would otherwise carry on past to the end of its input).
void KeepTail(FfmpegPipe* p) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(p->errorFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file comes once no process holds the pipe's write end, which is why StartFfmpeg
    // closes its own copy.
    if (n <= 0) break;
    {
      std::lock_guard<std::mutex> guard(p->tailLock);
      p->errorTail.append(buffer, static_cast<size_t>(n));
      // Cut to half only when over the limit, so not every read moves the text: 17000 bytes lose
      // the first 8808 and keep 8192.
      if (p->errorTail.size() > 16384) p->errorTail.erase(0, p->errorTail.size() - 8192);
    }
    // Lines that arrive after FinishFfmpeg has begun are kept for the message but no longer count
    // as a failure.
    if (!p->finishing) {
      p->complained = true;
      p->failed = true;
      Wake(p->video), Wake(p->audio);
    }
  }
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void GrowPipe(int fd, int bytes) {
#ifdef F_SETPIPE_SZ
  fcntl(fd, F_SETPIPE_SZ, bytes);  // a refusal only costs speed
#else
  (void)fd, (void)bytes;
#endif
}
}  // namespace

namespace {
void WriteQueued(FfmpegPipe* p, FfmpegInput* in) {
  std::unique_lock<std::mutex> guard(in->lock);
  for (;;) {
    in->changed.wait(guard, [in] { return !in->pending.empty() || in->closing; });
    // Reached with an empty queue only when closing is set, so chunks queued before the close are
    // still handled.
    if (in->pending.empty()) return;
    std::vector<uint8_t> chunk = std::move(in->pending.front());
    in->pending.pop_front();
    // The lock is released during delivery, so Send can go on queueing while a write blocks.
    guard.unlock();
    if (in->deliver) {
      if (!p->failed) in->deliver(chunk);
    } else {
      const uint8_t* data = chunk.data();
      size_t bytes = chunk.size();
      // A pipe may take only part of a chunk, so the rest is offered again until it is gone or the
      // run has failed.
      while (bytes > 0 && !p->failed) {
        const ssize_t n = write(in->fd, data, bytes);
        if (n < 0 && errno == EINTR) continue;
        // The error is returned only while tavo ignores or catches SIGPIPE; by default the signal
        // would end the process.
        if (n <= 0) p->failed = true;  // EPIPE: ffmpeg has gone
        else data += n, bytes -= static_cast<size_t>(n);
      }
    }
    guard.lock();
    if (p->failed) in->pending.clear();
    // The buffer goes back for Send to refill, which saves allocating megabytes for each frame.
    in->spare.push_back(std::move(chunk));
    in->changed.notify_all();
  }
}

void OpenInput(FfmpegPipe& p, FfmpegInput& in, int fd, size_t limit) {
  in.fd = fd, in.limit = limit, in.closing = false;
  in.pending.clear();
  // The thread starts last because it reads the fields set above.
  in.writer = std::thread(WriteQueued, &p, &in);
}

void CloseInput(FfmpegInput& in) {
  {
    std::lock_guard<std::mutex> guard(in.lock);
    in.closing = true;
  }
  in.changed.notify_all();
  // The writer is joined before its descriptor is closed, as it may still be writing. For a pipe,
  // the close is what tells ffmpeg that this input has ended.
  if (in.writer.joinable()) in.writer.join();
  CloseFd(in.fd);
}
}  // namespace

// Set stage.deliver first: it runs on the stage's own thread, and without it the writer would use
// descriptor -1 and mark the run failed. A stage that sends on to the video or audio input must be
// finished before FinishFfmpeg.
void StartStage(FfmpegPipe& p, FfmpegInput& stage, size_t limit) { OpenInput(p, stage, -1, limit); }

void FinishStage(FfmpegInput& stage) { CloseInput(stage); }

bool StartFfmpeg(FfmpegPipe& p, const std::string& program, const std::vector<std::string>& args,
                 std::string& error) {
  int video[2], audio[2], errors[2];
  // Close-on-exec keeps tavo's ends out of the child; holding the write end of its own input,
  // ffmpeg would never see it end. The copies made by dup2 below stay open.
  if (pipe2(video, O_CLOEXEC) != 0 || pipe2(audio, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
    error = std::string("cannot create pipes for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  GrowPipe(video[1], 1 << 20);
  GrowPipe(audio[1], 1 << 18);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The video end may itself be descriptor 3, so it is copied to 0 before the audio takes 3.
  posix_spawn_file_actions_adddup2(&actions, video[0], 0);
  posix_spawn_file_actions_adddup2(&actions, audio[0], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group: Ctrl-C reaches tavo alone, which then ends the file properly.
  posix_spawnattr_setpgroup(&attributes, 0);
  // Ignored signals stay ignored across a spawn, so these two are put back to their defaults for
  // ffmpeg.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // posix_spawn returns the error number itself, hence strerror(status) below. It does not search
  // PATH, so program must be a path.
  const int status = posix_spawn(&p.pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The child has its own copies. If tavo kept the read ends, a write after ffmpeg's death would
  // block instead of failing.
  close(video[0]), close(audio[0]), close(errors[1]);
  if (status != 0) {
    close(video[1]), close(audio[1]), close(errors[0]);
    error = "cannot start " + program + ": " + std::strerror(status);
    return false;
  }
  // Cleared before any thread starts, since the threads read and set these flags.
  p.failed = false, p.finishing = false, p.complained = false;
  p.errorTail.clear();
  p.errorFd = errors[0];
  p.reader = std::thread(KeepTail, &p);
  // Limits count chunks, not bytes: 4 for the video, 65536 for the audio.
  OpenInput(p, p.video, video[1], 4);
  OpenInput(p, p.audio, audio[1], 1 << 16);
  return true;
}

// True means queued, not written; a later failure shows in a later call. The data is copied, so
// the caller may reuse its buffer at once. Blocks while the queue is full.
bool Send(FfmpegPipe& p, FfmpegInput& in, const uint8_t* data, size_t bytes) {
  std::unique_lock<std::mutex> guard(in.lock);
  in.changed.wait(guard, [&] { return in.pending.size() < in.limit || p.failed; });
  if (p.failed) return false;
  std::vector<uint8_t> chunk;
  if (!in.spare.empty()) chunk = std::move(in.spare.back()), in.spare.pop_back();
  chunk.assign(data, data + bytes);
  in.pending.push_back(std::move(chunk));
  in.changed.notify_all();
  return true;
}

int FinishFfmpeg(FfmpegPipe& p) {
  p.finishing = true;
  // Once it has complained it may never read again, and the file is lost anyway.
  if (p.complained) kill(p.pid, SIGKILL);
  CloseInput(p.video);
  CloseInput(p.audio);
  int status = 0;
  while (waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The reader ends at end of file, so it is joined after the child has gone and before errorFd is
  // closed.
  if (p.reader.joinable()) p.reader.join();
  CloseFd(p.errorFd);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A death by signal is reported the way a shell does: SIGKILL gives 128 + 9 = 137.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

std::string FfmpegLastLines(FfmpegPipe& p, int lines) {
  std::vector<std::string> kept;
  {
    std::lock_guard<std::mutex> guard(p.tailLock);
    size_t start = 0;
    while (start < p.errorTail.size()) {
      size_t end = p.errorTail.find('\n', start);
      if (end == std::string::npos) end = p.errorTail.size();
      std::string line = p.errorTail.substr(start, end - start);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      // Only neighbouring repeats are dropped: a, a, b, a gives a, b, a.
      const bool repeat = line.find("Last message repeated") != std::string::npos ||
                          (!kept.empty() && kept.back() == line);
      if (!line.empty() && !repeat) kept.push_back(line);
      start = end + 1;
    }
  }
  std::string tail;
  // With five lines kept and three wanted, from is 2 and the last three are joined by " | "; with
  // fewer than wanted, all are.
  const size_t from = kept.size() > static_cast<size_t>(lines) ? kept.size() - lines : 0;
  for (size_t i = from; i < kept.size(); ++i) tail += (tail.empty() ? "" : " | ") + kept[i];
  return tail;
}
