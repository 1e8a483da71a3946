// What ffmpeg is told for a capture: codecs and their settings for each format and quality,
// the join of the stretches, the read-back. Knows nothing of the show.
#include "host/capture/capture_encoding.h"

FrameLayout LayoutFor(CaptureFormat format) {
  return format == CaptureFormat::mkv ? FrameLayout::bgr0 : FrameLayout::yuv420;
}

uint64_t CaptureSamplesBefore(uint64_t frame, int fps) {
  return static_cast<uint64_t>(static_cast<PcWide>(frame) * captureAudioRate / static_cast<PcWide>(fps));
}

namespace {
std::vector<std::string> VideoCodec(const CaptureSettings& s) {
  const int q = static_cast<int>(s.quality);
  switch (s.format) {
    case CaptureFormat::mp4: {
      // x264's own presets; sharing takes the fastest with its two cheapest savings back
      // (arithmetic coding, the loop filter). The frames arrive converted, the colour options
      // only tag them.
      static const char* const preset[] = {"medium", "ultrafast", "veryfast"};
      static const char* const crf[] = {"28", "25", "14"};
      static const char* const extra[] = {"", "cabac=1:deblock=1,0,0", ""};
      std::vector<std::string> a = {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                                    "-color_range", "tv", "-c:v", "libx264", "-preset", preset[q], "-crf", crf[q]};
      if (*extra[q]) a.insert(a.end(), {"-x264-params", extra[q]});
      return a;
    }
    case CaptureFormat::webm: {
      static const char* const crf[] = {"42", "32", "20"};
      return {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
              "-c:v", "libvpx-vp9", "-crf", crf[q], "-b:v", "0", "-deadline", "realtime", "-cpu-used", "8",
              "-row-mt", "1"};
    }
    case CaptureFormat::mkv:
      break;
  }
  // Golomb-Rice coding: for these flat colours both faster and smaller than the range coder.
  return {"-c:v", "ffv1", "-level", "3", "-coder", "0", "-slices", "16", "-slicecrc", "1"};
}

std::vector<std::string> AudioCodec(const CaptureSettings& s) {
  static const char* const aac[] = {"96k", "160k", "256k"};
  static const char* const opus[] = {"64k", "128k", "192k"};
  const int q = static_cast<int>(s.quality);
  switch (s.format) {
    case CaptureFormat::mp4:  // AAC cannot carry 8547 Hz; left to itself ffmpeg would pick 8 kHz
      return {"-c:a", "aac", "-b:a", aac[q], "-ar", "48000"};
    case CaptureFormat::webm:
      return {"-c:a", "libopus", "-b:a", opus[q], "-ar", "48000"};
    case CaptureFormat::mkv:
      break;
  }
  return {"-c:a", "flac"};
}

std::vector<std::string> Container(const CaptureSettings& s) {
  switch (s.format) {
    case CaptureFormat::mp4:
      return {"-movflags", "+faststart", "-f", "mp4"};
    case CaptureFormat::webm:
      return {"-f", "webm"};
    case CaptureFormat::mkv:
      break;
  }
  return {"-f", "matroska"};
}

std::vector<std::string> Common() { return {"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y"}; }
}  // namespace

std::vector<std::string> StretchArguments(const CaptureSettings& s, const std::string& output) {
  std::vector<std::string> a = Common();
  const std::vector<std::string> input = {
      "-f", "rawvideo", "-pix_fmt", LayoutFor(s.format) == FrameLayout::bgr0 ? "bgr0" : "yuv420p",
      "-video_size", std::to_string(s.width) + "x" + std::to_string(s.height), "-framerate", std::to_string(s.fps),
      "-i", "pipe:0", "-map", "0:v"};
  a.insert(a.end(), input.begin(), input.end());
  const auto codec = VideoCodec(s);
  a.insert(a.end(), codec.begin(), codec.end());
  // NUT keeps the frame rate's own time base: stretches join without rounded timestamps.
  const std::vector<std::string> rest = {"-threads", std::to_string(s.threads), "-f", "nut", "file:" + output};
  a.insert(a.end(), rest.begin(), rest.end());
  return a;
}

std::vector<std::string> SoundArguments(const CaptureSettings& s, const std::string& samples, const std::string& output) {
  std::vector<std::string> a = Common();
  const std::vector<std::string> input = {"-f", "u8", "-ar", std::to_string(captureAudioRate), "-ac", "1",
                                          "-i", samples, "-map", "0:a"};
  a.insert(a.end(), input.begin(), input.end());
  const auto codec = AudioCodec(s);
  a.insert(a.end(), codec.begin(), codec.end());
  // In the target's own container: AAC's encoder delay survives only in an MP4's edit list.
  const auto container = Container(s);
  a.insert(a.end(), container.begin(), container.end());
  a.push_back("file:" + output);
  return a;
}

std::vector<std::string> JoinArguments(const CaptureSettings& s, uint64_t frames, const std::string& seconds,
                                       const std::string& sound, const std::string& output) {
  std::vector<std::string> a = Common();
  const std::vector<std::string> inputs = {
      "-f", "concat", "-safe", "0", "-protocol_whitelist", "file,pipe", "-i", "pipe:0", "-i", "file:" + sound,
      "-map", "0:v", "-map", "1:a", "-c", "copy"};
  a.insert(a.end(), inputs.begin(), inputs.end());
  // A frame limit ends the output at once, sound still queued included: only for a cut.
  if (!seconds.empty()) a.insert(a.end(), {"-frames:v", std::to_string(frames), "-t", seconds});
  const auto container = Container(s);
  a.insert(a.end(), container.begin(), container.end());
  a.push_back("file:" + output);  // a protocol prefix: a leading dash or a colon is no option
  return a;
}

std::vector<std::string> ReadBackArguments(const std::string& file, const std::string& progress) {
  std::vector<std::string> a = Common();
  const std::vector<std::string> rest = {"-i", "file:" + file, "-map", "0:v:0", "-map", "0:a:0", "-c", "copy",
                                         "-f", "null", "-progress", "file:" + progress, "-"};
  a.insert(a.end(), rest.begin(), rest.end());
  return a;
}

