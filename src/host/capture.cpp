// The capture host: the headless host's virtual time, with every frame slot's screen (video
// memory through the DAC) and the card's samples of that slot sent to ffmpeg; the progress
// bar; Ctrl-C and ffmpeg's failures ending the show through its normal shutdown.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/ffmpeg_pipe.h"
#include "host/host.h"
#include "platform/runtime.h"
#include "show/show.h"

namespace {
void CardOutput(uint64_t first, uint8_t* out, uint32_t count) { SoundCardOutput(first, out, count); }
}  // namespace

void (*captureAudioSource)(uint64_t first, uint8_t* out, uint32_t count) = CardOutput;

uint64_t CaptureSamplesBefore(uint64_t frame, int fps) {
  return static_cast<uint64_t>(static_cast<PcWide>(frame) * captureAudioRate / static_cast<PcWide>(fps));
}

namespace {
using Clock = std::chrono::steady_clock;
constexpr int32_t showLengthTicks = 10788;  // a whole show's showClock at its end

struct Capture {
  PortOptions* options = nullptr;
  FfmpegPipe ffmpeg;
  FrameScaler scaler;
  std::vector<uint8_t> snapshot;  // the screen: screenBytes indices, then 256 RGB entries
  FfmpegInput conversion;         // screens on their way to frames
  // The conversion's: the frame last converted and the screen it came from.
  std::vector<uint8_t> frame, lastSnapshot;
  uint64_t framesWritten = 0;
  uint64_t samplesWritten = 0;
  std::vector<uint8_t> samples;
  bool stopping = false;  // no more frames: Ctrl-C or ffmpeg gone
  uint8_t (*chainedFilter)(uint8_t) = nullptr;
  Clock::time_point started, lastProgress;
  bool progressBar = false;
  int32_t totalTicks = showLengthTicks;
};
Capture* capture = nullptr;
volatile sig_atomic_t interrupted = 0;
ConsoleSink keptSink = nullptr;
bool barShown = false;  // the progress line is on the terminal

// The bar takes the line below the show's text and gives it back cleared, the cursor one line
// up: the show's next text (the closing lines, after the return to text mode) starts with a
// new line, which lands it where the bar was.
void OpenProgress() {
  if (barShown) return;
  std::fputs("\n", stderr);
  barShown = true;
}

void ClearProgress() {
  if (!barShown) return;
  std::fputs("\r\x1b[K\x1b[A", stderr);
  std::fflush(stderr);
  barShown = false;
}

// The show's own text (its closing lines) goes out on a line of its own.
void TextAfterProgress(std::string_view utf8) {
  ClearProgress();
  keptSink(utf8);
}

void OnInterrupt(int) { interrupted = 1; }

// Once the capture stops, Esc is held so the show ends through its own shutdown.
uint8_t HoldEscWhenStopping(uint8_t code) {
  if (capture->stopping) return 0x01;
  return capture->chainedFilter ? capture->chainedFilter(code) : code;
}

std::string Clock2(double seconds) {
  if (seconds < 0) seconds = 0;
  const int s = static_cast<int>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
  return text;
}

double Speed(const Capture& c) {
  const double wall = std::chrono::duration<double>(Clock::now() - c.started).count();
  const double shown = static_cast<double>(c.framesWritten) / c.options->fps;
  return wall > 0 ? shown / wall : 0;
}

void DrawProgress(Capture& c) {
  const auto now = Clock::now();
  if (now - c.lastProgress < std::chrono::milliseconds(100)) return;
  c.lastProgress = now;
  const int32_t clock = showPhase == 0 ? 0 : showClock.load();
  const double fraction = c.totalTicks > 0 ? std::min(1.0, clock / double(c.totalTicks)) : 1.0;
  constexpr int barWidth = 24;
  const int filled = static_cast<int>(fraction * barWidth);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(barWidth, '-');
  const double speed = Speed(c);
  const double left = speed > 0 ? (c.totalTicks - clock) / 50.0 / speed : 0;
  OpenProgress();
  std::fprintf(stderr, "\r[%s] %s / %s  %-14s %7llu frames  %5.1fx real time  %s left \x1b[K",
               bar.c_str(), Clock2(clock / 50.0).c_str(), Clock2(c.totalTicks / 50.0).c_str(),
               sceneNames[showPhase <= sceneCount ? showPhase : 0],
               static_cast<unsigned long long>(c.framesWritten), speed, Clock2(left).c_str());
  std::fflush(stderr);
}

void SendAudioUpTo(Capture& c, uint64_t frames) {
  const uint64_t target = CaptureSamplesBefore(frames, c.options->fps);
  if (target <= c.samplesWritten) return;
  const auto count = static_cast<uint32_t>(target - c.samplesWritten);
  c.samples.resize(count);
  captureAudioSource(c.samplesWritten, c.samples.data(), count);
  c.samplesWritten = target;
  Send(c.ffmpeg, c.ffmpeg.audio, c.samples.data(), count);
}

// Frame slot n: the samples of the slots before it (finished by now), then the screen.
void ObserveFrame(uint64_t n) {
  Capture& c = *capture;
  if (interrupted || c.ffmpeg.failed) c.stopping = true;
  if (c.stopping) return;
  SendAudioUpTo(c, n);
  PcSnapshotIndexed(c.snapshot.data(), reinterpret_cast<uint8_t(*)[3]>(c.snapshot.data() + screenBytes));
  if (Send(c.ffmpeg, c.conversion, c.snapshot.data(), c.snapshot.size())) ++c.framesWritten;
  if (c.progressBar) DrawProgress(c);
}

// On the conversion stage's thread, between the show's and the pipe writer's; a repeated
// screen (the show waiting for a cue) is not converted again.
void ConvertSnapshot(const std::vector<uint8_t>& snapshot) {
  Capture& c = *capture;
  if (snapshot != c.lastSnapshot) {
    ScaleFrame(c.scaler, snapshot.data(), reinterpret_cast<const uint8_t(*)[3]>(snapshot.data() + screenBytes),
               c.frame.data());
    c.lastSnapshot = snapshot;
  }
  Send(c.ffmpeg, c.ffmpeg.video, c.frame.data(), c.frame.size());
}

std::string PartialPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base + ".partial";
}

PcTime FrameTime(uint64_t n, int fps) {
  return static_cast<PcTime>((static_cast<PcWide>(n) * pitInputHz + fps - 1) / static_cast<PcWide>(fps));
}
}  // namespace

int RunCapture(PortOptions& options) {
  const std::string& path = options.capturePath;
  CaptureFormat format{};
  if (!CaptureFormatOf(path, format)) {
    std::fprintf(stderr, "tavo: the capture file '%s' must end in .mp4, .mkv or .webm\n", path.c_str());
    return 2;
  }
  const std::string ffmpegPath = FindOnPath("ffmpeg");
  if (ffmpegPath.empty()) {
    std::fprintf(stderr, "tavo: capturing needs the ffmpeg program, which is not on the PATH; "
                         "install it (Debian or Ubuntu: sudo apt-get install ffmpeg)\n");
    return 1;
  }
  const auto owned = std::make_unique<Capture>();
  Capture& c = *owned;
  capture = &c;
  c.options = &options;
  SetUpFrameScaler(c.scaler, options.captureWidth, options.captureHeight, options.aspect, LayoutFor(format));
  c.frame.assign(FrameBytes(c.scaler), 0);
  c.snapshot.assign(screenBytes + 768, 0);
  c.conversion.deliver = ConvertSnapshot;
  if (options.stopAt >= 0 && options.stopAt < c.totalTicks) c.totalTicks = options.stopAt;
  const std::string partial = PartialPath(path);
  std::string error;
  if (!StartFfmpeg(c.ffmpeg, ffmpegPath,
                   FfmpegArguments(format, options.captureWidth, options.captureHeight, options.fps, partial),
                   error)) {
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return 1;
  }
  StartStage(c.ffmpeg, c.conversion, 16);
  struct sigaction onInterrupt{}, keptInterrupt{}, ignore{}, keptPipe{};
  onInterrupt.sa_handler = OnInterrupt;
  sigemptyset(&onInterrupt.sa_mask);
  onInterrupt.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends tavo at once
  sigaction(SIGINT, &onInterrupt, &keptInterrupt);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &keptPipe);  // a gone ffmpeg shows as EPIPE, not a dead tavo
  interrupted = 0;

  AttachHeadlessHost(options.fps);
  PcReset();
  InstallSessionObservers(options);
  c.chainedFilter = keyboardFilter;
  keyboardFilter = HoldEscWhenStopping;
  headlessObserverFps = options.fps;
  headlessFrameObserver = ObserveFrame;
  c.progressBar = isatty(STDERR_FILENO) == 1;
  keptSink = consoleSink;
  if (c.progressBar) consoleSink = TextAfterProgress;
  c.started = c.lastProgress = Clock::now();
  const int showStatus = RunProgram();
  FlushOutput();
  consoleSink = keptSink;
  headlessFrameObserver = nullptr;
  headlessObserverFps = 0;
  // The samples of the last frame are finished one slot later.
  HeadlessAdvanceTo(FrameTime(c.framesWritten, options.fps));
  if (!c.ffmpeg.failed) SendAudioUpTo(c, c.framesWritten);
  ClearProgress();
  FinishStage(c.conversion);
  const bool brokenPipe = c.ffmpeg.failed;
  const int ffmpegStatus = FinishFfmpeg(c.ffmpeg);
  sigaction(SIGINT, &keptInterrupt, nullptr);
  sigaction(SIGPIPE, &keptPipe, nullptr);
  keyboardFilter = c.chainedFilter;
  capture = nullptr;

  if (brokenPipe || ffmpegStatus != 0) {
    std::remove(partial.c_str());
    const std::string last = FfmpegLastLines(c.ffmpeg, 3);
    if (brokenPipe && !last.empty())
      std::fprintf(stderr, "tavo: ffmpeg failed: %s; no capture written\n", last.c_str());
    else
      std::fprintf(stderr, "tavo: ffmpeg %s (exit status %d)%s%s; no capture written\n",
                   brokenPipe ? "stopped early" : "failed", ffmpegStatus, last.empty() ? "" : ": ", last.c_str());
    return 1;
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "tavo: cannot move the capture into '%s': %s\n", path.c_str(), std::strerror(errno));
    std::remove(partial.c_str());
    return 1;
  }
  const double seconds = static_cast<double>(c.framesWritten) / options.fps;
  const double wall = std::chrono::duration<double>(Clock::now() - c.started).count();
  if (interrupted) {
    std::fprintf(stderr, "tavo: capture stopped by Ctrl-C; '%s' holds the first %.1f s (%llu frames)\n",
                 path.c_str(), seconds, static_cast<unsigned long long>(c.framesWritten));
    return 130;
  }
  std::fprintf(stderr, "tavo: captured %llu frames (%s) to '%s' in %.1f s, %.1fx real time\n",
               static_cast<unsigned long long>(c.framesWritten), Clock2(seconds).c_str(), path.c_str(),
               wall, wall > 0 ? seconds / wall : 0.0);
  return showStatus;
}
