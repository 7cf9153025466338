#include <gtest/gtest.h>

#include "compose/Compose.h"
#include "compose/ComposeFixture.h"

namespace varlo {
namespace {

using test::ComposeFixture;
using test::Tone;

class ComposeTest : public ComposeFixture {};

TEST_F(ComposeTest, CodesWithoutACommandChangeNothing) {
  LayNotes({27, 0, -1, 61, 32767});
  v.Song[2].Syllable = "la";
  v.SongLength = 5;
  v.NotePos = 3;
  v.Pitch = 33;
  v.QuarterNote = 250;
  v.RandomState = 7;
  v.LastKey = 'x';
  p.console.Write("before");
  p.Type("W");
  const std::vector<test::NoteDuration> song = Slots(kSlots);
  const uint64_t screen = p.console.Version();
  for (int16_t code : {0, 10, 29, -1, 100, 32767, -32768}) {
    Compose(v, code);
    EXPECT_EQ(Slots(kSlots), song) << code;
    EXPECT_EQ(v.Song[2].Syllable, "la") << code;
    EXPECT_EQ(v.SongLength, 5) << code;
    EXPECT_EQ(v.NotePos, 3) << code;
    EXPECT_EQ(v.Pitch, 33) << code;
    EXPECT_EQ(v.Tempo, 1) << code;
    EXPECT_EQ(v.InterNote, 1) << code;
    EXPECT_EQ(v.QuarterNote, 250) << code;
    EXPECT_EQ(v.RandomState, 7u) << code;
    EXPECT_EQ(v.LastKey, 'x') << code;
    EXPECT_EQ(p.console.Version(), screen) << code;
    EXPECT_TRUE(p.tones.empty()) << code;
    EXPECT_EQ(p.now, 0u) << code;
    EXPECT_EQ(p.KeysLeft(), 1u) << code;
  }
}

struct BeepCase {
  int16_t code;
  std::vector<Tone> tones;
};

// Every command that asks nothing: its announcing beep is the only sound and
// the only time spent, ends in silence, and no waiting key is read.
TEST_F(ComposeTest, BeepsOfTheCommandsThatAskNothing) {
  const std::vector<Tone> random = {{440, 0, 440}};
  const BeepCase cases[] = {
      {1, {{1000, 0, 2000}}},
      {2, {{1000, 0, 1000}, {800, 1000, 2000}}},
      {7, {}},
      {8, {}},
      {9, {}},
      {11, {}},
      {12, {}},
      {13, {}},
      {14, {{1000, 0, 1000}}},
      {15, random},
      {16, random},
      {17, random},
      {18, random},
      {19, random},
      {20, random},
      {21, random},
      {24, {{4000, 0, 440}}},
      {25, {{2000, 0, 440}}},
      {28,
       {{2000, 0, 1000},
        {400, 1000, 2000},
        {2000, 2000, 3000},
        {400, 3000, 4000},
        {2000, 4000, 5000},
        {400, 5000, 6000}}},
  };
  folder.Put("tempo.cfg", "30 x\r\n100 y\r\n400 z\r\n");
  for (const BeepCase& c : cases) {
    FakePlatform f;
    Varlo w(f);
    w.files().SetFolder(folder.path());
    init(w);
    for (int i = 1; i <= 20; ++i) w.Song[i] = {static_cast<int16_t>(20 + i), 200, {}};
    w.SongLength = 20;
    w.NotePos = 20;
    f.Type("xyz");
    Compose(w, c.code);
    EXPECT_EQ(f.tones, c.tones) << c.code;
    EXPECT_EQ(f.now, c.tones.empty() ? 0 : c.tones.back().end) << c.code;
    EXPECT_EQ(f.KeysLeft(), 3u) << c.code;
  }
}

TEST_F(ComposeTest, TransformationsWriteNothingOnTheScreen) {
  LayNotes({27, 30, 32, 0, 35, 36, 37, 38, 39, 40});
  v.SongLength = 10;
  p.console.GotoCell(5, 7);
  const uint64_t screen = p.console.Version();
  for (int16_t code : {8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25}) {
    Compose(v, code);
    EXPECT_EQ(p.console.Version(), screen) << code;
    EXPECT_EQ(p.console.CursorCol(), 5) << code;
    EXPECT_EQ(p.console.CursorRow(), 7) << code;
  }
}

TEST_F(ComposeTest, PlayCodeSoundsTheSongAndLeavesTheCursorAt27) {
  v.Tempo = 1;
  v.InterNote = 10;
  Lay({{36, 50}});
  v.Pitch = 50;
  p.TypeAt(1'000'000, "x");
  Compose(v, 4);
  // A hold of 50 units is under 2 ms: the tone sounds its 2 ms (60 units).
  EXPECT_EQ(p.tones, (std::vector<Tone>{{440, 0, 60}}));
  EXPECT_EQ(v.Pitch, 27);
  EXPECT_EQ(v.LastKey, 'x');
}

// Codes 5, 22 and 23 save in their own orders and 6 loads: each only calls
// the store's procedure, which leaves Pitch as it says.
TEST_F(ComposeTest, FileCodesSaveAndLoad) {
  Lay({{31, 100}, {32, 200}, {33, 300}, {34, 400}, {35, 500}});
  v.SongLength = 5;
  v.NotePos = 5;
  const std::pair<int16_t, const char*> saves[] = {
      {5, "31 100 \r\n32 200 \r\n33 300 \r\n34 400 \r\n35 500 \r\n"},
      {22, "35 500 \r\n34 400 \r\n33 300 \r\n32 200 \r\n31 100 \r\n"},
      {23, "32 200 \r\n34 400 \r\n31 100 \r\n33 300 \r\n35 500 \r\n"},
  };
  for (auto [code, file] : saves) {
    v.Pitch = 33;
    p.Type("tune\r");
    Compose(v, code);
    EXPECT_EQ(folder.Get("tune.vlo"), file) << code;
    EXPECT_EQ(v.Pitch, 1) << code;
    EXPECT_EQ(v.SongLength, 5) << code;
    EXPECT_EQ(v.NotePos, 5) << code;
  }
  p.Type("tune\r");
  Compose(v, 6);
  EXPECT_EQ(Notes(6), (std::vector<int16_t>{32, 34, 31, 33, 35, 0}));
  EXPECT_EQ(v.SongLength, 6);
  EXPECT_EQ(v.NotePos, 6);
  EXPECT_EQ(v.Pitch, 6);
  EXPECT_EQ(p.KeysLeft(), 0u);
}

// The song has unsaved changes after every command that changes a slot or
// SongLength, until the forward save or a load works or the song is given
// up: a save in another order leaves no file that holds the song as it is.
TEST_F(ComposeTest, WhichCommandsLeaveTheSongUnsaved) {
  enum Effect { kMarks, kClears, kKeeps };
  struct Case {
    int16_t code;
    const char* typed;  // the answer to its prompt
    Effect effect;
  } cases[] = {
      {1, "", kMarks},
      {2, "", kMarks},
      {3, "300\r", kMarks},
      {26, "300\r", kMarks},
      {8, "", kMarks},
      {9, "", kMarks},
      {11, "", kMarks},
      {12, "", kMarks},
      {13, "", kMarks},
      {14, "", kMarks},
      {15, "", kMarks},
      {16, "", kMarks},
      {17, "", kMarks},
      {18, "", kMarks},
      {19, "", kMarks},
      {20, "", kMarks},
      {21, "", kMarks},
      {24, "", kMarks},
      {25, "", kMarks},
      {5, "kept\r", kClears},
      {22, "kept\r", kKeeps},
      {23, "kept\r", kKeeps},
      {6, "kept\r", kClears},
      {7, "", kClears},
      {28, "", kClears},
      {27, "300\r", kKeeps},
      {4, "x", kKeeps},
      // Escape leaves each prompt with the mark as it was.
      {3, "\x1b", kKeeps},
      {26, "\x1b", kKeeps},
      {27, "\x1b", kKeeps},
      {5, "\x1b", kKeeps},
      {6, "\x1b", kKeeps},
  };
  folder.Put("tempo.cfg", "30\r\n100\r\n400\r\n");
  for (const Case& c : cases) {
    for (bool before : {false, true}) {
      LayNotes({27, 30, 32, 34, 36, 38, 40, 42, 44, 46});
      v.SongLength = 11;
      v.NotePos = 11;
      v.Unsaved = before;
      // Typed after any playback has ended, so only its last screen takes it.
      p.TypeAt(p.now + 1'000'000, c.typed);
      Compose(v, c.code);
      const bool want = c.effect == kMarks || (c.effect == kKeeps && before);
      EXPECT_EQ(v.Unsaved, want) << c.code << " from " << before;
      EXPECT_EQ(p.KeysLeft(), 0u) << c.code;
    }
  }
}

TEST_F(ComposeTest, AFailedSaveOrLoadLeavesTheSongUnsaved) {
  p.files.SetFault([](Files::Op op, auto, auto) { return op == Files::Op::Close ? 101 : 0; });
  for (int16_t code : {5, 22, 23}) {
    v.Unsaved = true;
    p.Type("tune\r");
    Compose(v, code);
    EXPECT_TRUE(v.Unsaved) << code;
  }
  p.files.SetFault(nullptr);
  folder.Put("bad.vlo", "27 x\r\n");
  for (const char* typed : {"nosuch\r", "bad\r"}) {
    v.Unsaved = true;
    p.Type(typed);
    Compose(v, 6);
    EXPECT_TRUE(v.Unsaved) << typed;
  }
}

}  // namespace
}  // namespace varlo
