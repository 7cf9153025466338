#include <gtest/gtest.h>

#include "app/Step.h"
#include "core/Init.h"
#include "platform/fake/FakePlatform.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

using Tone = FakePlatform::Tone;

// A platform and a state of their own, initialised, for one case of a table.
struct Fresh {
  explicit Fresh(const std::string& folder = {}) {
    if (!folder.empty()) p.files.SetFolder(folder);
    init(v);
  }
  // Types `keys`, then "q" at once, or `late` a second after the start (once
  // a play has ended) when given, and runs the loop.
  Varlo& Run(std::string_view keys, std::string_view late = {}) {
    p.Type(keys);
    if (late.empty()) {
      p.Type("q");
    } else {
      p.TypeAt(1'000'000, late);
    }
    Step(v);
    return v;
  }
  FakePlatform p;
  Varlo v{p};
};

class StepTest : public ::testing::Test {
 protected:
  StepTest() {
    init(v);
    v.Tempo = 1;
    v.InterNote = 1;
  }
  // Runs the loop over `keys` and a closing "q".
  void Run(std::string_view keys) {
    p.Type(keys);
    p.Type("q");
    Step(v);
  }
  // A song of one note, so each play is one 440 Hz tone on the timeline.
  void OneNoteSong() {
    v.Song[1].Note = 36;
    v.Song[1].Duration = 10;
  }
  int Plays() const {
    int n = 0;
    for (const Tone& t : p.tones) n += t.hz == 440;
    return n;
  }
  FakePlatform p;
  Varlo v{p};
};

TEST_F(StepTest, CursorKeys) {
  struct Case {
    std::string keys;
    int16_t pitch;
  } cases[] = {
      {"8", 28},
      {"6", 29},
      {"4", 25},
      {"H", 28},
      {"P", 26},
      {"M", 29},
      {"K", 25},
      {"hpmk", 27},
      {std::string("\0H", 2), 28},
      {std::string("\0P", 2), 26},
      {std::string("\0M", 2), 29},
      {std::string("\0K", 2), 25},
      {"88886", 33},
      {std::string("\0\x85", 2), 27},  // a function key moves nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(Fresh().Run(c.keys).Pitch, c.pitch) << testing::PrintToString(c.keys);
}

TEST_F(StepTest, CursorIsHeldWithinOneToSixtyOne) {
  // 13 steps of 2 reach 1; one more uses -1 for that pass, then the cursor is 1.
  Run(std::string(14, '4'));
  EXPECT_EQ(v.Pitch, 1);
  EXPECT_EQ(Fresh().Run(std::string(14, '4') + "8").Pitch, 2);
  // "2" also plays the song: "x" dismisses it; Play leaves the cursor at 27.
  EXPECT_EQ(Fresh().Run(std::string(18, '6') + "2", "xq").Pitch, 27);
}

// The cursor is held within 1 to 61 at the end of each pass: every move key
// from both ends of the range. "2" also plays the song, which leaves the
// cursor at 27.
TEST_F(StepTest, CursorClampAfterEachMoveAtTheEndsOfTheRange) {
  const std::string up("\0H", 2), down("\0P", 2), right("\0M", 2), left("\0K", 2);
  struct Start {
    int16_t cursor;
    std::string keys;  // from 27, where the loop starts
  } const starts[] = {
      {1, std::string(13, '4')},
      {2, std::string(12, '4') + down},
      {60, std::string(16, '6') + "8"},
      {61, std::string(17, '6')},
  };
  struct Case {
    int16_t cursor;
    std::string key;
    int16_t pitch;
  } const cases[] = {
      {1, "", 1},   {1, "8", 2},    {1, "2", 27},    {1, "6", 3},    {1, "4", 1},
      {1, up, 2},   {1, down, 1},   {1, right, 3},   {1, left, 1},  //
      {2, "", 2},   {2, "8", 3},    {2, "2", 27},    {2, "6", 4},    {2, "4", 1},
      {2, up, 3},   {2, down, 1},   {2, right, 4},   {2, left, 1},  //
      {60, "", 60}, {60, "8", 61},  {60, "2", 27},   {60, "6", 61},  {60, "4", 58},
      {60, up, 61}, {60, down, 59}, {60, right, 61}, {60, left, 58},  //
      {61, "", 61}, {61, "8", 61},  {61, "2", 27},   {61, "6", 61},  {61, "4", 59},
      {61, up, 61}, {61, down, 60}, {61, right, 61}, {61, left, 59},
  };
  for (const Case& c : cases) {
    const Start* start = nullptr;
    for (const Start& s : starts)
      if (s.cursor == c.cursor) start = &s;
    ASSERT_NE(start, nullptr);
    // "x" closes the instructions after "2"'s play.
    EXPECT_EQ(Fresh().Run(start->keys + c.key, "xq").Pitch, c.pitch)
        << "at " << c.cursor << ", key " << testing::PrintToString(c.key);
  }
}

TEST_F(StepTest, SpaceSoundsTheCursorUntilAnotherKey) {
  p.Type("8 ");
  p.TypeAt(500, "x");
  p.TypeAt(600, "q");
  Step(v);
  EXPECT_EQ(p.tones, (std::vector<Tone>{{277, 0, 500}}));
  EXPECT_EQ(v.Pitch, 28);
}

TEST_F(StepTest, TwoLowersTheCursorThenPlays) {
  OneNoteSong();
  p.Type("2");
  p.TypeAt(1'000'000, "8");  // dismisses the screen and meets no row after Play
  p.TypeAt(2'000'000, "q");
  Step(v);
  EXPECT_EQ(Plays(), 1);
  EXPECT_EQ(v.Pitch, 27);
}

TEST_F(StepTest, KeyDismissingPlayIsTestedByTheLastRow) {
  OneNoteSong();
  p.Type("@");
  p.TypeAt(1'000'000, "2");  // plays once more
  p.TypeAt(2'000'000, "x");
  p.TypeAt(3'000'000, "q");
  Step(v);
  EXPECT_EQ(Plays(), 2);
  EXPECT_EQ(v.Pitch, 27);
}

TEST_F(StepTest, QuitKeyDismissingPlayEndsTheLoop) {
  p.Type("@");
  p.TypeAt(1'000'000, "Q");
  Step(v);  // returns: no ScriptEnded
  EXPECT_EQ(v.LastKey, 'Q');
}

TEST_F(StepTest, ClearLeavesASpaceThatSoundsTheCursorAtFortyTwo) {
  for (std::string_view key : {"-", "I"}) {
    test::TempFolder folder;  // "I" reads the settings, and writes them and the demos
    Fresh f(folder.path());
    f.Run(key, "q");
    ASSERT_FALSE(f.p.tones.empty()) << key;
    EXPECT_EQ(f.p.tones.back().hz, 622) << key;
    EXPECT_EQ(f.p.tones.back().end, 1'000'000u) << key;  // sounds until the next key
    EXPECT_EQ(f.v.Pitch, 42) << key;
  }
}

TEST_F(StepTest, LettersInEitherCaseOrExactly) {
  // "W" and "w" record a note; "Z" and "V" transform only in upper case.
  struct Case {
    std::string_view key;
    int16_t songLength;
  } cases[] = {{"W", 2}, {"w", 2}, {"x", 1}};
  for (const Case& c : cases) EXPECT_EQ(Fresh().Run(c.key).SongLength, c.songLength) << c.key;
}

TEST_F(StepTest, EveryPassRedrawsTheStaveWithTheCursorMarker) {
  Run("8");
  // 277 Hz is C sharp: the marker stands between the staves.
  EXPECT_NE(p.console.Row(v.MarkerRow).find('C'), std::string::npos);
  EXPECT_EQ(p.tones, std::vector<Tone>{});
}

}  // namespace
}  // namespace varlo
