#include <gtest/gtest.h>

#include <string_view>

#include "platform/real/Clock.h"

namespace varlo {
namespace {

TEST(WaitUnit, ParsedFromTheEnvironmentText) {
  struct Case {
    const char* text;
    double us;
  };
  const Case cases[] = {
      {nullptr, kDefaultWaitUnitUs},
      {"", kDefaultWaitUnitUs},
      {"1000", 1000},
      {"0.5", 0.5},
      {"33.333", 33.333},
      {"2e3", 2000},
      {"0", kDefaultWaitUnitUs},
      {"-5", kDefaultWaitUnitUs},
      {"abc", kDefaultWaitUnitUs},
      {"12ms", kDefaultWaitUnitUs},
      {"nan", kDefaultWaitUnitUs},
      {"inf", kDefaultWaitUnitUs},
      {"1e300", kDefaultWaitUnitUs},
      {"1e-3", 0.001},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ParseWaitUnitUs(c.text), c.us) << (c.text ? c.text : "(unset)");
    // A value set but not taken is said; unset or taken, nothing.
    const bool taken = c.text == nullptr || *c.text == '\0' || c.us != kDefaultWaitUnitUs ||
                       std::string_view(c.text) == "33.333";
    EXPECT_EQ(WaitUnitWarning(c.text).empty(), taken) << (c.text ? c.text : "(unset)");
  }
  EXPECT_EQ(WaitUnitWarning("a\x1b[2J"),
            "VARLO_WAIT_UNIT_US \"a?[2J\" is not a number of microseconds above 0 and up to 1e9; "
            "33.333 is used");
}

// A clock whose time the test sets; a wait "returns" when the test moves the
// time to (or past) its deadline.
struct FakeTime {
  int64_t now = 1'000'000'000;
  WaitClock Clock(double unitUs) {
    return WaitClock(unitUs, [this] { return now; });
  }
};

constexpr int64_t kMs = 1'000'000;

TEST(WaitClock, ConsecutiveWaitsChainTheirDeadlines) {
  FakeTime t;
  WaitClock clock = t.Clock(1000);  // 1 ms units
  int64_t start = t.now;
  int64_t first = clock.StartWait(100);
  EXPECT_EQ(first, start + 100 * kMs);
  // Woken 1 ms late, then 3 ms of drawing: the next wait still starts at
  // the first deadline, and so does a tone switched meanwhile.
  t.now = first + 4 * kMs;
  EXPECT_EQ(clock.ScheduleTime(), first);
  EXPECT_EQ(clock.StartWait(50), first + 50 * kMs);
}

// A wait for a key ends the chain however soon the key comes: the tone it
// starts is live and dated when the key came. Without one the chain holds,
// however late the program is (a device that stalled keeps it waiting).
TEST(WaitClock, AWaitForAKeyEndsTheChain) {
  const struct {
    int64_t afterNs;
    bool keyWait;
  } cases[] = {
      {20 * kMs, true}, {0, true}, {5000 * kMs, true}, {20 * kMs, false}, {5000 * kMs, false}};
  for (const auto& c : cases) {
    FakeTime t;
    WaitClock clock = t.Clock(1000);
    clock.Anchor();
    const int64_t d = clock.StartWait(100);
    t.now = d + c.afterNs;
    if (c.keyWait) clock.EndChain();
    EXPECT_EQ(clock.Live(), c.keyWait) << c.afterNs;
    EXPECT_EQ(clock.Anchor(), c.keyWait ? t.now : d) << c.afterNs;
    EXPECT_FALSE(clock.Live()) << "the change anchors what follows";
    EXPECT_EQ(clock.StartWait(10), (c.keyWait ? t.now : d) + 10 * kMs);
  }
}

TEST(WaitClock, TheFirstWaitStartsNow) {
  FakeTime t;
  WaitClock clock = t.Clock(1000);
  EXPECT_EQ(clock.ScheduleTime(), t.now);
  EXPECT_EQ(clock.StartWait(0), t.now);
}

// After a pause, the first note's tone is switched, the stave drawn, then
// its hold waited: the hold counts from the switch, not from after the drawing.
TEST(WaitClock, ATonesSwitchAnchorsTheWaitAfterIt) {
  FakeTime t;
  WaitClock clock = t.Clock(1000);
  t.now = clock.StartWait(10) + 35 * kMs;
  clock.EndChain();  // idle at the key loop
  int64_t on = clock.Anchor();
  EXPECT_EQ(on, t.now);
  t.now += 2 * kMs;  // drawing, and the sound output catching up
  EXPECT_EQ(clock.StartWait(100), on + 100 * kMs);
}

// A song of many notes, each wait woken late and followed by drawing: the
// last deadline is exactly the sum of all waits, with fractional units too.
TEST(WaitClock, ASongDoesNotDrift) {
  FakeTime t;
  WaitClock clock = t.Clock(kDefaultWaitUnitUs);
  int64_t start = t.now;
  int64_t deadline = 0;
  uint64_t units = 0;
  for (int note = 0; note < 3000; ++note) {
    uint16_t n = static_cast<uint16_t>(100 + note % 700);
    deadline = clock.StartWait(n);
    units += n;
    t.now = deadline + 2 * kMs;  // late wake-up plus a frame
  }
  double ideal = static_cast<double>(units) * kDefaultWaitUnitUs * 1000.0;
  EXPECT_NEAR(static_cast<double>(deadline - start), ideal, 3000.0 * 0.5 + 1);
}

// A hold of Tempo x Duration is one wait: the same deadline as Tempo waits
// of Duration, each unit count unsigned, the sum kept wide.
TEST(WaitClock, RepeatedWaitsEndWhereTheWaitsOneByOneWould) {
  const struct {
    int times;
    uint16_t n;
  } cases[] = {{30, 400}, {1, 7}, {0, 500}, {-5, 500}, {32767, 65535}, {3, 0}};
  for (const auto& c : cases) {
    FakeTime a, b;
    WaitClock once = a.Clock(kDefaultWaitUnitUs), oneByOne = b.Clock(kDefaultWaitUnitUs);
    int64_t expected = oneByOne.StartWait(0);
    for (int i = 0; i < c.times; ++i) expected = oneByOne.StartWait(c.n);
    EXPECT_EQ(once.StartWaits(c.times, c.n), expected) << c.times << " x " << c.n;
  }
  // Units so long that the sum would leave an int64: capped, never wrapped.
  FakeTime t;
  WaitClock huge = t.Clock(1e9);
  EXPECT_GT(huge.StartWaits(32767, 65535), t.now);
}

// A tone switched with no deadline to belong to has nothing scheduled behind it.
TEST(WaitClock, LiveWhenNothingIsScheduled) {
  FakeTime t;
  WaitClock clock = t.Clock(1000);
  EXPECT_TRUE(clock.Live());
  clock.Anchor();
  EXPECT_FALSE(clock.Live());
  const int64_t d = clock.StartWait(10);
  t.now = d - 5 * kMs;  // woken early, a lead before the deadline
  EXPECT_FALSE(clock.Live());
  t.now = d + 1000 * kMs;
  EXPECT_FALSE(clock.Live());
  clock.EndChain();
  EXPECT_TRUE(clock.Live());
}

}  // namespace
}  // namespace varlo
