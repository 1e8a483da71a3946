// The window's sound on SDL's disk back end with its clock set slow and fast (the back end
// sleeps SDL_DISKAUDIODELAY ms for each 10 ms buffer): a part of the show played in real time
// keeps the card's backlog near its target, is not left waiting, and restarts the stream only at
// the start and where the seek ends; the rate correction is the device clock's offset.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/real_time.h"
#include "host/scratch.h"
#include "host/sdl_audio.h"
#include "test_support.h"

TEST(WindowSound, ADiskDeviceSlowOrFastPlaysAtTheMachinesPace) {
  const struct {
    const char* delay;  // ms slept per 10 ms buffer
    double correction;  // card samples per device sample against nominal, minus 1: speed - 1 inverted
  } cases[] = {{"11", 11.0 / 10 - 1}, {"9", 9.0 / 10 - 1}};
  for (const auto& c : cases) {
    const host_test::ScratchDirectory dir("disk sound");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir.path / "sound.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", c.delay, 1);
    test_support::FreshMachine();
    PortOptions* options = test_support::ParseAsMain({"--seed", "1", "--start-at", "scene 2", "--stop-at", "1600"});
    ASSERT_NE(options, nullptr);
    RealTime time(options->fps);
    SdlAudioSink audio;
    Session session(*options, {time, {}, &audio});
    EXPECT_EQ(session.Run(), 0);
    unsetenv("SDL_AUDIODRIVER"), unsetenv("SDL_DISKAUDIOFILE"), unsetenv("SDL_DISKAUDIODELAY");
    const ResamplerStats& stats = audio.LastStats();
    EXPECT_GT(stats.consumed, 6u * 8547) << c.delay;  // seven seconds of the card's stream played
    EXPECT_LE(stats.resyncs, 2u) << c.delay;
    // A loaded machine may stall the show for a moment; a device not followed starves for seconds.
    EXPECT_LT(stats.starved, stats.produced / 1000) << c.delay;
    EXPECT_NEAR(stats.backlog, audio.TargetBacklog(), audio.TargetBacklog()) << c.delay;  // not drifting away
    // Oversleeping makes the device slower than its delay says: a little more correction.
    EXPECT_GE(stats.correction, c.correction - 0.005) << c.delay;
    EXPECT_LE(stats.correction, c.correction + 0.04) << c.delay;
    std::printf("disk device sleeping %s ms a 10 ms buffer: correction %+.4f, backlog %.0f (target %.0f), "
                "%llu card samples, %llu device samples, %llu restarts, %llu starved\n",
                c.delay, stats.correction, stats.backlog, audio.TargetBacklog(),
                static_cast<unsigned long long>(stats.consumed), static_cast<unsigned long long>(stats.produced),
                static_cast<unsigned long long>(stats.resyncs), static_cast<unsigned long long>(stats.starved));
  }
}
