#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sound/ChangeQueue.h"
#include "platform/sound/DeviceClock.h"
#include "platform/sound/Synth.h"
#include "platform/sound/outputs/SoundOutput.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

constexpr int64_t kMs = 1'000'000;

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// SDL's disk driver writes what the device would play into a file.
class SdlOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
  }
  std::vector<float> Played() const {
    const std::string raw = dir.Get("out.raw");
    std::vector<float> out(raw.size() / sizeof(float));
    std::memcpy(out.data(), raw.data(), out.size() * sizeof(float));
    return out;
  }
  test::TempFolder dir;
};

TEST_F(SdlOutputTest, TheDevicePlaysTheSynthesisersSamplesPlacedByClockTime) {
  const int64_t start = NowNs();
  std::string warning;
  auto out = OpenSoundOutput("sdl", start, warning);
  if (!warning.empty()) GTEST_SKIP() << warning;

  // Times ahead of the clock, so every change is queued before it is due.
  struct Change {
    int64_t ns;
    int hz;
  };
  const std::vector<Change> song = {{60 * kMs, 440},    {160 * kMs, 0},  {170 * kMs, 523},
                                    {230'010'417, 659}, {260 * kMs, 0},  {262'500'000, 1760},
                                    {290 * kMs, 30000}, {300 * kMs, 58}, {380 * kMs, 0}};
  ChangeQueue queue;
  for (const Change& c : song) {
    out->SetTone(c.hz, start + c.ns);
    queue.Push({SampleAt(c.ns), c.hz});
  }
  out->Close(start + 400 * kMs);

  Synth synth;
  std::vector<float> expected(SampleAt(400 * kMs));
  RenderQueued(synth, queue, 0, 0, expected);
  const auto played = Played();
  auto firstSound = [](const std::vector<float>& v) {
    return std::find_if(v.begin(), v.end(), [](float x) { return x != 0; }) - v.begin();
  };
  // The device's samples are the synthesiser's, shifted by a fixed latency.
  const auto shift = firstSound(played) - firstSound(expected);
  ASSERT_GE(shift, 0);
  ASSERT_GE(played.size(), shift + expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin() + shift));
}

TEST_F(SdlOutputTest, NoDeviceMeansSilenceAndAWarning) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string warning;
  auto out = OpenSoundOutput("", NowNs(), warning);
  EXPECT_TRUE(warning.starts_with("varlo: no sound: ")) << warning;
  out->SetTone(440, NowNs());
  out->Close(NowNs());
}

// The device's clock against ours, one callback of 500 samples at a time;
// a change made now lands `lead` (1000) samples after the one being rendered.
TEST(DeviceClockTest, FollowsADeviceThatDriftsWithoutSquashingChanges) {
  constexpr int64_t kSize = 500;
  auto lead = [](const DeviceClock& c, int64_t now, int64_t position) {
    return now + c.offset() - position;
  };
  {
    DeviceClock c(1000, 4800, false);
    EXPECT_EQ(c.Adjust(300, 0, kSize, std::nullopt, true), 300);
    EXPECT_EQ(lead(c, 300, 0), 1000);
    // In step with our clock: nothing moves.
    for (int64_t k = 1; k < 100; ++k)
      c.Adjust(300 + k * kSize, k * kSize, kSize, std::nullopt, true);
    EXPECT_EQ(c.offset(), 700);
  }
  {
    DeviceClock c(1000, 4800, false);
    c.Adjust(300, 0, kSize, 100, false);  // a change made before the device started
    EXPECT_EQ(100 + c.offset(), 1000);
  }
  {
    // A device 1% fast: the lead shrinks until it is restored, during a tone too.
    DeviceClock c(1000, 4800, false);
    int64_t now = 0, position = 0, lowest = 1000;
    for (int k = 0; k < 2000; ++k, position += kSize, now += kSize * 99 / 100) {
      c.Adjust(now, position, kSize, std::nullopt, false);
      lowest = std::min(lowest, lead(c, now, position));
    }
    EXPECT_GE(lowest, kSize);
    EXPECT_GT(c.offset(), 1000 + 9000);
  }
  {
    // A device 1% slow: the lag grows while something sounds, and is dropped
    // in the next silence.
    DeviceClock c(1000, 4800, false);
    int64_t now = 0, position = 0;
    for (int k = 0; k < 2000; ++k, position += kSize, now += kSize * 101 / 100) {
      c.Adjust(now, position, kSize, std::nullopt, false);
    }
    EXPECT_GT(lead(c, now, position), 1000 + 4800);
    c.Adjust(now, position, kSize, std::nullopt, true);
    EXPECT_EQ(lead(c, now, position), 1000);
  }
  {
    // A file waits for our clock and never drops a lag.
    DeviceClock c(1000, 4800, true);
    EXPECT_EQ(c.Adjust(300, 0, kSize, std::nullopt, true), 300);
    EXPECT_EQ(c.Adjust(310, kSize, kSize, std::nullopt, true), 300 + kSize);
    EXPECT_EQ(c.Adjust(50'000, 2 * kSize, kSize, std::nullopt, true), 50'000);
    EXPECT_EQ(c.offset(), 700);
  }
}

}  // namespace
}  // namespace varlo
