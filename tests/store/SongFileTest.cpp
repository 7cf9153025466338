/*
 * Loads songs from files in a real temporary folder, through a fake platform, and checks the
 * slots, counters, screen rows and exit reports that result. LoadSlots is called on an opened file
 * to test the format itself, StartupLoad to test the song read at start, and ReadSong to test a
 * name typed at the prompt. A bad file makes the first two end in a ProgramExit, which ExitOf
 * catches, while ReadSong holds a message on the screen and keeps the slots. The cases of a table
 * share one program state, so many of them plant old values first to tell loaded data from
 * leftovers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "compose/SongDialogs.h"
#include "core/Init.h"
#include "platform/ProgramExit.h"
#include "platform/fake/FakePlatform.h"
#include "store/SongFile.h"
#include "support/Exit.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

using test::ExitOf;

using Op = Files::Op;

// What a slot should hold after a load. The numbers are 16 bits wide, so a case states the value
// after the cut, not the one written in the file.
struct Slot {
  int16_t note, duration;
  std::string syllable;
};

class SongFileTest : public ::testing::Test {
 protected:
  // The members are already built when this body runs. The folder is set before init and before
  // any test opens a file by its bare name.
  SongFileTest() {
    p.files.SetFolder(folder.path());
    init(v);
  }
  // Every slot holds something a load must replace or reset.
  void FillWithOldSong() {
    // Slots count from 1. The values 5, 7 and "old" differ from those of a reset slot (0, 100 and
    // an empty syllable), so a slot the load skipped shows up.
    for (int i = 1; i <= kSlots; ++i) v.Song[i] = SongSlot{5, 7, SyllableText("old")};
  }
  // Goes straight to LoadSlots, without the prompt or the messages of ReadSong, so a failed load
  // leaves here as a ProgramExit.
  void Load(std::string_view bytes) {
    folder.Put("t.vlo", bytes);
    TextIn file(p.files);
    file.Open("t.vlo");
    // An error left by Open would otherwise be taken for one of LoadSlots. A failed ASSERT returns
    // from this helper only; the calling test goes on.
    ASSERT_EQ(p.files.Pending(), 0);
    LoadSlots(v, file);
  }
  // Whether any row of the screen holds `text`.
  bool Shows(std::string_view text) const {
    // Rows are searched one at a time, so a text that wraps onto the next row is not found.
    for (int row = 1; row <= Console::kRows; ++row)
      if (p.console.Row(row).find(text) != std::string::npos) return true;
    return false;
  }
  // The order of these members matters: v is built on p, so p must come first, and destruction
  // runs backwards, which removes the folder last.
  test::TempFolder folder;
  FakePlatform p;
  Varlo v{p};
};

TEST_F(SongFileTest, ReadsEveryLineByTheRulesOfTheFormat) {
  // The syllable is the rest of the line after the second number, with its separating blank, so "
  // la" has three characters and the cut to 12 leaves 11 letters after the blank. A number may be
  // looked for past line ends: "27", then "200 x" on the next line, make one slot. At the end of
  // the text missing numbers read as 0, which is why an empty file still gives one slot. Values
  // wrap to 16 bits: 70000 - 65536 = 4464, and 65535 becomes -1.
  struct Case {
    const char* what;
    std::string bytes;
    // Slots from 1 on, in order. Their count also fixes the three counters. In the case of the
    // letter across a piece, "27 100 " takes 7 bytes and the run of letters 65528, so the two-byte
    // letter starts at offset 65535 and its second byte is the first one past 65536.
    std::vector<Slot> slots;
  } cases[] = {
      {"empty file", "", {{0, 0, ""}}},
      {"one line", "27 100 la\r\n", {{27, 100, " la"}}},
      {"no line end at the end", "27 100 la", {{27, 100, " la"}}},
      {"trailing empty line", "27 100 la\r\n\r\n", {{27, 100, " la"}, {0, 0, ""}}},
      {"last line of blanks", "27 100 la\r\n   ", {{27, 100, " la"}, {0, 0, ""}}},
      {"empty lines between",
       "27 100 a\r\n\r\n\r\n29 200 b\r\n",
       {{27, 100, " a"}, {29, 200, " b"}}},
      {"single number", "27\r\n200 x\r\n31 300\r\n", {{27, 200, " x"}, {31, 300, ""}}},
      {"rest without and with a blank", "0 100\r\n0 100 \r\n", {{0, 100, ""}, {0, 100, " "}}},
      {"syllable cut to 12",
       "27 100 abcdefghijklmnop\r\n30 100 z\r\n",
       {{27, 100, " abcdefghijk"}, {30, 100, " z"}}},
      {"restart marker", "-1 100\r\n", {{-1, 100, ""}}},
      {"beyond 16 bits", "70000 -70000\r\n65535 32768\r\n", {{4464, -4464, ""}, {-1, -32768, ""}}},
      {"hex", "$1F -$10\r\n$ff +$A0 x\r\n", {{31, -16, ""}, {255, 160, " x"}}},
      {"byte 26 mid-line",
       "27 100 la\x1a"
       "30 100 x\r\n",
       {{27, 100, " la"}}},
      {"byte 26 in a token",
       "27 1\x1a"
       "00 x\r\n",
       {{27, 1, ""}}},
      // A file without a CR is a Linux editor's: LF ends its lines. One CR
      // anywhere in its text keeps the PC's rule, under which an LF is text.
      {"line feeds only",
       "27 100 la\n29 200 mi\n\n31 300 fa\n",
       {{27, 100, " la"}, {29, 200, " mi"}, {31, 300, " fa"}}},
      {"line feeds, one CR", "27 100 la\n29 200 mi\r\n", {{27, 100, " la\n29 200 m"}}},
      {"line feeds, a CR after byte 26",
       "27 100 la\n29 200 mi\x1a\r\n",
       {{27, 100, " la"}, {29, 200, " mi"}}},
      // A UTF-8 byte-order mark at the very start is skipped; anywhere else
      // it is text.
      {"byte-order mark, CR LF",
       "\xEF\xBB\xBF"
       "27 100 la\r\n",
       {{27, 100, " la"}}},
      {"byte-order mark, LF",
       "\xEF\xBB\xBF"
       "27 100 la\n30 100\n",
       {{27, 100, " la"}, {30, 100, ""}}},
      {"byte-order mark in a syllable", "27 100 \xEF\xBB\xBF\r\n", {{27, 100, " \xEF\xBB\xBF"}}},
      {"carriage returns only", "27 100 a\r29 100 b\r", {{27, 100, " a"}, {29, 100, " b"}}},
      {"tab separators", "27\t100\tla\r\n", {{27, 100, "\tla"}}},
      {"leading blank, wide gaps", " 28   400    Wel\r\n", {{28, 400, "    Wel"}}},
      {"code page 437 bytes",
       "27 100 \x81"
       "ber\xdb\r\n",
       {{27, 100,
         " \x81"
         "ber\xdb"}}},
      // A text a Linux editor wrote in UTF-8, or marked as UTF-8, reads as
      // its letters; any other keeps its bytes.
      {"UTF-8, LF", "29 400 R\xC3\xA9\n", {{29, 400, " R\x82"}}},
      {"UTF-8 bytes, CR LF", "29 400 R\xC3\xA9\r\n", {{29, 400, " R\xC3\xA9"}}},
      {"byte-order mark, UTF-8, CR LF",
       "\xEF\xBB\xBF"
       "29 400 R\xC3\xA9\r\n",
       {{29, 400, " R\x82"}}},
      {"Latin-1 bytes, LF", "29 400 R\xE9\n", {{29, 400, " R\xE9"}}},
      {"UTF-8 but for one byte, LF",
       "29 400 R\xC3\xA9\n30 400 \xE9\n",
       {{29, 400, " R\xC3\xA9"}, {30, 400, " \xE9"}}},
      {"UTF-8, cut to 12 letters",
       "27 100 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\n30 100 z\n",
       {{27, 100, " \x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82"}, {30, 100, " z"}}},
      // The euro has no byte; the note's glyph has 13, which would end the
      // line of a save.
      {"UTF-8 without a CP437 form",
       "27 100 \xE2\x82\xAC\xE2\x99\xAA\t\xE2\x99\xAB\n",
       {{27, 100, " ??\t\x0E"}}},
      {"UTF-8 letter across a read's piece",
       "27 100 " + std::string(65536 - 8, 'a') + "\xC3\xA9\n30 100 \xC3\xBC\n",
       {{27, 100, " aaaaaaaaaaa"}, {30, 100, " \x81"}}},
  };
  for (const Case& c : cases) {
    // Refilled for each case, since the case before has left its own slots behind.
    FillWithOldSong();
    Load(c.bytes);
    auto n = static_cast<int16_t>(c.slots.size());
    // The counters stand one past the last slot read: one line gives 2.
    EXPECT_EQ(v.SongLength, n + 1) << c.what;
    EXPECT_EQ(v.NotePos, n + 1) << c.what;
    EXPECT_EQ(v.Pitch, n + 1) << c.what;
    for (int i = 1; i <= n; ++i) {
      const Slot& want = c.slots[i - 1];
      EXPECT_EQ(v.Song[i].Note, want.note) << c.what << " slot " << i;
      EXPECT_EQ(v.Song[i].Duration, want.duration) << c.what << " slot " << i;
      EXPECT_EQ(v.Song[i].Syllable, want.syllable) << c.what << " slot " << i;
    }
    // Slots past the song get duration 100, unlike a slot read from an empty line, which has
    // duration 0. ASSERT stops at the first wrong slot instead of reporting hundreds.
    for (int i = n + 1; i <= kSlots; ++i) {
      ASSERT_EQ(v.Song[i].Note, 0) << c.what << " slot " << i;
      ASSERT_EQ(v.Song[i].Duration, 100) << c.what << " slot " << i;
      ASSERT_EQ(v.Song[i].Syllable, "") << c.what << " slot " << i;
    }
    EXPECT_EQ(p.files.Pending(), 0) << c.what;
  }
}

// The letters of a UTF-8 song that the screen cannot show are said once,
// on the stave, for as long as the other messages of a load.
TEST_F(SongFileTest, ReadSongSaysTheLettersWithoutACodePage437Form) {
  // The first pair spells out its type because the list's type cannot be deduced from bare braces.
  // In the second case the euro and the two ligatures count, which makes 3; the accented e has a
  // code page 437 byte and does not.
  for (const auto& [bytes, said] : {
           std::pair<std::string, std::string>{"27 100 \xE2\x82\xAC\n", "1 letter has"},
           {"27 100 \xE2\x82\xAC\n28 100 \xC5\x93\xC5\x92 R\xC3\xA9\n", "3 letters have"},
           {"27 100 R\xC3\xA9\n", ""},
       }) {
    folder.Put("ode.vlo", bytes);
    // Holds add up over the loop, so they are cleared to count those of this load alone.
    p.holds.clear();
    // The keys are queued before the call, as ReadSong reads them while it runs; the carriage
    // return ends the name.
    p.Type("ode\r");
    ReadSong(v);
    EXPECT_EQ(v.SongName, "ode.vlo");
    if (said.empty()) {
      EXPECT_TRUE(p.holds.empty()) << bytes;
      EXPECT_EQ(p.console.RowTrimmed(25), "");
      continue;
    }
    // ASSERT, because the lines below index the first hold.
    ASSERT_EQ(p.holds.size(), 1u) << bytes;
    EXPECT_GE(p.holds[0].ms, 2000);
    // The rows as they stood during the hold, counted from 0: index 23 is screen row 24 and index
    // 24 is row 25.
    const std::vector<std::string>& shown = p.holds[0].rows;
    ASSERT_EQ(shown.size(), 25u);
    EXPECT_NE(shown[23].find("Song: ode.vlo"), std::string::npos) << "not on the stave";
    EXPECT_EQ(shown[24], said + " no code page 437 form");
  }
}

// Covers a letter in either number, a sign or a dollar without digits, and a decimal point.
// 2147483648 is one more than a signed 32-bit number holds and is refused, whereas 70000 is
// accepted and wrapped: the range check is on 32 bits, the cut to 16 comes later.
TEST_F(SongFileTest, InvalidNumberStopsTheLoad) {
  for (std::string_view bytes :
       {"a 100\r\n", "27 1x0 la\r\n", "27 100 la\r\nx 1\r\n", "27 2147483648\r\n", "$ 1\r\n",
        "27 100\r\n-\r\n", "1.5 100\r\n"}) {
    ProgramExit e = ExitOf([&] { Load(bytes); });
    EXPECT_EQ(e.status, 106) << bytes;
    EXPECT_EQ(e.report, "Runtime error 106 at LoadSlots.") << bytes;
  }
}

// The file itself is good here, so the error can only come from the injected fault. The exit
// status is the plain number, while the report pads it to three digits: 5 becomes 005.
TEST_F(SongFileTest, ReadAndCloseErrorsStopTheLoadWithTheirNumber) {
  struct Case {
    Op op;
    int error;
    const char* report;
  } cases[] = {{Op::Read, 100, "Runtime error 100 at LoadSlots."},
               {Op::Close, 5, "Runtime error 005 at LoadSlots."}};
  for (const Case& c : cases) {
    // Returning 0 lets the other operations through, so in the second case the reads succeed and
    // only the close fails.
    p.files.SetFault([&](Op op, auto, auto) { return op == c.op ? c.error : 0; });
    ProgramExit e = ExitOf([&] { Load("27 100 la\r\n"); });
    EXPECT_EQ(e.status, c.error);
    EXPECT_EQ(e.report, c.report);
  }
}

// Slot 499 is the last one a load fills, so 499, 500 and 600 lines all end with length 500, and
// 498 lines with 499.
TEST_F(SongFileTest, LoadStopsAt499LinesAndLeavesSlot500AsItWas) {
  struct Case {
    int lines;
    int16_t length;
  } cases[] = {{600, 500}, {500, 500}, {499, 500}, {498, 499}};
  for (const Case& c : cases) {
    std::string bytes;
    for (int i = 1; i <= c.lines; ++i)
      bytes += std::to_string(i % 60 + 1) + " " + std::to_string(i) + " s\r\n";
    FillWithOldSong();
    Load(bytes);
    EXPECT_EQ(v.SongLength, c.length) << c.lines;
    EXPECT_EQ(v.NotePos, c.length) << c.lines;
    EXPECT_EQ(v.Pitch, c.length) << c.lines;
    int last = c.length - 1;
    EXPECT_EQ(v.Song[last].Duration, last) << c.lines;
    EXPECT_EQ(v.Song[last].Syllable, " s") << c.lines;
    // A full load leaves slot 500 with its old values, but a load that ends sooner resets it with
    // the other unused slots.
    if (c.length == 500) {
      EXPECT_EQ(v.Song[500].Duration, 7) << c.lines;  // untouched
      EXPECT_EQ(v.Song[500].Syllable, "old") << c.lines;
    } else {
      EXPECT_EQ(v.Song[500].Duration, 100) << c.lines;
      EXPECT_EQ(v.Song[500].Syllable, "") << c.lines;
    }
  }
}

TEST_F(SongFileTest, StartupLoadOpensOratelWhateverItsCase) {
  folder.Put("Oratel.vlo", "27 100 la\r\n29 200 mi\r\n");
  StartupLoad(v);
  // The name kept is the one the program asked for, not the spelling found in the folder.
  EXPECT_EQ(v.SongName, "oratel.vlo");
  EXPECT_EQ(v.SongLength, 3);
  EXPECT_EQ(v.Song[2].Syllable, " mi");
}

TEST_F(SongFileTest, StartupLoadWithoutOratelStopsWithErrorTwo) {
  // The folder starts empty, so no spelling of the name can match.
  ProgramExit e = ExitOf([&] { StartupLoad(v); });
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.report,
            "Runtime error 002 at StartupLoad.\noratel.vlo is missing: delete tempo.cfg to write "
            "the demo songs again");
}

TEST_F(SongFileTest, ReadSongPromptsOnTheClearedScreen) {
  folder.Put("song.vlo", "27 100 la\r\n");
  // The prompt rows are compared whole, so leftovers of this text in them would make the test
  // fail.
  v.console().Write("junk");
  std::vector<std::pair<std::string, std::string>> frames;
  // The prompt is gone from the screen once ReadSong returns, so rows 1 and 2 are recorded at
  // every present and searched afterwards.
  p.onPresent = [&](FakePlatform& f) {
    frames.emplace_back(f.console.RowTrimmed(1), f.console.RowTrimmed(2));
  };
  p.Type("song\r");
  ReadSong(v);
  // Before Enter: the prompt with the whole name typed after it.
  std::pair<std::string, std::string> beforeEnter{
      "Reading Song from Disk", "Eight Character Name of Song File (Without .vlo extension) :song"};
  EXPECT_NE(std::find(frames.begin(), frames.end(), beforeEnter), frames.end());
  EXPECT_TRUE(Shows("Song: song.vlo Press @ to Play"));
  EXPECT_EQ(v.SongLength, 2);
  EXPECT_EQ(v.Pitch, 2);
}

TEST_F(SongFileTest, ReadSongTypedNames) {
  // A leading slash is dropped but still uses up one of eight characters: "/abcdefghij" leaves
  // "abcdefg". An empty name, or a slash alone, opens a file called just ".vlo".
  struct Case {
    std::string typed;
    std::string name;  // SongName, and the file that is opened
  } cases[] = {
      {"birthday", "birthday.vlo"},
      {"/abcdefghij", "abcdefg.vlo"},  // the slash keeps seven characters
      {"/ab", "ab.vlo"},
      {"/", ".vlo"},
      {"", ".vlo"},
      {"a b", "a b.vlo"},
      // Longer names are cut into their extension: see the next test.
  };
  for (const Case& c : cases) {
    folder.Put(c.name, "33 123 x\r\n");
    p.Type(c.typed + "\r");
    ReadSong(v);
    EXPECT_EQ(v.SongName, c.name) << c.typed;
    EXPECT_EQ(v.Song[1].Duration, 123) << c.typed;
    EXPECT_TRUE(Shows("Song: " + c.name + " Press")) << c.typed;
    // Removed so that a later case cannot open a file left by an earlier one; two cases even share
    // the name ".vlo".
    std::filesystem::remove(folder / c.name);
    // All cases load the same duration, 123. Without this reset, a load that did nothing would
    // still pass on the values of the case before.
    init(v);
  }
}

TEST_F(SongFileTest, ReadSongFindsTheFileWhateverItsCase) {
  folder.Put("Birthday.vlo", "33 123 x\r\n");
  p.Type("BIRTHDAY\r");
  ReadSong(v);
  // The typed capitals stay and the extension is added in lower case, though the file on disk is
  // spelled otherwise.
  EXPECT_EQ(v.SongName, "BIRTHDAY.vlo");
  EXPECT_EQ(v.Song[1].Duration, 123);
}

TEST_F(SongFileTest, ReadSongOfAMissingFileKeepsTheSongAndSaysSo) {
  std::filesystem::create_directory(folder / "sub");
  // This file exists, so "sub/b" must fail because of the folder in its name and not because
  // nothing is there.
  folder.Put("sub/b.vlo", "33 123 x\r\n");
  std::filesystem::create_directory(folder / "sub.vlo");
  // A missing file, a name with a folder in it, a name that is a folder.
  for (std::string typed : {"nosuch", "sub/b", "sub"}) {
    v.Song[1] = SongSlot{30, 50, SyllableText("x")};
    v.SongLength = 2;
    v.NotePos = 2;
    v.Pitch = 17;
    // The fake clock. It must read the same after the load, since the message is held in real time
    // and takes none of the program's own.
    uint64_t before = p.now;
    p.holds.clear();
    p.Type(typed + "\r");
    ReadSong(v);
    EXPECT_EQ(p.console.RowTrimmed(1), "Can't find Song File named " + typed + ".vlo !!!!!!!!!!");
    // Held for two seconds of real time, whatever the wait unit.
    ASSERT_EQ(p.holds.size(), 1u) << typed;
    EXPECT_GE(p.holds[0].ms, 2000) << typed;
    // The held screen and the final one agree, so the message is still there after the hold.
    EXPECT_EQ(p.holds[0].rows[0], p.console.RowTrimmed(1)) << typed;
    EXPECT_EQ(p.console.RowTrimmed(2), "");
    EXPECT_EQ(p.console.CursorRow(), 3);
    EXPECT_EQ(p.console.CursorCol(), 1);
    // Only the name changes; the slots and counters below stay. A file that exists but does not
    // read keeps the name too, as ReadSongOfABadFileSaysWhereAndKeepsTheSong checks.
    EXPECT_EQ(v.SongName, "Not Found!");
    EXPECT_EQ(p.now, before);
    EXPECT_EQ(v.Song[1].Note, 30);
    EXPECT_EQ(v.SongLength, 2);
    EXPECT_EQ(v.NotePos, 2);
    EXPECT_EQ(v.Pitch, 17);
    EXPECT_EQ(p.files.Pending(), 0);
  }
}

// A name cut into its extension (20 characters in all) is not found, as a
// save refuses it, even where a file of the cut name exists.
TEST_F(SongFileTest, ReadSongOfANameCutIntoItsExtensionFindsNothing) {
  // The first four files bear the cut names. Opening one of them would bring in duration 123 in
  // place of the 50 set before each try.
  folder.Put("christmas-medley-202", "33 123 x\r\n");
  folder.Put("abcdefghijklmnopq.vl", "33 123 x\r\n");
  folder.Put("abcdefghijklmnopqrs.", "33 123 x\r\n");
  folder.Put("abcdefghijklmnopqrst", "33 123 x\r\n");
  // 16 characters and the 4 of ".vlo" make exactly 20, the longest name that fits. Its duration,
  // 321, sets it apart from the other files.
  folder.Put("abcdefghijklmnop.vlo", "34 321 y\r\n");
  const struct {
    std::string typed, name;
  } cases[] = {
      {"christmas-medley-2024", "christmas-medley-202"},
      {"abcdefghijklmnopq", "abcdefghijklmnopq.vl"},
      {"abcdefghijklmnopqrs", "abcdefghijklmnopqrs."},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
  };
  for (const auto& c : cases) {
    v.Song[1] = SongSlot{30, 50, SyllableText("x")};
    p.Type(c.typed + "\r");
    ReadSong(v);
    EXPECT_EQ(p.console.RowTrimmed(1), "Can't find Song File named " + c.name + " !!!!!!!!!!");
    EXPECT_EQ(v.SongName, "Not Found!");
    EXPECT_EQ(v.Song[1].Duration, 50) << c.typed;
  }
  // Sixteen characters still fit with their extension.
  p.Type("abcdefghijklmnop\r");
  ReadSong(v);
  EXPECT_EQ(v.SongName, "abcdefghijklmnop.vlo");
  EXPECT_EQ(v.Song[1].Duration, 321);
}

// A file that does not read is named with the line where reading stopped,
// and the song in memory stays exactly as it was.
TEST_F(SongFileTest, ReadSongOfABadFileSaysWhereAndKeepsTheSong) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string bytes;
    // A null fault leaves the file operations as they are, so only the last case fails in reading.
    Files::Fault fault;
    std::string message;
  } cases[] = {
      {"a letter for a number", "27 100 la\r\nla 100\r\n", nullptr,
       "Can't read Song File named bad.vlo: no number in line 2"},
      {"first line", "x 100\r\n", nullptr,
       "Can't read Song File named bad.vlo: no number in line 1"},
      {"a duration after empty lines", "27 100 a\r\n30\r\n\r\n\r\n4o0 b\r\n", nullptr,
       "Can't read Song File named bad.vlo: no number in line 5"},
      {"after a long syllable", "1 1 " + std::string(5000, 's') + "\r\n2 2\r\n3 $x\r\n", nullptr,
       "Can't read Song File named bad.vlo: no number in line 3"},
      {"lines ended by LF or CR alone", "1 1 a\n\n\r2 2\rq\r\n", nullptr,
       "Can't read Song File named bad.vlo: no number in line 5"},
      {"a read error", "27 100 la\r\n",
       [](Files::Op op, auto, auto) { return op == Op::Read ? 100 : 0; },
       "Can't read Song File named bad.vlo: error 100 in line 1"},
  };
  for (const Case& c : cases) {
    folder.Put("bad.vlo", c.bytes);
    // All slots are filled, beyond the length of 7, so a partly stored or reset song is noticed
    // anywhere.
    for (int i = 1; i <= kSlots; ++i) v.Song[i] = SongSlot{30, 50, SyllableText("mine")};
    v.SongLength = 7;
    v.NotePos = 5;
    v.Pitch = 17;
    v.SongName = "mine.vlo";
    // Set so that the test can tell whether a failed load drops the mark that the song still needs
    // saving.
    v.Unsaved = true;
    p.holds.clear();
    p.files.SetFault(c.fault);
    p.Type("bad\r");
    ReadSong(v);
    // Lifted before the checks so that the fault does not reach beyond this load.
    p.files.SetFault(nullptr);
    EXPECT_EQ(p.console.RowTrimmed(1), c.message) << c.what;
    EXPECT_EQ(p.console.RowTrimmed(3), "The song is as it was.") << c.what;
    ASSERT_EQ(p.holds.size(), 1u) << c.what;
    EXPECT_GE(p.holds[0].ms, 2000) << c.what;
    EXPECT_EQ(p.holds[0].rows[0], c.message) << c.what;
    for (int i = 1; i <= kSlots; ++i) {
      ASSERT_EQ(v.Song[i].Note, 30) << c.what << " slot " << i;
      ASSERT_EQ(v.Song[i].Duration, 50) << c.what << " slot " << i;
      ASSERT_EQ(v.Song[i].Syllable, "mine") << c.what << " slot " << i;
    }
    EXPECT_EQ(v.SongLength, 7) << c.what;
    EXPECT_EQ(v.NotePos, 5) << c.what;
    EXPECT_EQ(v.Pitch, 17) << c.what;
    EXPECT_EQ(v.SongName, "mine.vlo") << c.what;
    EXPECT_TRUE(v.Unsaved) << c.what;
    EXPECT_EQ(p.files.Pending(), 0) << c.what;
  }
}

// The start-up load still stops the program on a bad file.
TEST_F(SongFileTest, StartupLoadOfABadFileStops) {
  folder.Put("oratel.vlo", "27 100 la\r\nla 100\r\n");
  ProgramExit e = ExitOf([&] { StartupLoad(v); });
  // Both parts are joined: the exit raised in LoadSlots, then the file, the line and the advice.
  // Unlike a missing file, the bad one is reported at LoadSlots and not at StartupLoad.
  EXPECT_EQ(e.report,
            "Runtime error 106 at LoadSlots.\noratel.vlo: no number in line 2: delete tempo.cfg to "
            "write the demo songs again");
}

}  // namespace
}  // namespace varlo
