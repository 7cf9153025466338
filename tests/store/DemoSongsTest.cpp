/*
 * Checks the five demo songs that MakeDummy writes into a folder, both as raw text and as slots
 * read back through TextIn and LoadSlots. The expected figures stand in one table, whose order is
 * also the order in which the songs are written; the failure test depends on that. Other tests
 * start from a folder that already holds files and check which are kept and which are written
 * again. The last one makes a file operation fail for one song at a time and checks the exit, the
 * report and the files left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/Init.h"
#include "platform/ProgramExit.h"
#include "platform/fake/FakePlatform.h"
#include "store/DemoSongs.h"
#include "store/SongFile.h"
#include "support/Exit.h"
#include "support/Fixtures.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

using Op = Files::Op;

// What one demo must contain. Notes, rests and others add up to the lines, as in willcirc.vlo: 32
// + 6 + 1 = 39. The lowest and highest count only slots with a note above 0, while the durations
// are those of all its lines.
struct Row {
  std::string name;
  int lines, notes, rests, others;
  int16_t lowest, highest;
  std::set<int16_t> durations;
  std::string lastLine;
};

// Keep the rows in the order of writing: the failure test expects the files before the failing row
// to exist and those after it not to.
const Row kTable[] = {
    {"Oratel.vlo",
     137,
     124,
     13,
     0,
     12,
     31,
     {100, 200, 400, 600, 800, 1200, 1600, 3200, 4000},
     "0 100"},
    {"Sanctiva.vlo", 55, 47, 8, 0, 11, 25, {100, 800, 1600, 2401, 4000, 4800}, "0 100"},
    {"Birthday.vlo", 29, 25, 4, 0, 20, 32, {100, 200, 400, 600, 800, 1000, 1200}, "0 100 "},
    {"Spangled.vlo", 300, 297, 3, 0, 13, 29, {100, 200, 400, 600, 800, 1200, 1600}, "0 100 "},
    {"willcirc.vlo", 39, 32, 6, 1, 19, 31, {100, 400, 800, 1000, 4000}, "-1 100"},
};

const std::vector<std::string> kNames = {"Birthday.vlo", "Oratel.vlo", "Sanctiva.vlo",
                                         "Spangled.vlo", "willcirc.vlo"};

// Text after the last CR LF is not returned as a line; it fails the check on start instead. An
// empty file gives no lines and passes that check.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  EXPECT_EQ(start, bytes.size()) << "the last line ends in CR LF";
  return lines;
}

// One demo line taken apart: the blanks around the two numbers and the text.
struct Parts {
  // For "0 100 " the fields are leading 0, between 1, before 1, note 0 and an empty text.
  int leading = 0, between = 0, before = 0;
  int note = 0;
  std::string text;
  bool ok = false;
};

// Walks the line once with a shared index i, so the calls to blanks and number must stay in the
// order of the format. Only the first number is kept, and ok tells whether there was one; the
// second is stepped over, as durations are checked through LoadSlots in another test.
Parts Split(std::string_view line) {
  Parts p;
  std::size_t i = 0;
  auto blanks = [&] {
    int n = 0;
    for (; i < line.size() && line[i] == ' '; ++i) ++n;
    return n;
  };
  auto number = [&] {
    std::size_t start = i;
    if (i < line.size() && line[i] == '-') ++i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    // -9999 stands for "no number here"; the notes in the demos are -1 or above, so it cannot be
    // mistaken for one.
    return i > start ? std::stoi(std::string(line.substr(start, i - start))) : -9999;
  };
  p.leading = blanks();
  p.note = number();
  p.between = blanks();
  number();
  p.before = blanks();
  p.text = std::string(line.substr(i));
  p.ok = p.note != -9999;
  return p;
}

class DemoSongsTest : public ::testing::Test {
 protected:
  // The file layer must point at the temporary folder before a test calls MakeDummy, or the songs
  // would be written elsewhere.
  DemoSongsTest() {
    p.files.SetFolder(folder.path());
    init(v);
  }
  test::TempFolder folder;
  FakePlatform p;
  Varlo v{p};
};

TEST_F(DemoSongsTest, EachFileLoadsAsItsRowOfTheTable) {
  MakeDummy(v);
  EXPECT_EQ(folder.Names(), kNames);
  for (const Row& row : kTable) {
    std::vector<std::string> lines = SplitCrLf(folder.Get(row.name));
    ASSERT_EQ(static_cast<int>(lines.size()), row.lines) << row.name;
    EXPECT_EQ(lines.back(), row.lastLine) << row.name;

    TextIn file(p.files);
    file.Open(row.name);
    LoadSlots(v, file);
    // The length after loading is one more than the lines, so 39 lines give 40. The loop below
    // therefore stops at row.lines and leaves that extra slot out of the counts.
    EXPECT_EQ(v.SongLength, row.lines + 1) << row.name;
    int notes = 0, rests = 0, others = 0;
    // Start at the opposite ends of int16_t, so that the first note replaces both.
    int16_t lowest = 32767, highest = -32768;
    std::set<int16_t> durations;
    for (int i = 1; i <= row.lines; ++i) {
      const SongSlot& s = v.Song[i];
      durations.insert(s.Duration);
      if (s.Note > 0) {
        ++notes;
        lowest = std::min(lowest, s.Note);
        highest = std::max(highest, s.Note);
      } else if (s.Note == 0) {
        ++rests;
      } else {
        ++others;
      }
    }
    EXPECT_EQ(notes, row.notes) << row.name;
    EXPECT_EQ(rests, row.rests) << row.name;
    EXPECT_EQ(others, row.others) << row.name;
    EXPECT_EQ(lowest, row.lowest) << row.name;
    EXPECT_EQ(highest, row.highest) << row.name;
    EXPECT_EQ(durations, row.durations) << row.name;
  }
}

TEST_F(DemoSongsTest, LinesVaryTheirSpacingWithinTheFormat) {
  MakeDummy(v);
  // Summed over all five songs: just one line in the whole set begins with a blank.
  int leadingBlanks = 0;
  for (const Row& row : kTable) {
    std::vector<std::string> lines = SplitCrLf(folder.Get(row.name));
    std::set<int> between, before;
    bool longText = false, bareRest = false, restWithBlank = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Parts part = Split(lines[i]);
      ASSERT_TRUE(part.ok) << row.name << ": " << lines[i];
      leadingBlanks += part.leading;
      between.insert(part.between);
      if (part.note > 0) {
        EXPECT_GE(part.before, 1) << row.name << ": " << lines[i];
        EXPECT_FALSE(part.text.empty()) << row.name << ": a note without a syllable";
        before.insert(part.before);
        // At least one syllable per song must be longer than SyllableText::kMax, so that loading
        // the demos also meets text over that limit.
        longText = longText || part.text.size() > SyllableText::kMax;
      } else {
        // This branch also takes the -1 marker, which like a rest has no text and at most one
        // blank after its duration.
        EXPECT_EQ(part.text, "") << row.name << ": " << lines[i];
        EXPECT_LE(part.before, 1) << row.name << ": " << lines[i];
        (part.before == 0 ? bareRest : restWithBlank) = true;
      }
      // Printable ASCII only, so a tab or a byte of a UTF-8 sequence fails.
      for (char c : lines[i]) ASSERT_TRUE(c >= 32 && c < 127) << row.name << ": " << lines[i];
    }
    Parts first = Split(lines.front());
    EXPECT_GT(first.note, 0) << row.name;
    EXPECT_FALSE(first.text.empty()) << row.name;
    EXPECT_EQ(between, (std::set<int>{1, 2, 3})) << row.name;
    EXPECT_EQ(before, (std::set<int>{1, 2, 3, 4})) << row.name;
    EXPECT_TRUE(longText) << row.name;
    EXPECT_TRUE(bareRest) << row.name;
    EXPECT_TRUE(restWithBlank) << row.name;
  }
  EXPECT_EQ(leadingBlanks, 1);
}

TEST_F(DemoSongsTest, TheRoundEndsWithALongRestAndTheRestartMarker) {
  MakeDummy(v);
  TextIn file(p.files);
  file.Open("willcirc.vlo");
  LoadSlots(v, file);
  // Line n of the file becomes Song[n], so the last two of the 39 lines are slots 38 and 39.
  ASSERT_EQ(v.SongLength, 40);
  EXPECT_EQ(v.Song[38].Note, 0);
  EXPECT_EQ(v.Song[38].Duration, 4000);
  EXPECT_EQ(v.Song[39].Note, -1);
  EXPECT_EQ(v.Song[39].Duration, 100);
}

TEST_F(DemoSongsTest, WritesExactlyTheBytesOfTheFixtures) {
  MakeDummy(v);
  ASSERT_EQ(folder.Names(), kNames);
  for (const std::string& name : kNames)
    EXPECT_EQ(folder.Get(name), test::Fixture("demo/" + name)) << name;
}

// A first run in a folder of songs, or "I" after the settings file was
// deleted: the user's files stay as they are, the missing demos are written.
TEST_F(DemoSongsTest, KeepsTheUsersSongFilesWhateverTheirCaseAndWritesTheOthers) {
  // Three demo names are taken in another case: by a song, by an empty file and by a link to a
  // song. All three count as present, so only Sanctiva.vlo and Spangled.vlo are written.
  folder.Put("ORATEL.VLO", "27 100 mine\r\n");
  folder.Put("birthday.vlo", "");
  folder.Put("Sub.vlo", "28 100 other\r\n");
  std::filesystem::create_symlink("Sub.vlo", folder / "WillCirc.vlo");
  MakeDummy(v);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"ORATEL.VLO", "Sanctiva.vlo", "Spangled.vlo",
                                                      "Sub.vlo", "WillCirc.vlo", "birthday.vlo"}));
  EXPECT_EQ(folder.Get("ORATEL.VLO"), "27 100 mine\r\n");
  EXPECT_EQ(folder.Get("birthday.vlo"), "");
  EXPECT_EQ(folder.Get("Sub.vlo"), "28 100 other\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "WillCirc.vlo"));
  EXPECT_EQ(SplitCrLf(folder.Get("Spangled.vlo")).size(), 300u);
}

// A file of a demo's name that is no song (a damaged greeting) is written
// again; a song of any kind stays.
TEST_F(DemoSongsTest, MendsAFileThatHoldsNoSong) {
  // The first line is a good slot but the second has no numbers, which is enough for the file to
  // be replaced. The new file bears the demo's own spelling, and the old oratel.vlo is gone.
  folder.Put("oratel.vlo", "27 100 la\r\nla la\r\n");
  folder.Put("Birthday.vlo",
             "\xEF\xBB\xBF"
             "x\n");
  // Bare line feeds and a note without a syllable still make a song, so this file is kept.
  folder.Put("Sanctiva.vlo", "27 100 mine\n28 200\n");
  MakeDummy(v);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"Birthday.vlo", "Oratel.vlo", "Sanctiva.vlo",
                                                      "Spangled.vlo", "willcirc.vlo"}));
  EXPECT_EQ(folder.Get("Oratel.vlo"), test::Fixture("demo/Oratel.vlo"));
  EXPECT_EQ(folder.Get("Birthday.vlo"), test::Fixture("demo/Birthday.vlo"));
  EXPECT_EQ(folder.Get("Sanctiva.vlo"), "27 100 mine\n28 200\n");
}

TEST_F(DemoSongsTest, LeavesTheStoreTheNameAndPitchAlone) {
  // Values that differ from those of the demos' loading, so that a MakeDummy which went through
  // the store would show.
  v.Song[2] = SongSlot{9, 99, SyllableText("x")};
  v.SongName = "mine.vlo";
  v.Pitch = 13;
  MakeDummy(v);
  EXPECT_EQ(v.Song[2].Duration, 99);
  EXPECT_EQ(v.SongName, "mine.vlo");
  EXPECT_EQ(v.Pitch, 13);
  EXPECT_EQ(v.SongLength, 1);
}

// Three kinds of failure for five songs make 15 runs. The file errors differ (5 and 101), but the
// exit code is 4 and the report the same in all of them.
TEST_F(DemoSongsTest, AFailedFileEndsTheRunWithExitCodeFourAndWritesNoneAfterIt) {
  struct Kind {
    const char* what;
    Op op;
    uint64_t from;  // for Write, the byte from which the disk is full
    int error;
  } kinds[] = {
      {"create refused", Op::Create, 0, 5},
      {"disk full", Op::Write, 50, 101},
      {"close fails", Op::Close, 0, 101},
  };
  for (const Kind& kind : kinds) {
    for (std::size_t failing = 0; failing < 5; ++failing) {
      const std::string& name = kTable[failing].name;
      // Songs left from the round before would be kept and not written, and the fault would then
      // never be met.
      for (const std::string& old : folder.Names()) std::filesystem::remove(folder / old);
      p.files.SetFault([&](Op op, std::string_view file, uint64_t at) {
        // With from at 0 the position does not matter. For the full disk the first 50 bytes, 0 to
        // 49, still go through, so the failure comes when part of the song is already written.
        return op == kind.op && file == name && at >= kind.from ? kind.error : 0;
      });
      // The report is looked for in row 1 with the cursor in row 2, so the screen must not hold
      // the text of the last round.
      p.console.ClearScreen();
      ProgramExit e = test::ExitOf([&] { MakeDummy(v); });
      p.files.SetFault(nullptr);
      std::string what = std::string(kind.what) + " in " + name;
      EXPECT_EQ(e.status, 4) << what;
      EXPECT_EQ(e.report, "Error in Opening File " + name) << what;
      EXPECT_TRUE(e.reportShown) << what;
      EXPECT_EQ(p.console.RowTrimmed(1), "Error in Opening File " + name) << what;
      EXPECT_EQ(p.console.CursorRow(), 2) << what;
      EXPECT_EQ(p.files.Pending(), 0) << what;
      // Written before the failing one; the failing one and those after it not at all.
      for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(folder.Has(kTable[i].name), i < failing) << what << ": " << kTable[i].name;
      EXPECT_EQ(folder.Names().size(), failing) << what;
    }
  }
}

}  // namespace
}  // namespace varlo
