// The stretch encoder: the show's thread snapshots and queues, the worker converts and writes.
// A full queue holds the show back; ffmpeg's watchdog bounds every wait.
#include "host/capture/capture_stretch.h"

#include <unistd.h>

#include <system_error>

#include "host/capture/capture_signals.h"
#include "platform/machine.h"

namespace {
// Frame copies screens into queue_ on the show's thread, and Work takes them through Next,
// converts them and writes them to ffmpeg; used buffers return through spare_. lock_ guards both
// containers and closing_, and changed_ wakes either side. Start must succeed before the first
// Frame, and Finish or Abandon then joins the worker before ending ffmpeg.
constexpr size_t queuedScreens = 3;
constexpr size_t screenSnapshotBytes = screenBytes + sizeof(uint8_t[256][3]);  // indices, then the DAC
}  // namespace

StretchEncoder::StretchEncoder(const CaptureSettings& settings, PictureAspect aspect) : settings_(settings) {
  SetUpFrameScaler(scaler_, settings.width, settings.height, aspect, LayoutFor(settings.format));
  frame_.assign(FrameBytes(scaler_), 0);
}

StretchEncoder::~StretchEncoder() { Abandon(); }

bool StretchEncoder::Start(const std::string& ffmpegPath, const CaptureFile& output, std::string& error) {
  ffmpeg_.wakeFd = CaptureWakeFd();
  ffmpeg_.watchedFd = output.fd;
  ffmpeg_.abandon = [this] { return stop_.load() || CaptureAbandoned(); };
  ffmpeg_.hurry = [] { return CaptureInterrupts() > 0; };
  ffmpeg_.group = getpgrp() == getpid() ? getpid() : 0;  // a worker's: killed with it
  const auto args = StretchArguments(settings_, DescriptorPath(output));
  if (!StartFfmpeg(ffmpeg_, ffmpegPath, args, {output.fd}, true, -1, error)) return false;
#if __cpp_exceptions
  try {
    // Started last, because the worker uses ffmpeg_ without taking lock_.
    worker_ = std::thread(&StretchEncoder::Work, this);
  } catch (const std::system_error& e) {  // a process limit: said, not an abort
    KillFfmpeg(ffmpeg_);
    error = std::string("cannot start a thread: ") + e.code().message();
    return false;
  }
#else
  worker_ = std::thread(&StretchEncoder::Work, this);
#endif
  return true;
}

bool StretchEncoder::Frame() {
  std::unique_lock<std::mutex> guard(lock_);
  // Failure ends the wait too; with the worker gone, a full queue would never drain.
  changed_.wait(guard, [this] { return queue_.size() < queuedScreens || failed_.load(); });
  if (failed_.load()) return false;
  std::vector<uint8_t> screen;
  if (!spare_.empty()) screen = std::move(spare_.back()), spare_.pop_back();
  // Unlocked during the snapshot so the worker can go on taking screens. The limit still holds as
  // long as one thread calls Frame, since nothing else adds to the queue.
  guard.unlock();
  screen.resize(screenSnapshotBytes);
  PcSnapshotIndexed(screen.data(), reinterpret_cast<uint8_t(*)[3]>(screen.data() + screenBytes));
  guard.lock();
  queue_.push_back(std::move(screen));
  changed_.notify_all();
  return true;
}

bool StretchEncoder::Next(std::vector<uint8_t>& screen) {
  std::unique_lock<std::mutex> guard(lock_);
  // Empty on the first call, and again after the first conversion, when the swap in Work hands
  // back the still empty last_.
  if (!screen.empty()) spare_.push_back(std::move(screen));
  changed_.notify_all();
  changed_.wait(guard, [this] { return !queue_.empty() || closing_ || failed_.load(); });
  // Closing alone does not drop screens: with two queued, both are handed out before this returns
  // false. A failure drops them at once.
  if (queue_.empty() || failed_.load()) return false;
  screen = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

// A repeated screen (the show waiting for a cue) goes out again as it was converted.
void StretchEncoder::Work() {
  std::vector<uint8_t> screen;
  while (Next(screen)) {
    // The comparison covers the palette as well as the indices, so a fade over an unchanged
    // picture is still converted.
    if (screen != last_) {
      ScaleFrame(scaler_, screen.data(), reinterpret_cast<const uint8_t(*)[3]>(screen.data() + screenBytes),
                 frame_.data());
      std::swap(screen, last_);
    }
    if (!WriteToFfmpeg(ffmpeg_, frame_.data(), frame_.size())) {
      std::lock_guard<std::mutex> guard(lock_);
      // Set under lock_, so Frame cannot test its condition, miss this change and then sleep
      // through the notification.
      failed_.store(true);
      changed_.notify_all();
      return;
    }
    written_.fetch_add(1);
  }
}

std::string StretchEncoder::Finish() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    closing_ = true;
    changed_.notify_all();
  }
  if (worker_.joinable()) worker_.join();
  if (failed_.load()) {
    // Gone or complaining: its last words are worth waiting for; stuck: it gets no more time.
    const std::string reason = ffmpeg_.failure;
    int status = 0;
    if (reason == "stopped reading" || reason == "reported an error") status = FinishFfmpeg(ffmpeg_);
    KillFfmpeg(ffmpeg_);
    // Put back after the cleanup calls so the message names the failure that stopped the worker.
    ffmpeg_.failure = reason;
    return "ffmpeg " + FfmpegFailure(ffmpeg_, status);
  }
  const int status = FinishFfmpeg(ffmpeg_);
  if (status != 0 || ffmpeg_.complained) return "ffmpeg " + FfmpegFailure(ffmpeg_, status);
  return {};
}

void StretchEncoder::Abandon() {
  // Set before the join, since the abandon callback given to ffmpeg_ reads it while the worker may
  // be inside a write.
  stop_.store(true);
  {
    std::lock_guard<std::mutex> guard(lock_);
    closing_ = true;
    failed_.store(true);
    changed_.notify_all();
  }
  // Not joinable if Start failed or Finish already joined, so the destructor can come here in
  // either case.
  if (worker_.joinable()) worker_.join();
  KillFfmpeg(ffmpeg_);
}
