#include <gtest/gtest.h>

#include "compose/Compose.h"
#include "compose/ComposeFixture.h"
#include "compose/Transformations.h"

namespace varlo {
namespace {

using test::ComposeFixture;
using test::NoteDuration;
using test::Tone;

class ComposeTransformTest : public ComposeFixture {};

// The state of the random source after `draws` draws from program start.
uint32_t StateAfter(int draws) {
  FakePlatform f;
  Varlo w(f);
  for (int i = 0; i < draws; ++i) RandomBelow(w, 2);
  return w.RandomState;
}

TEST_F(ComposeTransformTest, RandomBelowFromProgramStart) {
  for (auto [n, expected] : {std::pair{2, std::vector<int>{0, 0, 1, 0, 0, 1, 1, 1}},
                             std::pair{4, std::vector<int>{0, 0, 1, 0, 2, 1, 1, 3}}}) {
    FakePlatform f;
    Varlo w(f);
    init(w);  // does not seed or reset the source
    std::vector<int> drawn;
    for (int i = 0; i < 8; ++i) drawn.push_back(RandomBelow(w, n));
    EXPECT_EQ(drawn, expected) << n;
  }
  EXPECT_EQ(StateAfter(1), 1u);
  EXPECT_EQ(StateAfter(2), 134775814u);
}

TEST_F(ComposeTransformTest, RandomSourceIsNotResetByClearOrNewInit) {
  folder.Put("tempo.cfg", "30 x\r\n100 y\r\n400 z\r\n");
  for (int i = 0; i < 3; ++i) RandomBelow(v, 2);
  Compose(v, 7);
  Compose(v, 28);
  EXPECT_EQ(v.RandomState, StateAfter(3));
  // The fourth and fifth draws of the sequence: 0, then 2 of RandomBelow(4).
  EXPECT_EQ(RandomBelow(v, 2), 0);
  EXPECT_EQ(RandomBelow(v, 4), 2);
}

struct TransformCase {
  int16_t code;
  int16_t length;
  std::vector<NoteDuration> before, after;  // slots 1..; the rest stay empty
  int16_t pitch;                            // left in Pitch
  std::vector<Tone> tones;
};

// Each transformation from program start on a song that shows its operation,
// its slot pattern (with the overshoot of the last pass), wrap-around, the
// values it leaves alone and the draws it makes.
TEST_F(ComposeTransformTest, EachTransformationOnASong) {
  const std::vector<Tone> random = {{440, 0, 440}};
  auto notes = [](std::vector<int16_t> ns) {
    std::vector<NoteDuration> out;
    for (int16_t n : ns) out.push_back({n, 100});
    return out;
  };
  const TransformCase cases[] = {
      // HalveDurations: truncation toward zero, rests and markers included.
      {8,
       5,
       {{36, 401}, {0, 1}, {-1, -3}, {5, -32768}, {7, 32767}, {40, 300}},
       {{36, 200}, {0, 0}, {-1, -1}, {5, -16384}, {7, 16383}, {40, 300}},
       5,
       {}},
      // DoubleDurations: wraps past 32767.
      {9,
       6,
       {{36, 16383}, {0, 16384}, {-1, 32767}, {5, -32768}, {7, -1}, {9, 20000}, {40, 300}},
       {{36, 32766}, {0, -32768}, {-1, -2}, {5, 0}, {7, -2}, {9, -25536}, {40, 300}},
       6,
       {}},
      // TransposeUp: notes above 0 only, no upper limit, 32767 wraps.
      {11,
       7,
       notes({-32768, -1, 0, 1, 60, 61, 32767, 20}),
       notes({-32768, -1, 0, 2, 61, 62, -32768, 20}),
       7,
       {}},
      // TransposeDown: 1 becomes a rest; values below 1 stay.
      {12,
       6,
       notes({-32768, -1, 0, 1, 2, 32767, 20}),
       notes({-32768, -1, 0, 0, 1, 32766, 20}),
       6,
       {}},
      // RandomRaise: draws 0 0 1 0 0 for the notes of slots 1 3 4 5 7.
      {13,
       7,
       notes({10, 0, 11, 12, 13, -1, 14, 15}),
       notes({10, 0, 11, 14, 13, -1, 14, 15}),
       7,
       {}},
      // Quicken: divided by 1.0594631, rounded; small values stay.
      {14,
       12,
       {{0, 400},
        {-1, 200},
        {36, 800},
        {36, 100},
        {36, 9},
        {36, 8},
        {36, -8},
        {36, -400},
        {36, 9452},
        {36, -9452},
        {36, 32767},
        {36, -32768},
        {36, 400}},
       {{0, 378},
        {-1, 189},
        {36, 755},
        {36, 94},
        {36, 8},
        {36, 8},
        {36, -8},
        {36, -378},
        {36, 8921},
        {36, -8921},
        {36, 30928},
        {36, -30929},
        {36, 400}},
       12,
       {{1000, 0, 1000}}},
      // RandomStretch: x2 on draw 0, x4 on draw 1, every slot drawn.
      {15,
       8,
       {{0, 100},
        {-1, 100},
        {36, 100},
        {36, 100},
        {36, 100},
        {36, -100},
        {36, 10000},
        {36, -32768},
        {36, 100}},
       {{0, 200},
        {-1, 200},
        {36, 400},
        {36, 200},
        {36, 200},
        {36, -400},
        {36, -25536},
        {36, 0},
        {36, 100}},
       8,
       random},
      // JitterEven: slots 2 4 6 8 and 10 past the song; draws 0 0 1 0 (-2 -2 -1 -2), the rest
      // in slot 6 draws nothing; 1 becomes the restart marker and 2 a rest.
      {16, 9, notes({20, 1, 20, 2, 20, 0, 20, 20, 20, 20, 20}),
       notes({20, -1, 20, 0, 20, 0, 20, 19, 20, 18, 20}), 10, random},
      // JitterOdd: slots 1 3 5 7; draws 0 0 1 for the notes.
      {17, 6, notes({30, 30, 0, 30, 30, 30, 30, 30}), notes({28, 30, 0, 30, 28, 30, 29, 30}), 7,
       random},
      // RaiseScattered: slots 1 4 5 7 10 11; draws 0 0 1 0 0 1.
      {18, 7, notes({40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40}),
       notes({40, 40, 40, 40, 42, 40, 40, 40, 40, 40, 42, 40, 40}), 12, random},
      // LowerScattered: the same slots and draws; 1 becomes -1, 2 a rest.
      {19, 7, notes({40, 40, 40, 40, 1, 40, 40, 40, 40, 40, 2, 40, 40}),
       notes({40, 40, 40, 40, -1, 40, 40, 40, 40, 40, 0, 40, 40}), 12, random},
      // WobbleDownUp: slots 2 and 6, 10 down, 3 and 7, 11 up; draws 0 0 1 0 0 1.
      {20, 9, notes({50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}),
       notes({50, 50, 50, 50, 50, 48, 50, 50, 50, 50, 52, 50, 50}), 12, random},
      {21, 9, notes({50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}),
       notes({50, 50, 50, 50, 50, 52, 50, 50, 50, 50, 48, 50, 50}), 12, random},
      // AddPattern: groups 1-8 and 9-16; slot 17 (SongLength) untouched; rests too, wrapping.
      {24,
       17,
       {{0, 100},
        {-1, 100},
        {32767, 32767},
        {36, -1},
        {36, 100},
        {36, 100},
        {36, 100},
        {36, 100},
        {-32768, -32768},
        {10, 200},
        {10, 200},
        {10, 200},
        {10, 200},
        {10, 200},
        {10, 200},
        {32765, 32500},
        {10, 200}},
       {{3, 400},
        {0, 200},
        {-32765, -32369},
        {37, 0},
        {41, 150},
        {45, 190},
        {40, 500},
        {42, 700},
        {-32765, -32468},
        {11, 300},
        {14, 600},
        {11, 201},
        {15, 250},
        {19, 290},
        {14, 600},
        {-32765, -32436},
        {10, 200}},
       16,
       {{4000, 0, 440}}},
      // RemovePattern: one whole group before slot 9.
      {25,
       9,
       {{3, 300}, {1, 100}, {4, 400}, {1, 1}, {5, 50}, {9, 90}, {4, 400}, {6, 600}, {7, 700}},
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {7, 700}},
       8,
       {{2000, 0, 440}}},
  };
  for (const TransformCase& c : cases) {
    FakePlatform f;
    Varlo w(f);
    init(w);
    for (std::size_t i = 0; i < c.before.size(); ++i) {
      w.Song[i + 1] = {c.before[i].note, c.before[i].duration, SyllableText("la")};
    }
    w.SongLength = c.length;
    w.NotePos = 3;
    w.QuarterNote = 250;
    Compose(w, c.code);
    std::vector<NoteDuration> after;
    for (std::size_t i = 1; i <= c.after.size(); ++i) {
      after.push_back({w.Song[i].Note, w.Song[i].Duration});
      EXPECT_EQ(w.Song[i].Syllable, "la") << c.code << " slot " << i;
    }
    EXPECT_EQ(after, c.after) << c.code;
    for (int i = static_cast<int>(c.after.size()) + 1; i <= kSlots; ++i) {
      ASSERT_EQ((NoteDuration{w.Song[i].Note, w.Song[i].Duration}), (NoteDuration{0, 100}))
          << c.code << " slot " << i;
    }
    EXPECT_EQ(w.Pitch, c.pitch) << c.code;
    EXPECT_EQ(f.tones, c.tones) << c.code;
    EXPECT_EQ(w.SongLength, c.length) << c.code;
    EXPECT_EQ(w.NotePos, 3) << c.code;
    EXPECT_EQ(w.QuarterNote, 250) << c.code;
    EXPECT_EQ(w.Tempo, 1) << c.code;
  }
}

TEST_F(ComposeTransformTest, RightAfterInit) {
  Compose(v, 8);
  EXPECT_EQ(Slots(1), (std::vector<NoteDuration>{{0, 50}}));
  EXPECT_EQ(v.Pitch, 1);
  for (int16_t code : {11, 13}) {
    v.Pitch = 42;
    Compose(v, code);
    EXPECT_EQ(Slots(1), (std::vector<NoteDuration>{{0, 50}})) << code;
    EXPECT_EQ(v.Pitch, 1) << code;
  }
  EXPECT_EQ(v.RandomState, 0u);
}

TEST_F(ComposeTransformTest, RandomRaiseAsTheFirstRandomCommand) {
  LayNotes({30, 31, 32, 33});
  v.SongLength = 4;
  Compose(v, 13);
  EXPECT_EQ(Notes(4), (std::vector<int16_t>{30, 31, 34, 33}));
}

TEST_F(ComposeTransformTest, FullWalksOfAnEmptySongDoNothing) {
  LayNotes({30, 31, 32, 33}, 400);
  for (int16_t length : {0, -1}) {
    v.SongLength = length;
    for (int16_t code : {8, 9, 11, 12, 13, 14, 15}) {
      v.Pitch = 33;
      Compose(v, code);
      EXPECT_EQ(Slots(4), (std::vector<NoteDuration>{{30, 400}, {31, 400}, {32, 400}, {33, 400}}))
          << code;
      EXPECT_EQ(v.Pitch, 33) << code;
    }
  }
  EXPECT_EQ(v.RandomState, 0u);
}

// One draw for each slot whose operation is carried out, and no other.
TEST_F(ComposeTransformTest, DrawsOnlyForTheSlotsOperatedOn) {
  const std::pair<int16_t, int> cases[] = {
      {8, 0},   {9, 0},  {11, 0}, {12, 0}, {14, 0}, {24, 0}, {25, 0}, {13, 8},
      {15, 12}, {16, 4}, {17, 5}, {18, 6}, {19, 6}, {20, 4}, {21, 4},
  };
  for (auto [code, draws] : cases) {
    FakePlatform f;
    Varlo w(f);
    init(w);
    // Rests in slots 3, 6, 9, ...; notes elsewhere, also past the song.
    for (int i = 1; i <= 20; ++i) w.Song[i].Note = static_cast<int16_t>(i % 3 == 0 ? 0 : 36);
    w.SongLength = 12;
    Compose(w, code);
    EXPECT_EQ(w.RandomState, StateAfter(draws)) << code;
  }
}

TEST_F(ComposeTransformTest, AddAndRemovePatternUndoEachOther) {
  std::vector<NoteDuration> song;
  for (int i = 1; i <= 40; ++i) {
    song.push_back({static_cast<int16_t>(32767 - 3 * i), static_cast<int16_t>(-32768 + 7 * i)});
  }
  song[0] = {0, 0};
  song[1] = {-1, 32767};
  song[2] = {32767, -32768};
  for (auto [first, second] : {std::pair<int16_t, int16_t>{24, 25}, {25, 24}}) {
    Lay(song);
    v.SongLength = 37;
    Compose(v, first);
    EXPECT_NE(Slots(40), song);
    EXPECT_EQ(v.Song[37].Note, song[36].note);  // the slot at SongLength stays
    Compose(v, second);
    EXPECT_EQ(Slots(40), song) << first;
    EXPECT_EQ(v.Pitch, 32) << first;
  }
}

TEST_F(ComposeTransformTest, HalvingDoesNotUndoDoublingOrStretching) {
  Lay({{36, 20000}, {36, 300}});
  v.SongLength = 2;
  Compose(v, 9);
  Compose(v, 8);
  EXPECT_EQ(Durations(2), (std::vector<int16_t>{-12768, 300}));

  // After one draw the next three are 0, 1, 0: slot 2 is quadrupled.
  Lay({{36, 100}, {36, 100}, {36, 100}});
  v.SongLength = 3;
  RandomBelow(v, 2);
  Compose(v, 15);
  EXPECT_EQ(Durations(3), (std::vector<int16_t>{200, 400, 200}));
  Compose(v, 8);
  EXPECT_EQ(Durations(3), (std::vector<int16_t>{100, 200, 100}));
}

// The constant 1.0594631, not the twelfth root of 2: these eight values come
// out one nearer to zero.
TEST_F(ComposeTransformTest, QuickenUsesTheRoundedSemitoneRatio) {
  Lay({{36, 9452},
       {36, 20463},
       {36, 28356},
       {36, 31474},
       {36, -9452},
       {36, -20463},
       {36, -28356},
       {36, -31474}});
  v.SongLength = 8;
  Compose(v, 14);
  EXPECT_EQ(Durations(8),
            (std::vector<int16_t>{8921, 19314, 26764, 29707, -8921, -19314, -26764, -29707}));
}

}  // namespace
}  // namespace varlo
