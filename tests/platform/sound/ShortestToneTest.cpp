/*
 * Feeds timed tone changes to the rule that gives a tone a minimum length and compares what comes
 * out. A helper replays whole streams through a fresh rule for the table of cases, while a second
 * test steps one held stop by hand. The last test checks how the two-millisecond minimum converts
 * into different time units.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/sound/ShortestTone.h"

namespace varlo {
namespace {

using Changes = std::vector<SoundedChange>;

// The rule run over a whole stream, as an output runs it.
Changes Sounded(const Changes& in, int64_t shortest = 10) {
  ShortestTone rule(shortest);
  Changes out;
  for (const SoundedChange& c : in) {
    // A held stop that is due goes out before the new change is taken, so a stop due at 10 and a
    // tone at 10 both appear, in that order.
    if (auto s = rule.TakeDue(c.time)) out.push_back(*s);
    if (auto s = rule.Take(c.time, c.hz)) out.push_back(*s);
  }
  // Flushes a stop still held when the input ends; without it, 440 on and off at 5 would never
  // yield its stop at 15.
  if (auto s = rule.TakeDue(ShortestTone::kForever)) out.push_back(*s);
  return out;
}

TEST(ShortestToneTest, AToneTooShortSoundsItsShortestUnlessTheNextChangeComesFirst) {
  struct Case {
    const char* what;
    Changes in, out;
  };
  // Times count against the default minimum of 10, measured from the latest start: 440 restarted
  // at 3 and stopped at 3 ends at 13.
  const Case cases[] = {
      {"long enough: unchanged",
       {{0, 440}, {10, 0}, {30, 262}, {50, 0}},
       {{0, 440}, {10, 0}, {30, 262}, {50, 0}}},
      {"on and off at once: held to its shortest", {{5, 440}, {5, 0}}, {{5, 440}, {15, 0}}},
      {"a stop held back lets out before a later tone",
       {{0, 440}, {2, 0}, {40, 262}, {40, 0}},
       {{0, 440}, {10, 0}, {40, 262}, {50, 0}}},
      {"the next tone ends it sooner",
       {{0, 440}, {0, 0}, {4, 262}, {30, 0}},
       {{0, 440}, {4, 262}, {30, 0}}},
      {"a new pitch at once ends the one before",
       {{0, 440}, {0, 262}, {20, 0}},
       {{0, 440}, {0, 262}, {20, 0}}},
      {"the same pitch again after a held stop starts anew",
       {{0, 440}, {0, 0}, {3, 440}, {3, 0}},
       {{0, 440}, {3, 440}, {13, 0}}},
      {"a retune to the same pitch changes nothing",
       {{0, 440}, {4, 440}, {6, 0}},
       {{0, 440}, {10, 0}}},
      {"a second stop while one is held changes nothing",
       {{0, 440}, {1, 0}, {2, 0}, {3, -5}},
       {{0, 440}, {10, 0}}},
      {"a stop in silence is nothing", {{0, 0}, {5, -1}}, {}},
      {"the tone after a held stop, right when it falls due",
       {{0, 440}, {0, 0}, {10, 262}},
       {{0, 440}, {10, 0}, {10, 262}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sounded(c.in), c.out) << c.what;
}

TEST(ShortestToneTest, HeldUntilSaysWhenTheHeldStopFallsDue) {
  ShortestTone rule(96);
  rule.Take(1000, 440);
  EXPECT_FALSE(rule.Take(1010, 0));
  EXPECT_EQ(rule.HeldUntil(), 1096);
  // The due time is inclusive: 1000 + 96 = 1096 releases the stop, one unit earlier does not.
  EXPECT_FALSE(rule.TakeDue(1095));
  EXPECT_EQ(rule.TakeDue(1096), (SoundedChange{1096, 0}));
  EXPECT_FALSE(rule.HeldUntil());
}

// The units are written out rather than taken from the code's constants, so
// that the expectations stand on their own.
TEST(ShortestToneTest, TwoMillisecondsInEachUnit) {
  // The argument is one unit's length in nanoseconds: 2,000,000 / 33,333 is just over 60 and gives
  // 60, not 61.
  EXPECT_EQ(ShortestToneIn(1e9 / 48000), 96);  // samples at 48 kHz
  EXPECT_EQ(ShortestToneIn(33'333), 60);       // the default Wait unit
  EXPECT_EQ(ShortestToneIn(1e6), 2);           // milliseconds
  EXPECT_EQ(ShortestToneIn(1e9), 1);           // never 0
}

}  // namespace
}  // namespace varlo
