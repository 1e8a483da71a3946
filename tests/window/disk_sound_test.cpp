// The window's sound on SDL's disk back end with its clock set slow and fast (the back end
// sleeps SDL_DISKAUDIODELAY ms for each 10 ms buffer), end to end in real time: the stream
// starts only at the start and where the seek ends, every card sample between is played once,
// and the device is followed, not left to drift. Only what holds on a busy machine is judged
// here (the back end oversleeps by what the scheduler gives it); how closely the rate follows
// a device clock is judged on simulated clocks in resampler_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "host/session/real_time.h"
#include "host/scratch.h"
#include "host/window/sdl_audio.h"
#include "test_support.h"

TEST(WindowSound, ADiskDeviceSlowOrFastPlaysAtTheMachinesPace) {
  for (const char* delay : {"11", "9"}) {  // ms slept per 10 ms buffer: 10% slow, 10% fast
    const host_test::ScratchDirectory dir("disk sound");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir.path / "sound.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", delay, 1);
    test_support::FreshMachine();
    PortOptions* options = test_support::ParseAsMain({"--seed", "1", "--start-at", "scene 2", "--stop-at", "1600"});
    ASSERT_NE(options, nullptr);
    RealTime time(options->fps);
    SdlAudioSink audio;
    Session session(*options, {time, {}, &audio});
    EXPECT_EQ(session.Run(), 0);
    unsetenv("SDL_AUDIODRIVER"), unsetenv("SDL_DISKAUDIOFILE"), unsetenv("SDL_DISKAUDIODELAY");
    const ResamplerStats& stats = audio.LastStats();
    const double cardRate = 8547, deviceRate = 48000;  // the rate asked for, which the back end takes
    EXPECT_GT(stats.consumed, 6u * 8547) << delay;  // seven seconds of the card's stream played
    // The start and the seek's end: a stall of the device or the machine would need seconds
    // to lose the stream.
    EXPECT_LE(stats.resyncs, 2u) << delay;
    // The device's pace as measured: card samples made per device sample asked, relative. A
    // busy machine oversleeps the back end beyond the 15% that is followed; the backlog then
    // grows by the rest, which is allowed for.
    const double deviceSeconds = static_cast<double>(stats.produced + stats.starved) / deviceRate;
    const double offset = (static_cast<double>(stats.consumed) + stats.backlog) / cardRate / deviceSeconds - 1;
    const double beyond = std::max(0.0, offset - 0.15) * deviceSeconds * cardRate;
    // Not followed, the slow device would end 0.7 s behind and the fast one starve a tenth
    // of the time; a busy machine's stalls of a few tens of ms stay well inside both bounds.
    EXPECT_LT(stats.backlog, audio.TargetBacklog() + 0.35 * cardRate + beyond) << delay;
    EXPECT_LT(stats.starved, stats.produced / 20) << delay;
    std::printf("disk device sleeping %s ms a 10 ms buffer: measured %+.4f, correction %+.4f, backlog %.0f (target %.0f), "
                "%llu card samples, %llu device samples, %llu restarts, %llu starved\n",
                delay, offset, stats.correction, stats.backlog, audio.TargetBacklog(),
                static_cast<unsigned long long>(stats.consumed), static_cast<unsigned long long>(stats.produced),
                static_cast<unsigned long long>(stats.resyncs), static_cast<unsigned long long>(stats.starved));
  }
}
