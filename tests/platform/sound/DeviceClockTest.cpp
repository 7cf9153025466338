#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/sound/ChangeQueue.h"
#include "platform/sound/DeviceClock.h"
#include "platform/sound/DeviceFeed.h"
#include "platform/sound/Synth.h"

namespace varlo {
namespace {

constexpr int64_t kMs = 1'000'000;
// How long the program takes to run once the device has woken it.
constexpr int64_t kWokenNs = 100'000;

// A sound device as the audio thread meets it: buffers of `frames` asked
// for at its own pace (`rate` of ours: 1.001 is 0.1% fast), the first
// `firstNs` after the stream opens, `burst` buffers at a time, no buffer at
// all for `stallNs` from `stallAtNs`. A paced device (a file) is asked as
// fast as the machine goes, and waits for our clock.
struct FakeDevice {
  int64_t frames = 256;
  int64_t firstNs = 5 * kMs;
  double rate = 1.0;
  int burst = 1;
  int64_t stallAtNs = -1, stallNs = 0;
  int catchUp = 1;  // buffers asked for at once when a stall ends
  bool paced = false;

  int64_t AskedNs(int64_t k) const {
    if (paced) return firstNs;
    const int64_t group = k / burst * burst;
    const auto periodNs = static_cast<double>(NsAt(frames)) / rate;
    auto t = firstNs + static_cast<int64_t>(static_cast<double>(group) * periodNs);
    if (stallAtNs >= 0 && t >= stallAtNs) {
      t = std::max(stallAtNs + stallNs,
                   t + stallNs - static_cast<int64_t>((catchUp - 1) * periodNs));
    }
    return t;
  }
};

struct Change {
  int hz;
  int64_t ns;  // until the next change
};

// The program plays `song` through `device` as the real platform does: each
// change made when the device has played up to its time less the lead (the
// first one live), woken by the device or by its own timeout, `lateNs`
// after it could have been every `lateEvery`-th time (a busy machine).
// Gives the output sample on which each change landed; `held` counts the
// buffers the device held for a change not yet made.
std::vector<int64_t> Play(const FakeDevice& device, const std::vector<Change>& song,
                          int64_t lateNs = 0, int lateEvery = 0, int* held = nullptr) {
  DeviceClock clock(0, device.paced);
  clock.Restart(0, 1);
  ChangeQueue queue;
  Voice voice;
  std::vector<int64_t> landed;
  struct Context {
    std::vector<int64_t>* landed;
    int64_t position;
  } context{&landed, 0};
  auto took = [](void* c, const ToneChange&, int64_t frame) {
    auto* ctx = static_cast<Context*>(c);
    ctx->landed->push_back(ctx->position + frame);
  };
  const int64_t leadNs = DeviceFeed(0, static_cast<int>(device.frames)).LeadNs();
  std::vector<float> buffer(static_cast<size_t>(device.frames));

  size_t next = 0;     // the change the program makes next
  int64_t timeNs = 0;  // its clock time
  int64_t wakeNs = 0;  // when the program runs next; -1: woken by the device
  int64_t position = 0, k = 0;
  int64_t askedNs = device.AskedNs(0);
  auto late = [&] {
    return lateEvery > 0 && next % static_cast<size_t>(lateEvery) == 0 ? lateNs : 0;
  };
  auto wait = [&](int64_t nowNs) {
    const int64_t left = clock.UntilPlayedNs(timeNs - leadNs, nowNs);
    wakeNs = left <= 0 ? nowNs + late() : nowNs + left;
  };
  while (landed.size() < song.size()) {
    if (next < song.size() && wakeNs <= askedNs) {
      const int64_t nowNs = wakeNs;
      if (next > 0 && clock.UntilPlayedNs(timeNs - leadNs, nowNs) > 0) {
        wait(nowNs);  // a timeout: asks again
        continue;
      }
      queue.Push({SampleAt(timeNs), song[next].hz, next == 0});
      timeNs += song[next].ns;
      ++next;
      clock.MadeUntil(next < song.size() ? timeNs : DeviceClock::kAllMade);
      wakeNs = std::numeric_limits<int64_t>::max();
      if (next < song.size()) wait(nowNs);
      continue;
    }
    const int64_t nowNs = askedNs;
    const ToneChange* first = queue.Front();
    if (!clock.Begin(nowNs, position, first ? std::optional(first->sample) : std::nullopt,
                     first == nullptr && voice.synth.Silent() && !voice.rule.HeldUntil())) {
      position += device.frames;  // the silent buffer a stream starts with
      askedNs = std::max(device.AskedNs(++k), nowNs);
      continue;
    }
    const int64_t due = clock.RenderAtNs(nowNs, position, device.frames);
    if (due > nowNs) {
      if (held) ++*held;
      askedNs = due;
      continue;
    }
    context.position = position;
    RenderQueued(voice, queue, position, clock.offset(), buffer, took, &context);
    position += device.frames;
    clock.Rendered(position);
    askedNs = std::max(device.AskedNs(++k), nowNs);
    if (next < song.size() && next > 0 && clock.UntilPlayedNs(timeNs - leadNs, nowNs) <= 0)
      wakeNs = std::min(wakeNs, nowNs + kWokenNs + late());
    EXPECT_LT(nowNs, 20'000 * kMs) << "the song never ended";
    if (nowNs >= 20'000 * kMs) break;
  }
  return landed;
}

// Two notes of a greeting, a gap, a long note, a rest, a short one.
const std::vector<Change> kSong = {
    {440, 300 * kMs}, {262, 300 * kMs},   {0, 10 * kMs}, {660, 1000 * kMs},
    {0, 25 * kMs},    {880, 120'010'417}, {0, 0}};

// Every change lands exactly its song's distance after the one before:
// no note or silence longer or shorter by a sample.
void ExpectWhole(const std::vector<int64_t>& landed, const char* what) {
  ASSERT_EQ(landed.size(), kSong.size()) << what;
  int64_t timeNs = 0;
  for (size_t i = 1; i < kSong.size(); ++i) {
    const int64_t start = timeNs;
    timeNs += kSong[i - 1].ns;
    EXPECT_EQ(landed[i] - landed[i - 1], SampleAt(timeNs) - SampleAt(start))
        << what << ": change " << i;
  }
}

TEST(DeviceClockTest, EveryNoteIsWholeWhateverTheDeviceDoes) {
  struct Case {
    const char* what;
    FakeDevice device;
    int64_t lateNs = 0;
    int lateEvery = 0;
  };
  const Case cases[] = {
      {"in step", {}},
      {"1024 frames", {.frames = 1024}},
      {"starts 1.4 s late", {.firstNs = 1400 * kMs}},
      {"starts after the bound", {.firstNs = 2600 * kMs}},
      {"stalls 300 ms in the long note", {.stallAtNs = 1000 * kMs, .stallNs = 300 * kMs}},
      {"stalls past the bound", {.stallAtNs = 700 * kMs, .stallNs = 2500 * kMs}},
      {"stalls, then catches up 8 buffers at once",
       {.stallAtNs = 1590 * kMs, .stallNs = 300 * kMs, .catchUp = 8}},
      {"gives a buffer, then waits 1.9 s for its server",
       {.stallAtNs = 6 * kMs, .stallNs = 1900 * kMs, .catchUp = 4}},
      {"two buffers at a time", {.burst = 2}},
      {"0.1% fast", {.rate = 1.001}},
      {"0.1% slow", {.rate = 0.999}},
      {"128 frames, fast and in bursts", {.frames = 128, .rate = 1.001, .burst = 2}},
      {"a file", {.paced = true}},
      {"a file, the program often 40 ms late", {.paced = true}, 40 * kMs, 2},
      {"a file, the program often 300 ms late", {.paced = true}, 300 * kMs, 2},
      {"a file, the program 3 s late", {.paced = true}, 3000 * kMs, 3},
  };
  for (const Case& c : cases) ExpectWhole(Play(c.device, kSong, c.lateNs, c.lateEvery), c.what);
}

// The lead covers a device that asks for two buffers at once: the program
// has made every change before the device wants it, so no buffer is held.
TEST(DeviceClockTest, TheLeadCoversTwoBuffersAskedAtOnce) {
  const FakeDevice devices[] = {
      {}, {.burst = 2}, {.frames = 1024, .burst = 2}, {.frames = 128, .rate = 1.001, .burst = 2}};
  for (const FakeDevice& device : devices) {
    SCOPED_TRACE(device.frames * 10 + device.burst);
    int held = 0;
    ExpectWhole(Play(device, kSong, 0, 0, &held), "in bursts");
    EXPECT_EQ(held, 0);
  }
}

// The program's waits follow the device: a stream that starts late delays
// the song by as much (up to the bound), a stall by its length.
TEST(DeviceClockTest, TheProgramWaitsWithTheDevice) {
  DeviceClock clock(0, false);
  clock.Restart(0, 1);
  EXPECT_FALSE(clock.Started(0));
  EXPECT_EQ(clock.UntilPlayedNs(10 * kMs, 0), DeviceClock::kBoundNs) << "waits for the start";
  // Past the bound, our clock.
  EXPECT_EQ(clock.UntilPlayedNs(2100 * kMs, 2050 * kMs), 50 * kMs);
  EXPECT_FALSE(clock.Begin(1 * kMs, 0, SampleAt(10 * kMs), false)) << "the silent buffer";
  EXPECT_FALSE(clock.Started(2050 * kMs));
  EXPECT_TRUE(clock.Begin(2050 * kMs, 0, SampleAt(10 * kMs), false));
  EXPECT_FALSE(clock.Started(2050 * kMs)) << "a first buffer may be asked for long before it plays";
  EXPECT_EQ(clock.offset(), -SampleAt(10 * kMs)) << "what was queued plays from the start";
  clock.Rendered(256);
  EXPECT_GT(clock.UntilPlayedNs(20 * kMs, 2051 * kMs), 0);
  clock.Begin(2055 * kMs, 256, std::nullopt, false);
  EXPECT_TRUE(clock.Started(2055 * kMs));
  clock.Rendered(512);
  EXPECT_LE(clock.UntilPlayedNs(10 * kMs + NsAt(500), 2056 * kMs), 0);
  const std::string report = clock.Report();
  EXPECT_NE(report.find("started late 1 time (at worst 2.05 s)"), std::string::npos) << report;
  EXPECT_NE(report.find("past 2 s"), std::string::npos) << report;
}

// A device that stops asking for buffers while a note sounds holds the song
// up by as long, up to the bound of 2 s after its last buffer; past it the
// song goes on by the program's clock. After the run a stall of 100 ms or
// more is said, and whether the song waited for all of it.
TEST(DeviceClockTest, AStallHoldsTheSongUpToTheBound) {
  struct Case {
    int64_t gapNs;        // between the buffers before and after the stall
    int64_t endsAfterNs;  // the wait's end after the buffer before the stall
    const char* said;
  } cases[] = {
      {90 * kMs, 90 * kMs, ""},
      {300 * kMs, 300 * kMs,
       "varlo: the sound device stalled 1 time (0.30 s in all); the song waited for it"},
      {1500 * kMs, 1500 * kMs,
       "varlo: the sound device stalled 1 time (1.50 s in all); the song waited for it"},
      {2500 * kMs, 2000 * kMs,
       "varlo: the sound device stalled 1 time (2.50 s in all); kept the song waiting past 2 s, "
       "after which it went on without it (late, not cut)"},
  };
  const int64_t periodNs = NsAt(256);
  constexpr int kBefore = 94;  // the buffer before the stall, about 500 ms in
  const int64_t lastNs = 1 * kMs + kBefore * periodNs;
  // A clock time that the buffer after the stall renders.
  const int64_t wantNs = lastNs + periodNs + 1 * kMs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gapNs / kMs);
    DeviceClock clock(0, false);
    clock.Restart(0);
    clock.MadeUntil(60'000 * kMs);  // a song plays
    auto askedNs = [&](int64_t k) {
      return k <= kBefore ? 1 * kMs + k * periodNs
                          : lastNs + c.gapNs + (k - kBefore - 1) * periodNs;
    };
    auto woken = [&] {
      uint64_t n = 0;
      return read(clock.WakeFd(), &n, sizeof n) == sizeof n;
    };
    // The program starts its wait at 400 ms and sleeps as the clock says,
    // unless the device wakes it first.
    int64_t k = 0, wakeNs = 400 * kMs, endedNs = -1;
    while (endedNs < 0 && wakeNs < 10'000 * kMs) {
      if (askedNs(k) <= wakeNs) {
        const int64_t nowNs = askedNs(k);
        ASSERT_TRUE(clock.Begin(nowNs, k * 256, std::nullopt, false));
        clock.Rendered(++k * 256);
        if (woken()) wakeNs = nowNs;
        continue;
      }
      const int64_t left = clock.UntilPlayedNs(wantNs, wakeNs);
      if (left <= 0) {
        endedNs = wakeNs;
      } else {
        wakeNs += left;
      }
    }
    EXPECT_EQ(endedNs - lastNs, c.endsAfterNs);
    for (; askedNs(k) < 4'000 * kMs; ++k) {  // the device comes back
      clock.Begin(askedNs(k), k * 256, std::nullopt, false);
      clock.Rendered((k + 1) * 256);
    }
    EXPECT_EQ(clock.Report(), c.said);
  }
}

// A rest makes no change: a device never holds its buffer for one while the
// program waits for that buffer to be played, at a stream's start (a
// greeting that begins with a rest) or on a file paced by our clock.
TEST(DeviceClockTest, ARestNeverWaitsForAChangeThatWillNotCome) {
  for (const bool paced : {false, true}) {
    SCOPED_TRACE(paced ? "a file" : "a device with a clock of its own");
    DeviceClock clock(0, paced);
    clock.Restart(0);
    clock.MadeUntil(2 * kMs);  // a rest of 2 ms is the first wait
    EXPECT_GT(clock.UntilPlayedNs(2 * kMs, 0), 0) << "waits for the device";
    ASSERT_TRUE(clock.Begin(1 * kMs, 0, std::nullopt, true));
    EXPECT_LE(clock.RenderAtNs(1 * kMs, 0, 256), 1 * kMs) << "rendered at once";
    clock.Rendered(256);
    EXPECT_LE(clock.UntilPlayedNs(2 * kMs, 1 * kMs), 0);
    // The program, busy between two waits, has yet to make the change of
    // the next one: now the buffer that would pass it is held.
    clock.MadeUntil(8 * kMs);
    if (!paced) {
      ASSERT_TRUE(clock.Begin(2 * kMs, 256, std::nullopt, true));
      EXPECT_GT(clock.RenderAtNs(2 * kMs, 256, 256), 2 * kMs) << "held for the change";
    }
  }
}

// What is said after the run is what the user heard: a late start or a
// pause while nothing sounds and no song plays costs nothing and is not said.
TEST(DeviceClockTest, OnlyWhatWasHeardIsSaid) {
  DeviceClock clock(0, false);
  clock.Restart(0);
  clock.Begin(500 * kMs, 0, std::nullopt, true);  // a start late, in silence
  clock.Rendered(256);
  clock.Begin(505 * kMs, 256, std::nullopt, true);
  clock.Rendered(512);
  clock.Begin(905 * kMs, 9600, std::nullopt, true);  // a pause in the key loop
  clock.Rendered(9856);
  EXPECT_EQ(clock.Report(), "");
  clock.MadeUntil(2000 * kMs);  // a song plays: its rest waits with the device
  clock.Begin(1305 * kMs, 9856, std::nullopt, true);
  clock.Rendered(10112);
  EXPECT_NE(clock.Report().find("stalled 1 time (0.40 s in all)"), std::string::npos)
      << clock.Report();
}

// The program sleeps in poll on WakeFd: it becomes readable when the device
// passes the time asked about, not before.
TEST(DeviceClockTest, TheWakeDescriptorTellsWhenTheDeviceGotThere) {
  DeviceClock clock(0, false);
  clock.Restart(0);
  clock.Begin(1 * kMs, 0, std::nullopt, true);
  clock.Rendered(256);
  ASSERT_GE(clock.WakeFd(), 0);
  EXPECT_GT(clock.UntilPlayedNs(NsAt(600), 2 * kMs), 0);
  auto readable = [&] {
    uint64_t n = 0;
    return read(clock.WakeFd(), &n, sizeof n) == sizeof n;
  };
  clock.Begin(6 * kMs, 256, std::nullopt, false);
  clock.Rendered(512);
  EXPECT_FALSE(readable());
  clock.Begin(11 * kMs, 512, std::nullopt, false);
  clock.Rendered(768);
  EXPECT_TRUE(readable());
  EXPECT_TRUE(clock.Report().empty()) << clock.Report();
}

}  // namespace
}  // namespace varlo
