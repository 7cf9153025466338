/*
 * Checks which song slots the composing walks visit, in what order and with what Pitch left
 * behind, then runs Compose itself over songs of extreme values. Visit turns a walk into a list of
 * slot numbers by handing it lambdas that only record, so the first two tests can compare walks
 * with tables without changing a note. SongLength carries a case's input and Pitch part of its
 * result, so both are set where a walk depends on them. The last test builds its own Varlo for
 * each length and code and compares the song before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "compose/Compose.h"
#include "compose/ComposeFixture.h"
#include "compose/Walks.h"

namespace varlo {
namespace {

using test::ComposeFixture;
using test::NoteDuration;

enum class Walk { Full, PairsFrom0, PairsFromMinus1, Sixes, Fours, Eights };

const char* Name(Walk w) {
  switch (w) {
    case Walk::Full:
      return "full";
    case Walk::PairsFrom0:
      return "pairs from 0";
    case Walk::PairsFromMinus1:
      return "pairs from -1";
    case Walk::Sixes:
      return "sixes";
    case Walk::Fours:
      return "fours";
    case Walk::Eights:
      return "eights";
  }
  // Reached only by a value that is no enumerator; with no default label, a compiler can warn when
  // a new Walk is left out of the switch.
  return "?";
}

class ComposeWalksTest : public ComposeFixture {
 protected:
  // The slot numbers a walk operates on, in order. The fours walk marks its
  // second operation with a minus sign; the eights walk checks its steps.
  std::vector<int> Visit(Walk w) {
    std::vector<int> seen;
    // The number comes from the slot's address, so a walk must pass a reference into v.Song
    // itself; one to a copy would give a meaningless number.
    auto slot = [&](SongSlot& s) { return static_cast<int>(&s - &v.Song[0]); };
    auto record = [&](SongSlot& s) { seen.push_back(slot(s)); };
    switch (w) {
      case Walk::Full:
        walks::Full(v, record);
        break;
      case Walk::PairsFrom0:
        walks::Pairs(v, 0, record);
        break;
      case Walk::PairsFromMinus1:
        walks::Pairs(v, -1, record);
        break;
      case Walk::Sixes:
        walks::Sixes(v, record);
        break;
      case Walk::Fours:
        walks::Fours(v, record, [&](SongSlot& s) { seen.push_back(-slot(s)); });
        break;
      case Walk::Eights:
        walks::Eights(v, [&](SongSlot& s, int step) {
          // Steps count 0 to 7 within a group: slot 9 opens the second group with (9 - 1) % 8 = 0
          // and slot 16 closes it with 7.
          EXPECT_EQ(step, (slot(s) - 1) % 8);
          record(s);
        });
        break;
    }
    return seen;
  }
};

// Both ends are included, so Range(1, 8) holds eight numbers. With last below first - 1 the
// negative size would become a huge unsigned one and the vector would throw.
std::vector<int> Range(int first, int last) {
  std::vector<int> r(last - first + 1);
  std::iota(r.begin(), r.end(), first);
  return r;
}

struct WalkCase {
  Walk walk;
  int16_t length;
  std::vector<int> slots;
  int16_t pitch;  // left by the walk; Pitch starts at 33
};

TEST_F(ComposeWalksTest, SlotsVisitedAndPitchLeft) {
  // Passes are whole: Sixes at length 7 takes 1, 4, 5 and leaves Pitch at 6, which is below 7, so
  // 7, 10, 11 follow and Pitch ends at 12. Eights wants a slot beyond the group: length 16 gives
  // only 1 to 8, as 8 + 8 is not below 16, while 17 gives both groups.
  const WalkCase cases[] = {
      {Walk::Full, 5, {1, 2, 3, 4, 5}, 5},
      {Walk::Full, 1, {1}, 1},
      {Walk::Full, 0, {}, 33},
      {Walk::Full, -1, {}, 33},
      {Walk::PairsFrom0, 5, {2, 4, 6}, 6},
      {Walk::PairsFrom0, 1, {2}, 2},
      {Walk::PairsFrom0, 0, {}, 0},
      {Walk::PairsFrom0, -1, {}, 0},
      {Walk::PairsFromMinus1, 4, {1, 3, 5}, 5},
      {Walk::PairsFromMinus1, 5, {1, 3, 5}, 5},
      {Walk::PairsFromMinus1, 0, {1}, 1},
      {Walk::PairsFromMinus1, -1, {}, -1},
      {Walk::Sixes, 7, {1, 4, 5, 7, 10, 11}, 12},
      {Walk::Sixes, 6, {1, 4, 5}, 6},
      {Walk::Sixes, 1, {1, 4, 5}, 6},
      {Walk::Sixes, 0, {}, 0},
      {Walk::Sixes, -1, {}, 0},
      {Walk::Fours, 5, {2, -3, 6, -7}, 8},
      {Walk::Fours, 4, {2, -3}, 4},
      {Walk::Fours, 1, {2, -3}, 4},
      {Walk::Fours, 0, {}, 0},
      {Walk::Fours, -1, {}, 0},
      {Walk::Eights, 16, Range(1, 8), 8},
      {Walk::Eights, 17, Range(1, 16), 16},
      {Walk::Eights, 9, Range(1, 8), 8},
      {Walk::Eights, 8, {}, 0},
      {Walk::Eights, 0, {}, 0},
      {Walk::Eights, -1, {}, 0},
  };
  for (const WalkCase& c : cases) {
    v.SongLength = c.length;
    // No walk that runs a pass here ends on 33, so the Full rows that expect 33 show that Pitch
    // was not written at all.
    v.Pitch = 33;
    EXPECT_EQ(Visit(c.walk), c.slots) << Name(c.walk) << " " << c.length;
    EXPECT_EQ(v.Pitch, c.pitch) << Name(c.walk) << " " << c.length;
  }
}

struct LongWalkCase {
  Walk walk;
  int16_t length;
  std::size_t count;
  int last;       // the last slot operated on
  int16_t pitch;  // may count past slot 500
};

// At the end of a full song the last pass of some walks runs past slot 500;
// those steps are skipped and only Pitch counts through them.
TEST_F(ComposeWalksTest, TheLastPassNeverGoesPastSlot500) {
  // Sixes at 500 makes 83 whole passes, 249 slots, then one from 498 that reaches 499 but skips
  // 502 and 503: 250 slots, with Pitch at 504. Eights stops at 496, since 496 + 8 is not below
  // 500.
  const LongWalkCase cases[] = {
      {Walk::Full, 500, 500, 500, 500},
      {Walk::Full, 499, 499, 499, 499},
      {Walk::PairsFrom0, 500, 250, 500, 500},
      {Walk::PairsFrom0, 499, 250, 500, 500},
      {Walk::PairsFromMinus1, 500, 250, 499, 501},
      {Walk::PairsFromMinus1, 499, 250, 499, 499},
      {Walk::Sixes, 500, 250, 499, 504},
      {Walk::Sixes, 499, 250, 499, 504},
      {Walk::Fours, 500, 250, 499, 500},
      {Walk::Fours, 499, 250, 499, 500},
      {Walk::Eights, 500, 496, 496, 496},
      {Walk::Eights, 499, 496, 496, 496},
  };
  for (const LongWalkCase& c : cases) {
    v.SongLength = c.length;
    std::vector<int> seen = Visit(c.walk);
    // Drops the minus signs of the fours walk, which would upset the order checks and the
    // comparison with last.
    for (int& s : seen) s = std::abs(s);
    EXPECT_EQ(seen.size(), c.count) << Name(c.walk) << " " << c.length;
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << Name(c.walk) << " " << c.length;
    // Sorted order still allows equal neighbours; this rules them out, so no slot is operated on
    // twice.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << Name(c.walk);
    // front() and back() are undefined on an empty vector, so the test stops here instead.
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.front(), 1) << Name(c.walk) << " " << c.length;
    EXPECT_EQ(seen.back(), c.last) << Name(c.walk) << " " << c.length;
    EXPECT_EQ(v.Pitch, c.pitch) << Name(c.walk) << " " << c.length;
  }
}

// Every transformation over a song of extreme values, for the lengths at
// both ends: nothing outside slots 1 to 500 is touched (slot 0 and the
// counters stored after the song keep their values), note commands leave
// durations and values below 1 alone, duration commands leave notes alone.
TEST_F(ComposeWalksTest, EveryTransformationStaysInsideTheSong) {
  // The 12 notes and 7 durations share no common factor, so their pairing repeats only after 84
  // slots and every combination occurs in the song.
  const int16_t noteValues[] = {-32768, -32767, -2, -1, 0, 1, 2, 59, 60, 61, 32766, 32767};
  const int16_t durationValues[] = {-32768, -1, 0, 1, 100, 16384, 32767};
  const std::vector<int16_t> durationCodes = {8, 9, 14, 15};
  const std::vector<int16_t> noteCodes = {11, 12, 13, 16, 17, 18, 19, 20, 21};
  for (int16_t length : {0, -1, 1, 499, 500}) {
    for (int16_t code : {8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25}) {
      FakePlatform f;
      Varlo w(f);
      init(w);
      w.Song[0] = {12345, -4321, SyllableText("sentinel")};
      for (int i = 1; i <= kSlots; ++i) {
        w.Song[i].Note = noteValues[i % std::size(noteValues)];
        w.Song[i].Duration = durationValues[i % std::size(durationValues)];
      }
      const auto before = w.Song;
      w.SongLength = length;
      w.NotePos = 77;
      w.Pitch = 33;
      Compose(w, code);

      EXPECT_EQ(w.Song[0].Note, 12345) << code << " " << length;
      EXPECT_EQ(w.Song[0].Duration, -4321) << code << " " << length;
      EXPECT_EQ(w.Song[0].Syllable, "sentinel") << code << " " << length;
      EXPECT_EQ(w.SongLength, length) << code;
      EXPECT_EQ(w.NotePos, 77) << code;
      EXPECT_EQ(w.Tempo, 1) << code;
      EXPECT_EQ(w.InterNote, 1) << code;
      EXPECT_EQ(w.QuarterNote, 400) << code;
      const bool durations = std::ranges::count(durationCodes, code) > 0;
      const bool notes = std::ranges::count(noteCodes, code) > 0;
      for (int i = 1; i <= kSlots; ++i) {
        const SongSlot &was = before[i], &is = w.Song[i];
        // Codes 24 and 25 are in neither list, so this loop asks nothing of them; they are checked
        // by the round trip below.
        const bool noteKept = durations || (notes && was.Note < 1);
        if (noteKept) {
          ASSERT_EQ(is.Note, was.Note) << code << " " << length << " slot " << i;
        }
        if (notes) {
          ASSERT_EQ(is.Duration, was.Duration) << code << " " << length << " slot " << i;
        }
      }
      // 24 and 25 must undo each other exactly, even for the extreme values, in whichever order
      // they run.
      if (code == 24 || code == 25) {
        Compose(w, code == 24 ? 25 : 24);
        for (int i = 1; i <= kSlots; ++i) {
          // The extra parentheses are needed: the preprocessor does not group by braces and would
          // split the macro's arguments at the comma.
          ASSERT_EQ((NoteDuration{w.Song[i].Note, w.Song[i].Duration}),
                    (NoteDuration{before[i].Note, before[i].Duration}))
              << code << " " << length << " slot " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace varlo
