/*
 * Sends numeric command codes to Compose and checks what they do to the song slots, the recording
 * position, the settings, the screen and the beeps. The fixture supplies the state v, the fake
 * platform p and a temporary folder; tests that reuse v across cases set it up again before each
 * one. A command that asks a question takes its answer from keys queued with p.Type, so the keys
 * must be queued before Compose is called. Time is the fake clock p.now, so beeps are compared by
 * exact start and end.
 */
#include <gtest/gtest.h>

#include <string>

#include "compose/Compose.h"
#include "compose/ComposeFixture.h"
#include "store/Settings.h"
#include "support/Exit.h"
#include "support/State.h"

namespace varlo {
namespace {

using test::ComposeFixture;
using test::NoteDuration;
using test::Tone;

// The leading blanks are part of the expected row, since RowTrimmed keeps them. The typed answer
// is echoed right behind the last character, so answering 250 here leaves "100-800250" at the end
// of the row.
const std::string kRestPrompt = std::string(24, ' ') + "Rest Duration? 100-800";
const std::string kTimePrompt = std::string(28, ' ') + "Duration? 1/8=200 W=1600";
const std::string kQuarterPrompt = std::string(22, ' ') + "NEW MELODY NOTE DURATION  400";

class ComposeRecordingTest : public ComposeFixture {
 protected:
  // Code 1 records v.Pitch at NotePos with the current QuarterNote as its duration, so a test that
  // checks durations has to set QuarterNote first.
  void WriteAt(int16_t pitch) {
    v.Pitch = pitch;
    Compose(v, 1);
  }
  // The settings file as the quit writes it.
  std::string SettingsWrittenAtQuit() {
    // PutConfig overwrites any tempo.cfg the test has put in the folder, so call this after the
    // command that is meant to read that file.
    PutConfig(v);
    return folder.Get("tempo.cfg");
  }
  // Both numbers point one past the last recorded note: 1 and 1 after init, 4 and 4 after three
  // writes. Setting them directly leaves the slots alone and reaches states such as 0/0 without
  // playing a song first.
  void At(int16_t notePos, int16_t songLength) {
    v.NotePos = notePos;
    v.SongLength = songLength;
  }
};

TEST_F(ComposeRecordingTest, WriteThreeDeleteOneWriteAgain) {
  // 250 differs from the 100 of an empty slot, so a recorded slot can be told from one never
  // written.
  v.QuarterNote = 250;
  WriteAt(27);
  WriteAt(30);
  WriteAt(32);
  // The extra parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the commas inside the braces.
  EXPECT_EQ(Slots(4), (std::vector<NoteDuration>{{27, 250}, {30, 250}, {32, 250}, {0, 100}}));
  EXPECT_EQ(v.NotePos, 4);
  EXPECT_EQ(v.SongLength, 4);
  EXPECT_EQ(v.Pitch, 32);

  Compose(v, 2);
  // Slot 3 keeps its 250 as a rest; it does not go back to the empty slot's 100.
  EXPECT_EQ(Slots(4), (std::vector<NoteDuration>{{27, 250}, {30, 250}, {0, 250}, {0, 100}}));
  EXPECT_EQ(v.NotePos, 3);
  EXPECT_EQ(v.SongLength, 3);

  WriteAt(35);
  EXPECT_EQ(Slots(4), (std::vector<NoteDuration>{{27, 250}, {30, 250}, {35, 250}, {0, 100}}));
  EXPECT_EQ(v.NotePos, 4);
  EXPECT_EQ(v.SongLength, 4);
  EXPECT_TRUE(EmptyFrom(4));
  // Each write sounds 1000 Hz for 2000. The delete from 6000 to 8000 is two beeps of 1000, the
  // second lower at 800 Hz, and the last write follows at once.
  EXPECT_EQ(p.tones, (std::vector<Tone>{{1000, 0, 2000},
                                        {1000, 2000, 4000},
                                        {1000, 4000, 6000},
                                        {1000, 6000, 7000},
                                        {800, 7000, 8000},
                                        {1000, 8000, 10000}}));
}

TEST_F(ComposeRecordingTest, RecordingKeepsTheSyllableOfTheSlot) {
  v.Song[1].Syllable = "  Hap";
  v.Song[2].Syllable = "py";
  v.Song[3].Syllable = "birth";
  // Starting from position 1, the write fills slot 1, the rest fills slot 2, and the delete steps
  // back from 3 to turn slot 2 into a rest again. Slot 3 is never recorded and guards the
  // neighbour.
  WriteAt(30);
  p.Type("300\r");
  Compose(v, 3);
  Compose(v, 2);
  EXPECT_EQ(v.Song[1].Syllable, "  Hap");
  EXPECT_EQ(v.Song[2].Syllable, "py");
  EXPECT_EQ(v.Song[3].Syllable, "birth");
}

struct StepBackCase {
  int16_t notePos, songLength;  // before
  int slot;                     // the slot that becomes a rest
  int16_t notePosAfter, songLengthAfter;
};

// NotePos steps back but not below 1. SongLength drops by one in the rows where the two were
// equal, even to 0 or -1, and stays at 6 in the row that deletes inside the song.
TEST_F(ComposeRecordingTest, DeleteStepsBackAndTurnsTheSlotIntoARest) {
  const StepBackCase cases[] = {
      {4, 4, 3, 3, 3},            // the last recorded note
      {3, 6, 2, 2, 6},            // inside the song: its length stays
      {1, 1, 1, 1, 0},            // right after init
      {0, 0, 1, 1, -1},           // after playing an empty song
      {500, 500, 499, 499, 499},  // a full song
  };
  for (const StepBackCase& c : cases) {
    // Every slot gets the same note, so a change outside the expected slot shows up. The 300 must
    // survive in the deleted slot too.
    for (int i = 1; i <= kSlots; ++i) v.Song[i] = {36, 300, {}};
    At(c.notePos, c.songLength);
    Compose(v, 2);
    for (int i = 1; i <= kSlots; ++i) {
      const int16_t note = i == c.slot ? 0 : 36;
      ASSERT_EQ((NoteDuration{v.Song[i].Note, v.Song[i].Duration}), (NoteDuration{note, 300}))
          << c.notePos << "/" << c.songLength << " slot " << i;
    }
    EXPECT_EQ(v.NotePos, c.notePosAfter) << c.notePos << "/" << c.songLength;
    EXPECT_EQ(v.SongLength, c.songLengthAfter) << c.notePos << "/" << c.songLength;
  }
}

TEST_F(ComposeRecordingTest, DeleteAfterInitThenPlayThenWriteRecordsNothing) {
  Compose(v, 2);
  EXPECT_EQ(v.NotePos, 1);
  EXPECT_EQ(v.SongLength, 0);
  EXPECT_TRUE(EmptyFrom(1));

  p.Type("x");
  Compose(v, 4);
  // The delete left SongLength at 0, and playing such a song leaves NotePos at 0, one below the
  // first slot.
  EXPECT_EQ(v.NotePos, 0);
  EXPECT_EQ(p.tones.size(), 2u);  // the two beeps of the delete only

  // A write at position 0 still beeps and advances both counters to 1, but no slot from 1 on
  // receives the note.
  WriteAt(36);
  EXPECT_TRUE(EmptyFrom(1));
  EXPECT_EQ(v.NotePos, 1);
  EXPECT_EQ(v.SongLength, 1);
  EXPECT_EQ(p.tones.size(), 3u);
  EXPECT_EQ(p.tones.back().hz, 1000);
  // Checked as a length, not as a start time, so the test does not depend on how long the play
  // took.
  EXPECT_EQ(p.tones.back().end - p.tones.back().start, 2000u);
}

TEST_F(ComposeRecordingTest, RestAtNotePosZeroIsLostButStillAsked) {
  At(0, 0);
  p.Type("300\r");
  Compose(v, 3);
  // An empty key queue shows that the question was asked and its answer read, although no slot
  // took it.
  EXPECT_EQ(p.KeysLeft(), 0u);
  EXPECT_TRUE(EmptyFrom(1));
  EXPECT_EQ(v.NotePos, 1);
  EXPECT_EQ(v.SongLength, 1);
}

TEST_F(ComposeRecordingTest, TheSongIsFullAtSlot500) {
  At(500, 500);
  // A marker in the slot below, to show that recording at 500 does not spill into it.
  v.Song[499] = {40, 400, {}};
  WriteAt(36);
  WriteAt(38);
  // The position stays at 500, so the second write replaces the first one's 36.
  EXPECT_EQ(v.Song[500].Note, 38);
  EXPECT_EQ(v.Song[499].Note, 40);
  EXPECT_EQ(v.NotePos, 500);
  EXPECT_EQ(v.SongLength, 500);

  p.Type("250\r");
  Compose(v, 3);
  EXPECT_EQ((NoteDuration{v.Song[500].Note, v.Song[500].Duration}), (NoteDuration{0, 250}));
  EXPECT_EQ(v.NotePos, 500);
  EXPECT_EQ(v.SongLength, 500);

  // The re-time steps back first, so it reaches slot 499.
  p.Type("777\r");
  Compose(v, 26);
  EXPECT_EQ((NoteDuration{v.Song[499].Note, v.Song[499].Duration}), (NoteDuration{40, 777}));
  // Because NotePos cannot pass 500, stepping back from it misses the slot recorded last, which
  // keeps the rest's 250.
  EXPECT_EQ(v.Song[500].Duration, 250);
  EXPECT_EQ(v.NotePos, 500);
  EXPECT_EQ(v.SongLength, 500);
}

TEST_F(ComposeRecordingTest, RestPromptsOnTheCursorLineAndRecordsTheAnswer) {
  Lay({{27, 400}, {30, 400}});
  At(2, 2);
  p.console.GotoCell(1, 12);
  p.Type("250\r");
  Compose(v, 3);
  EXPECT_EQ(p.console.RowTrimmed(12), kRestPrompt + "250");
  // The Enter that ends the answer moves the cursor to the start of the next row.
  EXPECT_EQ(p.console.CursorRow(), 13);
  EXPECT_EQ(p.console.CursorCol(), 1);
  EXPECT_EQ(Slots(3), (std::vector<NoteDuration>{{27, 400}, {0, 250}, {0, 100}}));
  EXPECT_EQ(v.NotePos, 3);
  EXPECT_EQ(v.SongLength, 3);
  EXPECT_TRUE(p.tones.empty());
}

struct AnswerCase {
  const char* typed;
  int16_t value;
};

// Answers are kept as typed, without a range check; blank lines are passed
// over and the rest of the answer's line is dropped.
TEST_F(ComposeRecordingTest, AnswersAreSixteenBitValuesAsTyped) {
  // Values wrap to 16 bits: 70000 - 65536 = 4464, and 32768 becomes -32768. A $ starts a
  // hexadecimal number, so $FFFF is 65535, stored as -1. Digits followed by a blank are accepted,
  // while 4o0 in a later test is refused.
  const AnswerCase cases[] = {
      {"0\r", 0},      {"-5\r", -5},        {"70000\r", 4464},
      {"$FFFF\r", -1}, {"32768\r", -32768}, {"   \r\r  300 and more\r", 300},
  };
  for (const AnswerCase& c : cases) {
    At(5, 5);
    v.Song[5].Note = 36;
    p.Type(c.typed);
    Compose(v, 3);
    EXPECT_EQ(v.Song[5].Duration, c.value) << c.typed;
    EXPECT_EQ(v.Song[5].Note, 0) << c.typed;

    // The rest advanced the position to 6; without this reset the re-time would reach slot 5
    // instead of 4.
    At(5, 5);
    v.Song[4].Note = 36;
    p.Type(c.typed);
    Compose(v, 26);
    EXPECT_EQ(v.Song[4].Duration, c.value) << c.typed;
    EXPECT_EQ(v.Song[4].Note, 36) << c.typed;

    p.Type(c.typed);
    Compose(v, 27);
    EXPECT_EQ(v.QuarterNote, c.value) << c.typed;
    EXPECT_EQ(p.KeysLeft(), 0u) << c.typed;
  }
}

TEST_F(ComposeRecordingTest, TimeNoteBeepsAsksAndRetimesTheLastSlot) {
  At(5, 5);
  WriteAt(36);
  // Tones and clock are reset together, so the expected times below start at 0 and leave out the
  // write's own beep.
  p.tones.clear();
  p.now = 0;
  p.console.GotoCell(1, 20);
  p.Type("1600\r");
  Compose(v, 26);
  EXPECT_EQ(p.tones, (std::vector<Tone>{{1000, 0, 1000}, {800, 1000, 2000}}));
  EXPECT_EQ(p.console.RowTrimmed(20), kTimePrompt + "1600");
  EXPECT_EQ((NoteDuration{v.Song[5].Note, v.Song[5].Duration}), (NoteDuration{36, 1600}));
  EXPECT_EQ(v.NotePos, 6);
  EXPECT_EQ(v.SongLength, 6);
}

struct TimeNoteCase {
  int16_t notePos, songLength;  // before
  int slot;                     // the slot that gets the duration
  int16_t notePosAfter, songLengthAfter;
};

// The results match the delete's step back followed by a step forward that raises SongLength to at
// least NotePos. From 1/1 the step back gives 1/0 and the step forward 2/2; from 3/7 the length
// stays 7.
TEST_F(ComposeRecordingTest, TimeNoteStepsBackAndAdvancesAgain) {
  const TimeNoteCase cases[] = {
      {1, 1, 1, 2, 2},  // right after init
      {0, 0, 1, 2, 2},  // after playing an empty song
      {1, 0, 1, 2, 2},  // after a delete right after init
      {6, 6, 5, 6, 6},  // ordinary use
      {3, 7, 2, 3, 7},  // inside the song
      {500, 500, 499, 500, 500},
  };
  for (const TimeNoteCase& c : cases) {
    init(v);
    At(c.notePos, c.songLength);
    p.Type("123\r");
    Compose(v, 26);
    EXPECT_EQ(v.Song[c.slot].Duration, 123) << c.notePos << "/" << c.songLength;
    EXPECT_EQ(v.NotePos, c.notePosAfter) << c.notePos << "/" << c.songLength;
    EXPECT_EQ(v.SongLength, c.songLengthAfter) << c.notePos << "/" << c.songLength;
    int changed = 0;
    // init gives every slot duration 100, so this counts the slots touched; the answer 123 must
    // land in exactly one.
    for (int i = 1; i <= kSlots; ++i) changed += v.Song[i].Duration != 100;
    EXPECT_EQ(changed, 1) << c.notePos << "/" << c.songLength;
  }
}

TEST_F(ComposeRecordingTest, NewQuarterSetsTheDurationOfLaterNotesOnly) {
  Lay({{27, 400}});
  At(2, 2);
  p.console.GotoCell(1, 24);
  p.Type("800\r");
  Compose(v, 27);
  EXPECT_EQ(p.console.RowTrimmed(24), kQuarterPrompt + "800");
  EXPECT_EQ(v.QuarterNote, 800);
  // A slot gets its own copy of the duration when it is written, so a new quarter note leaves
  // recorded notes alone.
  EXPECT_EQ(v.Song[1].Duration, 400);
  EXPECT_EQ(v.NotePos, 2);
  EXPECT_EQ(v.SongLength, 2);
  WriteAt(30);
  EXPECT_EQ(v.Song[2].Duration, 800);
  EXPECT_EQ(p.tones.size(), 1u);  // the write's beep; the question has none
}

// A typo at a prompt is said and held on the screen, and the same question
// is asked again on the screen as it was; the song is never lost to it.
TEST_F(ComposeRecordingTest, ANonNumberIsSaidAndAskedAgain) {
  const std::pair<int16_t, std::string> cases[] = {
      {3, kRestPrompt},
      {26, kTimePrompt},
      {27, kQuarterPrompt},
  };
  for (const auto& [code, prompt] : cases) {
    init(v);
    At(3, 3);
    p.holds.clear();
    // Row 12 will be covered by the prompt and row 13 by the message. Text on both shows what is
    // overwritten and what comes back.
    p.console.GotoCell(1, 12);
    p.console.Write("row twelve");
    p.console.GotoCell(1, 13);
    p.console.Write("row thirteen");
    p.console.GotoCell(1, 12);
    // Three refused answers, the first with a letter o between its digits, then a valid one.
    p.Type("4o0\r  \rabc\r400\r");
    Compose(v, code);
    // The count of leading blanks puts the message right under the prompt's first word.
    const std::string indent(prompt.find_first_not_of(' '), ' ');
    const std::string said = indent + "Not a number: type digits, then Enter.";
    // An ASSERT, because the lines below index three holds. Their rows count from 0, so rows[11]
    // is screen row 12.
    ASSERT_EQ(p.holds.size(), 3u) << code;
    EXPECT_GE(p.holds[0].ms, 2000) << code;
    EXPECT_EQ(p.holds[0].rows[11], prompt + "4o0") << code;
    EXPECT_EQ(p.holds[0].rows[12], said) << code;
    // A line of blanks is no number either.
    EXPECT_EQ(p.holds[1].rows[11], prompt) << code;
    EXPECT_EQ(p.holds[1].rows[12], said) << code;
    EXPECT_EQ(p.holds[2].rows[11], prompt + "abc") << code;
    EXPECT_EQ(p.holds[2].rows[12], said) << code;
    EXPECT_EQ(p.console.RowTrimmed(12), prompt + "400") << code;
    EXPECT_EQ(p.console.RowTrimmed(13), "row thirteen") << code;
    EXPECT_EQ(p.console.RowTrimmed(14), "") << code;
    EXPECT_EQ(p.console.CursorRow(), 13) << code;
    EXPECT_EQ(p.KeysLeft(), 0u) << code;
    if (code == 27) {
      EXPECT_EQ(v.QuarterNote, 400);
    } else {
      // The rest goes into slot 3 and advances to 4; the re-time steps back to slot 2 and returns
      // to 3.
      EXPECT_EQ(v.Song[code == 3 ? 3 : 2].Duration, 400) << code;
      EXPECT_EQ(v.NotePos, code == 3 ? 4 : 3) << code;
    }
  }
}

// Escape leaves each question with the song, the recording position, the
// quarter note, the unsaved mark and the screen as they were before the
// command's key; the beeps already sounded stay. A typo before it changes
// nothing of that.
TEST_F(ComposeRecordingTest, EscapeLeavesAQuestionAsBeforeTheKey) {
  for (int16_t code : {3, 26, 27}) {
    // Escape at once, after a half-typed answer, and after a refused one.
    for (const char* typed : {"\x1b", "12\x1b", "x\r\x1b"}) {
      init(v);
      LayNotes({27, 30, 32, 34});
      At(4, 4);
      v.QuarterNote = 250;
      v.Unsaved = false;
      p.tones.clear();
      p.console.GotoCell(1, 12);
      p.console.Write("row twelve");
      // A copy of the whole screen, compared row by row after the command.
      const Console before = p.console;
      const auto slots = Slots(5);
      p.Type(typed);
      Compose(v, code);
      const std::string what = std::to_string(code) + " " + testing::PrintToString(typed);
      EXPECT_EQ(Slots(5), slots) << what;
      EXPECT_EQ(v.NotePos, 4) << what;
      EXPECT_EQ(v.SongLength, 4) << what;
      EXPECT_EQ(v.QuarterNote, 250) << what;
      EXPECT_FALSE(v.Unsaved) << what;
      for (int row = 1; row <= Console::kRows; ++row)
        EXPECT_EQ(p.console.RowTrimmed(row), before.RowTrimmed(row)) << what << " row " << row;
      // The re-time sounds its two beeps before it asks, so they are heard even when the question
      // is left.
      EXPECT_EQ(p.tones.size(), code == 26 ? 2u : 0u) << what;
      EXPECT_EQ(p.KeysLeft(), 0u) << what;
    }
  }
}

// On row 25 the answer's line end scrolls the screen: the question is still
// asked again where it stood.
TEST_F(ComposeRecordingTest, ANonNumberOnTheBottomRow) {
  p.console.GotoCell(1, 24);
  p.console.Write("row 24");
  p.console.GotoCell(1, 25);
  p.Type("x\r7\r");
  Compose(v, 27);
  EXPECT_EQ(v.QuarterNote, 7);
  ASSERT_EQ(p.holds.size(), 1u);
  EXPECT_EQ(p.holds[0].rows[23], kQuarterPrompt + "x");
  // The screen scrolls exactly once: row 24 moves to 23 and the question from 25 to 24. The second
  // answer's Enter then only moves down to row 25.
  EXPECT_EQ(p.console.RowTrimmed(23), "row 24");
  EXPECT_EQ(p.console.RowTrimmed(24), kQuarterPrompt + "7");
}

TEST_F(ComposeRecordingTest, ClearRunsInitAndKeepsTheQuarterNote) {
  LayNotes({27, 30, 32});
  v.Song[2].Syllable = "la";
  At(4, 4);
  // These values differ from what init sets, so the check below tells the reset fields from
  // QuarterNote and RandomState, which are kept.
  v.Tempo = 30;
  v.InterNote = 100;
  v.QuarterNote = 250;
  v.RandomState = 12345;
  v.LastKey = '-';
  Compose(v, 7);
  EXPECT_TRUE(EmptyFrom(1));
  EXPECT_TRUE(test::SameState(v, {.SongLength = 1,
                                  .NotePos = 1,
                                  .Pitch = 42,
                                  .LastKey = ' ',
                                  .Tempo = 1,
                                  .InterNote = 1,
                                  .QuarterNote = 250,
                                  .SongName = "",
                                  .Marker = "",
                                  .MarkerRow = 2,
                                  .RandomState = 12345,
                                  .filledSlots = 0}));
  EXPECT_TRUE(p.tones.empty());
  EXPECT_FALSE(folder.Has("tempo.cfg"));
}

TEST_F(ComposeRecordingTest, NewInitRestoresTheSettingsFromTheFile) {
  folder.Put("tempo.cfg", "45 (tempo)\r\n77 (internote)\r\n333 (quarter)\r\n");
  LayNotes({27, 30, 32});
  At(4, 4);
  // None of the three equals its value in the file, so the values expected below can come only
  // from reading it.
  v.Tempo = 1;
  v.InterNote = 1;
  v.QuarterNote = 250;
  v.RandomState = 12345;
  Compose(v, 28);
  EXPECT_TRUE(EmptyFrom(1));
  EXPECT_TRUE(test::SameState(v, {.SongLength = 1,
                                  .NotePos = 1,
                                  .Pitch = 42,
                                  .LastKey = ' ',
                                  .Tempo = 45,
                                  .InterNote = 77,
                                  .QuarterNote = 333,
                                  .SongName = "",
                                  .Marker = "",
                                  .MarkerRow = 2,
                                  .RandomState = 12345,
                                  .filledSlots = 0}));
  EXPECT_EQ(p.now, 6000u);
  const std::string settings = SettingsWrittenAtQuit();
  // Only the number and the opening bracket are compared, which leaves the label's wording free.
  // The line break in the next two searches ties each number to the start of a line.
  EXPECT_TRUE(settings.starts_with("45 (")) << settings;
  EXPECT_NE(settings.find("\r\n77 ("), std::string::npos) << settings;
  EXPECT_NE(settings.find("\r\n333 ("), std::string::npos) << settings;
}

}  // namespace
}  // namespace varlo
