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

  Voice voice;
  std::vector<float> expected(SampleAt(400 * kMs));
  int64_t offset = 0;
  RenderQueued(voice, queue, 0, offset, expected);
  const auto played = Played();
  auto firstSound = [](const std::vector<float>& v) {
    return std::find_if(v.begin(), v.end(), [](float x) { return x != 0; }) - v.begin();
  };
  // The device's samples are the synthesiser's, shifted by a fixed amount
  // (where the device's first sample falls on our clock).
  const auto shift = firstSound(played) - firstSound(expected);
  const auto skip = std::max<std::ptrdiff_t>(0, -shift);
  ASSERT_GE(static_cast<std::ptrdiff_t>(played.size()),
            shift + static_cast<std::ptrdiff_t>(expected.size()));
  EXPECT_TRUE(std::equal(expected.begin() + skip, expected.end(), played.begin() + shift + skip));
}

TEST_F(SdlOutputTest, NoDeviceMeansSilenceAndAWarning) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string warning;
  auto out = OpenSoundOutput("", NowNs(), warning);
  EXPECT_TRUE(warning.starts_with("varlo: no sound: ")) << warning;
  out->SetTone(440, NowNs());
  out->Close(NowNs());
}

// A silent device is closed when the idle program asks, and the next tone
// opens it again; a file (the disk driver) is never closed, whose reopening
// would start it anew.
TEST_F(SdlOutputTest, ASilentDeviceClosesAndTheNextToneReopensIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const int64_t start = NowNs();
  std::string warning;
  auto out = OpenSoundOutput("sdl", start, warning);
  if (!warning.empty()) GTEST_SKIP() << warning;
  out->SetLiveTone(440, NowNs());
  out->SetTone(0, NowNs() + 5 * kMs);
  const int64_t due = out->IdleDueNs();
  EXPECT_GE(due, start + 2000 * kMs);
  out->Idle(NowNs());  // not silent for 2 s yet: stays open
  EXPECT_GE(out->IdleDueNs(), 0);
  // Asked as if 3 s had passed, until the audio thread has rendered the stop
  // and its ramp.
  for (int i = 0; i < 500 && out->IdleDueNs() >= 0; ++i) {
    struct timespec pause = {0, 10'000'000};
    nanosleep(&pause, nullptr);
    out->Idle(NowNs() + 3000 * kMs);
  }
  EXPECT_EQ(out->IdleDueNs(), -1) << "closed: nothing left to wake for";
  out->SetLiveTone(262, NowNs());
  EXPECT_GE(out->IdleDueNs(), 0) << "open again";
  out->Close(NowNs());

  setenv("SDL_AUDIODRIVER", "disk", 1);
  auto file = OpenSoundOutput("sdl", NowNs(), warning);
  file->SetLiveTone(440, NowNs());
  file->SetTone(0, NowNs());
  EXPECT_EQ(file->IdleDueNs(), -1);
  file->Close(NowNs());
}

// The device's clock against ours, one callback of 500 samples at a time.
// "Ahead" is how far the render position is past where our clock maps: a
// change made now (its time at least a buffer ahead, the program's waits
// ending early) must not fall into the buffer being rendered, so ahead stays
// within the slack (100 samples here).
TEST(DeviceClockTest, FollowsADeviceThatDriftsWithoutSquashingChanges) {
  constexpr int64_t kSize = 500, kSlack = 100, kMaxLag = 4800;
  auto ahead = [](const DeviceClock& c, int64_t now, int64_t position) {
    return position - (now + c.offset());
  };
  {
    DeviceClock c(kSlack, kMaxLag, false);
    EXPECT_EQ(c.Adjust(300, 0, kSize, std::nullopt, true), 300);
    EXPECT_EQ(ahead(c, 300, 0), 0);
    // In step with our clock: nothing moves.
    for (int64_t k = 1; k < 100; ++k)
      c.Adjust(300 + k * kSize, k * kSize, kSize, std::nullopt, true);
    EXPECT_EQ(c.offset(), -300);
  }
  {
    DeviceClock c(kSlack, kMaxLag, false);
    c.Adjust(300, 0, kSize, 100, false);  // a change made before the device started
    EXPECT_EQ(100 + c.offset(), 0);       // lands on the first sample, not squashed
  }
  {
    // A device 1% fast: the render position runs ahead until the offset
    // moves, during a tone too.
    DeviceClock c(kSlack, kMaxLag, false);
    int64_t now = 0, position = 0, most = 0;
    for (int k = 0; k < 2000; ++k, position += kSize, now += kSize * 99 / 100) {
      c.Adjust(now, position, kSize, std::nullopt, false);
      most = std::max(most, ahead(c, now, position));
    }
    EXPECT_LE(most, kSlack);
    EXPECT_GT(c.offset(), 9000);
  }
  {
    // A device 1% slow: the lag grows while something sounds, and is dropped
    // in the next silence.
    DeviceClock c(kSlack, kMaxLag, false);
    int64_t now = 0, position = 0;
    for (int k = 0; k < 2000; ++k, position += kSize, now += kSize * 101 / 100) {
      c.Adjust(now, position, kSize, std::nullopt, false);
    }
    EXPECT_LT(ahead(c, now, position), -kMaxLag);
    c.Adjust(now, position, kSize, std::nullopt, true);
    EXPECT_EQ(ahead(c, now, position), 0);
  }
  {
    // A file waits for our clock and never drops a lag.
    DeviceClock c(kSlack, kMaxLag, true);
    EXPECT_EQ(c.Adjust(300, 0, kSize, std::nullopt, true), 300);
    EXPECT_EQ(c.Adjust(310, kSize, kSize, std::nullopt, true), 300 + kSize);
    EXPECT_EQ(c.Adjust(50'000, 2 * kSize, kSize, std::nullopt, true), 50'000);
    EXPECT_EQ(c.offset(), -300);
  }
}

}  // namespace
}  // namespace varlo
