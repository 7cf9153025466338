#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sound/ChangeQueue.h"
#include "platform/sound/Synth.h"
#include "platform/sound/outputs/Outputs.h"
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
  auto out = OpenSoundOutput("sdl", NowNs(), warning);
  EXPECT_TRUE(warning.starts_with("varlo: no sound: sdl: the sound system did not start (SDL: "))
      << warning;
  EXPECT_TRUE(
      warning.ends_with(")\nvarlo: VARLO_AUDIO=wav:FILE records the sound in a WAV file instead"))
      << warning;
  out->SetTone(440, NowNs());
  out->Close(NowNs());
}

// A silent device is closed 2 s after the end of the last tone, when the
// idle program asks, and the next tone opens it again; a file (the disk driver) is never closed,
// whose reopening would start it anew.
TEST_F(SdlOutputTest, ASilentDeviceClosesAndTheNextToneReopensIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const int64_t start = NowNs();
  std::string warning;
  auto out = OpenSoundOutput("sdl", start, warning);
  if (!warning.empty()) GTEST_SKIP() << warning;
  out->SetLiveTone(440, NowNs());
  const int64_t stop = NowNs() + 5 * kMs;
  out->SetTone(0, stop);
  // Once the audio thread has rendered the stop, the close is due 2 s after
  // it, and the first look at that time closes the device.
  int64_t due = -1;
  for (int i = 0; i < 500 && (due = out->IdleDueNs()) < stop + 1000 * kMs; ++i) {
    struct timespec pause = {0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  EXPECT_GE(due - stop, 1990 * kMs);
  EXPECT_LE(due - stop, 2150 * kMs);
  out->Idle(due - kMs);
  EXPECT_EQ(out->IdleDueNs(), due) << "not silent for 2 s yet: stays open";
  out->Idle(due);
  EXPECT_EQ(out->IdleDueNs(), -1) << "closed on time: nothing left to wake for";
  out->SetLiveTone(262, NowNs());
  bool running = false;
  for (int i = 0; i < 500 && !(running = out->Running(NowNs())); ++i) {
    struct timespec pause = {0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  EXPECT_TRUE(running) << "open again";
  out->Close(NowNs());

  setenv("SDL_AUDIODRIVER", "disk", 1);
  auto file = OpenSoundOutput("sdl", NowNs(), warning);
  file->SetLiveTone(440, NowNs());
  file->SetTone(0, NowNs());
  EXPECT_EQ(file->IdleDueNs(), -1);
  file->Close(NowNs());
}

}  // namespace
}  // namespace varlo
