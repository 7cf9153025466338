/*
 * Drives the program from start to exit on a fake platform: keys are queued beforehand, the run
 * goes until it exits, and then the exit status, report, clock, screen and files are checked.
 * Because the keys wait in one queue, their order has to match the screens that take them: one
 * stops the greeting, two pass the instructions, and the rest reach the main loop. Whether
 * tempo.cfg is in the folder decides the kind of start: without it the settings and demo songs are
 * written, with it the greeting must already be there.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Startup.h"
#include "core/Init.h"
#include "platform/ProgramExit.h"
#include "platform/fake/FakePlatform.h"
#include "support/Exit.h"
#include "support/Fixtures.h"
#include "support/State.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

// The constructor does not call init, so tests that call Roll or Callexit directly do that first.
// v is built on p and must stay declared after it.
class StartupTest : public ::testing::Test {
 protected:
  StartupTest() { p.files.SetFolder(folder.path()); }
  // Runs the whole program; the exit it ends with.
  ProgramExit Run() {
    return test::ExitOf([this] { RunVarlo(v); });
  }
  test::TempFolder folder;
  FakePlatform p;
  Varlo v{p};
};

// Fields are given values that init must replace, apart from QuarterNote and RandomState, whose
// 123 and 99 have to survive. Slot 7 is filled so that filledSlots = 0 shows the song was emptied.
TEST_F(StartupTest, InitSetsTheStartingState) {
  v.Song[7] = SongSlot{12, 5, SyllableText("la")};
  v.SongLength = 9;
  v.NotePos = 3;
  v.Tempo = 50;
  v.InterNote = 7;
  v.QuarterNote = 123;
  v.SongName = "x.vlo";
  v.Marker = "M";
  v.MarkerRow = 9;
  v.LastKey = 'z';
  v.RandomState = 99;
  p.console.SetColours(4, 2);
  p.console.Write("junk");
  init(v);
  EXPECT_TRUE(test::SameState(v, {.SongLength = 1,
                                  .NotePos = 1,
                                  .Pitch = 42,
                                  .LastKey = ' ',
                                  .Tempo = 1,
                                  .InterNote = 1,
                                  .QuarterNote = 123,
                                  .SongName = "",
                                  .Marker = "",
                                  .MarkerRow = 2,
                                  .RandomState = 99,
                                  .filledSlots = 0}));
  EXPECT_EQ(v.PitchHz[27], 262);
  EXPECT_EQ(p.console.RowTrimmed(1), "");
  EXPECT_EQ(p.console.CursorCol(), 1);
  EXPECT_EQ(p.console.CursorRow(), 1);
  // The last cell of the screen shows that the clear reached the far corner and used init's
  // colours, not the 4 and 2 set above.
  EXPECT_EQ(p.console.At(80, 25), (Console::Cell{' ', 15, 1}));
}

TEST_F(StartupTest, RollScrollsTheExitTextAwayWithItsPauses) {
  // Tempo 3 must take 24 * 3 * 100 = 7200 units; zero and negative tempos must scroll without any
  // pause. A new platform for each starts the clock at 0.
  for (int16_t tempo : {3, 0, -2}) {
    FakePlatform f;
    Varlo w{f};
    init(w);
    for (int i = 1; i <= 6; ++i) {
      f.console.Write("line");
      f.console.WriteLn();
    }
    // Set after init, which would put Tempo back to 1.
    w.Tempo = tempo;
    std::vector<std::string> tops;
    f.onPresent = [&](FakePlatform& g) { tops.push_back(g.console.RowTrimmed(1)); };
    Roll(w);
    EXPECT_EQ(f.now, tempo > 0 ? 24u * tempo * 100 : 0u) << tempo;
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.console.RowTrimmed(row), "") << row;
  }
}

TEST_F(StartupTest, CallexitWritesTheSettingsAndEndsWithStatusZero) {
  init(v);
  v.Tempo = 2;
  p.ToneOn(440);
  std::vector<std::string> firstRows;
  // Keeps only the first screen presented, while the exit text still has its first line on row 1;
  // later ones have scrolled.
  p.onPresent = [&](FakePlatform& g) {
    if (firstRows.empty()) firstRows.push_back(g.console.RowTrimmed(1));
  };
  ProgramExit e = test::ExitOf([&] { Callexit(v); });
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.report, "");
  // Silenced before anything else; a tone always sounds its 2 ms (60 units).
  EXPECT_EQ(p.tones.back().end, 60u);
  EXPECT_EQ(firstRows.at(0), "Varlo v. Beta 3.0");
  EXPECT_TRUE(folder.Has("tempo.cfg"));
  // 4800 units, the pauses of the scroll alone: the tone's 60 units add nothing to them.
  EXPECT_EQ(p.now, 24u * 2 * 100);
}

TEST_F(StartupTest, FirstRunWritesTheFilesGreetsAndQuits) {
  p.Type("`");   // stops the greeting
  p.Type("xy");  // the two instructions screens
  p.Type("q");
  ProgramExit e = Run();
  EXPECT_EQ(e.status, 0);
  for (const char* name : {"tempo.cfg", "Oratel.vlo"}) EXPECT_TRUE(folder.Has(name)) << name;
  // The length of an empty song; a load leaves the lines read + 1.
  EXPECT_EQ(v.SongLength, 1);
}

// One arrow press does the work of "xy" in the test above. If it passed only one screen, the other
// would take the "q" and no key would be left to quit with.
TEST_F(StartupTest, ArrowDismissesBothInstructionsScreens) {
  p.Type("`");
  p.TypeSpecial('H');
  p.Type("q");
  ProgramExit e = Run();
  EXPECT_EQ(e.status, 0);
}

// A greeting that is missing or damaged stops every start with a second line
// that names it and the way out, and that way out works: the user's other
// songs stay, the greeting is written again.
TEST_F(StartupTest, AMissingOrDamagedGreetingSaysTheWayOut) {
  struct Case {
    const char* greeting;  // nullptr: none
    int status;
    std::string report;
  } cases[] = {
      {nullptr, 2,
       "Runtime error 002 at StartupLoad.\noratel.vlo is missing: delete tempo.cfg to write the "
       "demo songs again"},
      {"27 100 la\r\n27 1x0 la\r\n", 106,
       "Runtime error 106 at LoadSlots.\noratel.vlo: no number in line 2: delete tempo.cfg to "
       "write the demo songs again"},
      {"\xEF\xBB\xBF"
       "27 100 la\nla\n",
       106,
       "Runtime error 106 at LoadSlots.\noratel.vlo: no number in line 2: delete tempo.cfg to "
       "write the demo songs again"},
  };
  for (const Case& c : cases) {
    // The cases share one folder, so what the previous one left is removed first.
    for (const std::string& old : folder.Names()) std::filesystem::remove(folder / old);
    // With the settings file there, the start loads the greeting and does not write one.
    folder.Put("tempo.cfg", "30\r\n100\r\n400\r\n");
    folder.Put("Birthday.vlo", "27 100 mine\r\n");
    if (c.greeting) folder.Put("oratel.vlo", c.greeting);
    ProgramExit e = Run();
    EXPECT_EQ(e.status, c.status) << c.report;
    EXPECT_EQ(e.report, c.report);

    // The way out that the report names, followed to the letter: only tempo.cfg is deleted, and a
    // damaged greeting is left in place to be replaced.
    std::filesystem::remove(folder / "tempo.cfg");
    init(v);
    p.Type("`xyq");
    EXPECT_EQ(Run().status, 0) << c.report;
    // The rewritten greeting may stand under the damaged file's lower-case name or under the
    // demo's own "Oratel.vlo", so the name the folder holds is used.
    EXPECT_EQ(folder.Get(folder.Has("oratel.vlo") ? "oratel.vlo" : "Oratel.vlo"),
              test::Fixture("demo/Oratel.vlo"))
        << c.report;
    EXPECT_EQ(folder.Get("Birthday.vlo"), "27 100 mine\r\n") << c.report;
  }
}

// tempo.cfg keeps the start from writing a greeting, so status 0 means that ORATEL.VLO itself was
// found; a miss would end with status 2.
TEST_F(StartupTest, StartSongFoundWhateverItsCase) {
  folder.Put("tempo.cfg", "30\r\n100\r\n400\r\n");
  folder.Put("ORATEL.VLO", "27 100 la\r\n");
  p.Type("`xyq");
  EXPECT_EQ(Run().status, 0);
}

// "-" sets Tempo and InterNote to 1 for the session only: the quit writes
// them back as the settings file gave them, and QuarterNote as held.
TEST_F(StartupTest, TheQuitWritesTheSettingsTheFileGave) {
  // In the third row "-" changes Tempo and InterNote for the session and "n" sets QuarterNote, so
  // 45, 77 and 250 are written. In the last row "I" comes after both and brings all three back to
  // 45, 77 and 333.
  const struct {
    const char* keys;
    int tempo, interNote, quarterNote;  // written at the quit
    int16_t tempoAtQuit;                // the session's, which the exit scroll runs at
  } cases[] = {
      {"q", 45, 77, 333, 45},
      {"-q", 45, 77, 333, 1},
      {"-n250\rq", 45, 77, 250, 1},
      {"n250\r-Iq", 45, 77, 333, 45},  // I reads the file again
  };
  for (const auto& c : cases) {
    FakePlatform f;
    Varlo w{f};
    f.files.SetFolder(folder.path());
    // Put back for each case, since the quit of the previous one rewrote it.
    folder.Put("tempo.cfg", "45 (tempo)\r\n77 (internote)\r\n333 (quarter)\r\n");
    folder.Put("oratel.vlo", "27 1 la\r\n");
    f.Type("`xy");
    f.Type(c.keys);
    ProgramExit e = test::ExitOf([&] { RunVarlo(w); });
    EXPECT_EQ(e.status, 0) << c.keys;
    // The numbers are followed by the program's own remarks, not those put in the file above. The
    // text stops inside the third line, just past the last number under test.
    const std::string want = std::to_string(c.tempo) + " (tempo adjustment - 300 for 2 Ghz)\r\n" +
                             std::to_string(c.interNote) + " (microscopic internote timing)\r\n" +
                             std::to_string(c.quarterNote) + " (400 is";
    EXPECT_TRUE(folder.Get("tempo.cfg").starts_with(want)) << c.keys << "\n"
                                                           << folder.Get("tempo.cfg");
    EXPECT_EQ(w.Tempo, c.tempoAtQuit) << c.keys;
  }
}

}  // namespace
}  // namespace varlo
