// The capture configuration of the session: virtual time, the encoder as video sink (every
// frame slot's screen, converted on a stage thread) and as audio sink (the card's samples of
// each slot), the progress bar, and Ctrl-C or ffmpeg's failures ending the show through its
// normal shutdown.
#include "host/capture.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/ffmpeg_pipe.h"
#include "host/headless.h"
#include "host/screenshots.h"
#include "host/show_link.h"
#include "platform/machine.h"
#include "platform/runtime.h"

uint64_t CaptureSamplesBefore(uint64_t frame, int fps) {
  return static_cast<uint64_t>(static_cast<PcWide>(frame) * captureAudioRate / static_cast<PcWide>(fps));
}

namespace {
using Clock = std::chrono::steady_clock;

std::string Clock2(double seconds) {
  if (seconds < 0) seconds = 0;
  const int s = static_cast<int>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
  return text;
}

// The bar takes the line below the show's text and gives it back cleared, the cursor one line
// up: the show's next text (the closing lines, after the return to text mode) starts with a
// new line, which lands it where the bar was.
class ProgressBar {
 public:
  void Open(int32_t totalTicks);
  void Draw(uint64_t framesWritten, double speed);
  void Close();         // the show's text flushed, the console back to the show alone
  static void Clear();  // the bar's line taken off the terminal

 private:
  static void TextAfterBar(std::string_view utf8);
  static inline ConsoleSink keptSink = nullptr;
  static inline bool shown = false;  // the bar's line is on the terminal
  bool active_ = false;
  int32_t totalTicks_ = showLengthTicks;
  Clock::time_point lastDrawn_{};
};

void ProgressBar::Clear() {
  if (!shown) return;
  std::fputs("\r\x1b[K\x1b[A", stderr);
  std::fflush(stderr);
  shown = false;
}

// The show's own text (its closing lines) goes out on a line of its own.
void ProgressBar::TextAfterBar(std::string_view utf8) {
  Clear();
  keptSink(utf8);
}

void ProgressBar::Open(int32_t totalTicks) {
  totalTicks_ = totalTicks;
  active_ = isatty(STDERR_FILENO) == 1;
  keptSink = consoleSink;
  if (active_) consoleSink = TextAfterBar;
  lastDrawn_ = Clock::now();
}

void ProgressBar::Draw(uint64_t framesWritten, double speed) {
  const auto now = Clock::now();
  if (!active_ || now - lastDrawn_ < std::chrono::milliseconds(100)) return;
  lastDrawn_ = now;
  const int32_t clock = ShowSceneNow() == 0 ? 0 : ShowClockNow();
  const double fraction = totalTicks_ > 0 ? std::min(1.0, clock / double(totalTicks_)) : 1.0;
  constexpr int barWidth = 24;
  std::string bar(static_cast<size_t>(fraction * barWidth), '#');
  bar.resize(barWidth, '-');
  const double left = speed > 0 ? (totalTicks_ - clock) / 50.0 / speed : 0;
  if (!shown) std::fputs("\n", stderr), shown = true;
  std::fprintf(stderr, "\r[%s] %s / %s  %-14s %7llu frames  %5.1fx real time  %s left \x1b[K",
               bar.c_str(), Clock2(clock / 50.0).c_str(), Clock2(totalTicks_ / 50.0).c_str(),
               ShowSceneName(ShowSceneNow()), static_cast<unsigned long long>(framesWritten), speed,
               Clock2(left).c_str());
  std::fflush(stderr);
}

void ProgressBar::Close() {
  FlushOutput();
  if (keptSink) consoleSink = keptSink;
}

PcTime FrameTime(uint64_t n, int fps) {
  return static_cast<PcTime>((static_cast<PcWide>(n) * pitInputHz + fps - 1) / static_cast<PcWide>(fps));
}

std::string PartialPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base + ".partial";
}

// The encoder: ffmpeg's two inputs fed at every frame slot. It is the session's video sink;
// its audio facet is the audio sink.
class CaptureEncoder : public VideoSink {
 public:
  CaptureEncoder(const PortOptions& options, CaptureFormat format);
  bool Open(const std::string& ffmpegPath, std::string& error);
  AudioSink& Audio() { return audio_; }

  void Started(Session&) override;
  bool WantsFrameSlots() const override { return true; }
  void FrameSlot(Session& session, uint64_t n) override;
  void Finished(Session& session) override;
  int Close(bool interrupted);  // the file's fate and the last message; the exit status

 private:
  struct AudioFacet : AudioSink {
    CaptureEncoder* encoder = nullptr;
    bool WantsFrameSlots() const override { return true; }
    void FrameSlot(Session& session, uint64_t n) override;
  };
  void SendAudioUpTo(uint64_t frames);
  void ConvertSnapshot(const std::vector<uint8_t>& snapshot);
  double Speed() const;

  const PortOptions& options_;
  CaptureFormat format_;
  std::string partial_;           // where ffmpeg writes until the capture succeeds
  FfmpegPipe ffmpeg_;
  FrameScaler scaler_;
  std::vector<uint8_t> snapshot_;  // the screen: 640x400 indices, then 256 RGB entries
  FfmpegInput conversion_;         // screens on their way to frames
  // The conversion's: the frame last converted and the screen it came from.
  std::vector<uint8_t> frame_, lastSnapshot_;
  uint64_t framesWritten_ = 0;
  uint64_t firstSlot_ = 0;        // the first slot sent (later than 0 with --start-at)
  bool slotsBegun_ = false;       // firstSlot_ is known
  uint64_t samplesWritten_ = 0;   // the card's samples up to here are sent (absolute count)
  std::vector<uint8_t> samples_;
  AudioFacet audio_;
  ProgressBar progress_;
  Clock::time_point started_;
  struct sigaction keptPipe_ {};
};

CaptureEncoder::CaptureEncoder(const PortOptions& options, CaptureFormat format)
    : options_(options), format_(format), partial_(PartialPath(options.capturePath)) {
  SetUpFrameScaler(scaler_, options.captureWidth, options.captureHeight, options.aspect, LayoutFor(format));
  frame_.assign(FrameBytes(scaler_), 0);
  snapshot_.assign(screenBytes + sizeof(uint8_t[256][3]), 0);
  conversion_.deliver = [this](const std::vector<uint8_t>& s) { ConvertSnapshot(s); };
  audio_.encoder = this;
}

bool CaptureEncoder::Open(const std::string& ffmpegPath, std::string& error) {
  const auto args = FfmpegArguments(format_, options_.captureWidth, options_.captureHeight, options_.fps, partial_);
  if (!StartFfmpeg(ffmpeg_, ffmpegPath, args, error)) return false;
  StartStage(ffmpeg_, conversion_, 16);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &keptPipe_);  // a gone ffmpeg shows as EPIPE, not a dead tavo
  return true;
}

void CaptureEncoder::Started(Session&) {
  const int32_t stopAt = options_.stopAt;
  progress_.Open(stopAt >= 0 && stopAt < showLengthTicks ? stopAt : showLengthTicks);
  started_ = Clock::now();
}

double CaptureEncoder::Speed() const {
  const double wall = std::chrono::duration<double>(Clock::now() - started_).count();
  const double shown = static_cast<double>(framesWritten_) / options_.fps;
  return wall > 0 ? shown / wall : 0;
}

void CaptureEncoder::SendAudioUpTo(uint64_t frames) {
  const uint64_t target = CaptureSamplesBefore(frames, options_.fps);
  if (target <= samplesWritten_) return;
  const auto count = static_cast<uint32_t>(target - samplesWritten_);
  samples_.resize(count);
  SoundCardOutput(samplesWritten_, samples_.data(), count);
  samplesWritten_ = target;
  Send(ffmpeg_, ffmpeg_.audio, samples_.data(), count);
}

// Frame slot n: the samples of the slots before it (finished by now), then the screen. Once
// the capture stops (Ctrl-C, ffmpeg gone) no more frames; Esc is held until the show ends.
void CaptureEncoder::AudioFacet::FrameSlot(Session& session, uint64_t n) {
  if (encoder->ffmpeg_.failed) session.RequestEnd();
  if (!encoder->slotsBegun_) {  // the file starts here: its sound too
    encoder->slotsBegun_ = true;
    encoder->firstSlot_ = n;
    encoder->samplesWritten_ = CaptureSamplesBefore(n, encoder->options_.fps);
  }
  if (!session.Ending()) encoder->SendAudioUpTo(n);
}

void CaptureEncoder::FrameSlot(Session& session, uint64_t) {
  if (ffmpeg_.failed) session.RequestEnd();
  if (session.Ending()) return;
  PcSnapshotIndexed(snapshot_.data(), reinterpret_cast<uint8_t(*)[3]>(snapshot_.data() + screenBytes));
  if (Send(ffmpeg_, conversion_, snapshot_.data(), snapshot_.size())) ++framesWritten_;
  progress_.Draw(framesWritten_, Speed());
}

// On the conversion stage's thread, between the show's and the pipe writer's; a repeated
// screen (the show waiting for a cue) is not converted again.
void CaptureEncoder::ConvertSnapshot(const std::vector<uint8_t>& snapshot) {
  if (snapshot != lastSnapshot_) {
    ScaleFrame(scaler_, snapshot.data(), reinterpret_cast<const uint8_t(*)[3]>(snapshot.data() + screenBytes),
               frame_.data());
    lastSnapshot_ = snapshot;
  }
  Send(ffmpeg_, ffmpeg_.video, frame_.data(), frame_.size());
}

// The samples of the last frame are finished one slot later.
void CaptureEncoder::Finished(Session& session) {
  progress_.Close();
  session.Time().AdvanceTo(FrameTime(firstSlot_ + framesWritten_, options_.fps));
  if (!ffmpeg_.failed && slotsBegun_) SendAudioUpTo(firstSlot_ + framesWritten_);
  ProgressBar::Clear();
  FinishStage(conversion_);
}

int CaptureEncoder::Close(bool interrupted) {
  const bool brokenPipe = ffmpeg_.failed;
  const int ffmpegStatus = FinishFfmpeg(ffmpeg_);
  sigaction(SIGPIPE, &keptPipe_, nullptr);
  const std::string& path = options_.capturePath;
  if (brokenPipe || ffmpegStatus != 0) {
    std::remove(partial_.c_str());
    const std::string last = FfmpegLastLines(ffmpeg_, 3);
    if (brokenPipe && !last.empty())
      std::fprintf(stderr, "tavo: ffmpeg failed: %s; no capture written\n", last.c_str());
    else
      std::fprintf(stderr, "tavo: ffmpeg %s (exit status %d)%s%s; no capture written\n",
                   brokenPipe ? "stopped early" : "failed", ffmpegStatus, last.empty() ? "" : ": ", last.c_str());
    return 1;
  }
  if (std::rename(partial_.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "tavo: cannot move the capture into '%s': %s\n", path.c_str(), std::strerror(errno));
    std::remove(partial_.c_str());
    return 1;
  }
  const double seconds = static_cast<double>(framesWritten_) / options_.fps;
  const double wall = std::chrono::duration<double>(Clock::now() - started_).count();
  const auto frames = static_cast<unsigned long long>(framesWritten_);
  if (interrupted) {
    std::fprintf(stderr, "tavo: capture stopped by Ctrl-C; '%s' holds the first %.1f s (%llu frames)\n",
                 path.c_str(), seconds, frames);
    return 130;
  }
  std::fprintf(stderr, "tavo: captured %llu frames (%s) to '%s' in %.1f s, %.1fx real time\n", frames,
               Clock2(seconds).c_str(), path.c_str(), wall, wall > 0 ? seconds / wall : 0.0);
  return 0;
}
}  // namespace

int RunCapture(PortOptions& options) {
  CaptureFormat format{};
  if (!CaptureFormatOf(options.capturePath, format)) {
    std::fprintf(stderr, "tavo: the capture file '%s' must end in .mp4, .mkv or .webm\n", options.capturePath.c_str());
    return 2;
  }
  const std::string ffmpegPath = FindOnPath("ffmpeg");
  if (ffmpegPath.empty()) {
    std::fprintf(stderr, "tavo: capturing needs the ffmpeg program, which is not on the PATH; "
                         "install it (Debian or Ubuntu: sudo apt-get install ffmpeg)\n");
    return 1;
  }
  const auto encoder = std::make_unique<CaptureEncoder>(options, format);
  std::string error;
  if (!encoder->Open(ffmpegPath, error)) {
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return 1;
  }
  VirtualTime time(options.fps);
  ScreenshotSink screenshots(options);
  Session session(options, {time, {&screenshots, encoder.get()}, &encoder->Audio(), true});
  const int showStatus = session.Run();
  const int status = encoder->Close(session.Interrupted());
  return status == 0 ? showStatus : status;
}
