/*
 * Checks how the three numbers in tempo.cfg, Tempo, InterNote and QuarterNote, travel between a
 * real temporary folder and the program's store. GetConfig reads them, or on a first run writes
 * the demo songs and the default settings; PutConfig writes them back. Tests put bytes in the
 * folder, call one of the two, then compare the store, the file's bytes and the list of names left
 * behind. Failures come from a fault function that returns an error number for a chosen file
 * operation, or from real folders, pipes and links. ExitOf turns the resulting program stop into a
 * value to check.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/Init.h"
#include "platform/ProgramExit.h"
#include "platform/fake/FakePlatform.h"
#include "store/Settings.h"
#include "support/Exit.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

using test::ExitOf;

using Op = Files::Op;

// Compared byte for byte with the file, so the CR LF line ends count. The first three lines begin
// with a number followed by a blank; the last two are text that GetConfig must never parse as
// numbers.
constexpr std::string_view kDefaults =
    "30 (tempo adjustment - 300 for 2 Ghz)\r\n"
    "100 (microscopic internote timing)\r\n"
    "400 (400 is standard duration of a quarter note)\r\n"
    "Note: Adjust tempo and internote timing to suit your system!\r\n"
    "Encode Flats as the Sharp of the next lower note.\r\n";

// GoogleTest builds a new fixture for each test, so files, faults and settings do not leak from
// one test to another. Inside a test they do stay, which is why the loops below put the file back
// and clear the fault themselves.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    // Files must point at the temporary folder before a test calls GetConfig or PutConfig, as both
    // work on bare names such as tempo.cfg.
    p.files.SetFolder(folder.path());
    init(v);
  }
  // A failure is reported at the lines in here, not at the caller's, so `what` is needed to tell
  // which case broke.
  void ExpectSettings(int16_t tempo, int16_t interNote, int16_t quarterNote, const char* what) {
    EXPECT_EQ(v.Tempo, tempo) << what;
    EXPECT_EQ(v.InterNote, interNote) << what;
    EXPECT_EQ(v.QuarterNote, quarterNote) << what;
  }
  test::TempFolder folder;
  FakePlatform p;
  Varlo v{p};
};

TEST_F(SettingsTest, WithoutTheFileWritesTheDemosThenTheDefaults) {
  std::vector<std::string> created;
  // The fault function serves as a recorder here: it returns 0, no error, for every operation and
  // notes the names created, in order. The name is copied into a string because a view need not
  // outlive the call.
  p.files.SetFault([&](Op op, std::string_view name, uint64_t) {
    if (op == Op::Create) created.emplace_back(name);
    return 0;
  });
  // A mark in the song store: writing the demos must leave the user's song and its name as they
  // were.
  v.Song[3].Note = 44;
  GetConfig(v);
  ExpectSettings(30, 100, 400, "defaults");
  EXPECT_EQ(folder.Get("tempo.cfg"), kDefaults);
  // The settings file last: it marks the first run as done.
  EXPECT_EQ(created, (std::vector<std::string>{"Oratel.vlo", "Sanctiva.vlo", "Birthday.vlo",
                                               "Spangled.vlo", "willcirc.vlo", "tempo.cfg"}));
  EXPECT_EQ(v.Pitch, 42);
  EXPECT_EQ(v.Song[3].Note, 44);
  EXPECT_EQ(v.SongName, "");
}

TEST_F(SettingsTest, WithTheFileReadsItAndWritesNothing) {
  folder.Put("tempo.cfg", "45 (mine)\r\n3 x\r\n250 y\r\n");
  GetConfig(v);
  ExpectSettings(45, 3, 250, "present");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"tempo.cfg"});
  EXPECT_EQ(folder.Get("tempo.cfg"), "45 (mine)\r\n3 x\r\n250 y\r\n");
  EXPECT_EQ(v.Pitch, 42);
}

// A number ends at a blank, tab or line end, and what follows on its line is skipped. Blank lines
// before a number are skipped too. 70000 does not fit 16 bits and wraps to 70000 - 65536 = 4464,
// $10 is hexadecimal 16, and \x1a ends the text, so "2\x1a3" gives 2 and leaves the third number
// 0.
TEST_F(SettingsTest, ReadsOneTokenFromEachLineAndIgnoresTheRest) {
  struct Case {
    const char* what;
    // Some literals are split in two because a hex escape takes every hex digit after it: "\x1a3"
    // in one piece would be a single escape, not the mark and a 3.
    std::string bytes;
    int16_t tempo, interNote, quarterNote;
  } cases[] = {
      {"the written file", std::string(kDefaults), 30, 100, 400},
      {"any comment", "300 anything at all\r\n7 x\r\n-5\r\nfree text\r\n", 300, 7, -5},
      {"empty file", "", 0, 0, 0},
      {"hex, wrap, no lines 4 and 5", "$10 (hex)\r\n70000\r\n400", 16, 4464, 400},
      {"an empty first line shifts the reading", "\r\n30 a\r\n100 b\r\n400 c\r\n", 30, 100, 400},
      {"end of text mark",
       "1\r\n2\x1a"
       "3\r\n",
       1, 2, 0},
      {"tabs", "\t9\t(x)\r\n8\r\n7\r\n", 9, 8, 7},
      // As a Linux editor saves it: LF line ends, perhaps a byte-order mark.
      {"line feeds only", "45 (mine)\n3 x\n250 y\nnote\n", 45, 3, 250},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "45 (mine)\r\n3 x\r\n250 y\r\n",
       45, 3, 250},
      {"byte-order mark, line feeds",
       "\xEF\xBB\xBF"
       "45 (mine)\n3 x\n250 y\n",
       45, 3, 250},
  };
  // The store is not reset between cases, so the empty file, coming after 300, 7 and -5, also
  // shows that missing numbers are set to 0 and not left alone.
  for (const Case& c : cases) {
    folder.Put("tempo.cfg", c.bytes);
    GetConfig(v);
    ExpectSettings(c.tempo, c.interNote, c.quarterNote, c.what);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"tempo.cfg"}) << c.what;
  }
}

TEST_F(SettingsTest, ABadNumberOrAReadErrorStopsTheProgram) {
  struct Case {
    const char* what;
    std::string bytes;
    Files::Fault fault;
    const char* report;
  } cases[] = {
      {"number glued to its comment", "30(tempo adjustment)\r\n100\r\n400\r\n", nullptr,
       "Runtime error 106 at GetConfig."},
      {"empty first line: line 4 read as a number",
       "\r\n" + std::string(kDefaults.substr(kDefaults.find('\n') + 1)), nullptr,
       "Runtime error 106 at GetConfig."},
      {"a word", "fast\r\n", nullptr, "Runtime error 106 at GetConfig."},
      {"read error", std::string(kDefaults),
       [](Op op, auto, auto) { return op == Op::Read ? 100 : 0; },
       "Runtime error 100 at GetConfig."},
      {"close error", std::string(kDefaults),
       [](Op op, auto, auto) { return op == Op::Close ? 5 : 0; },
       "Runtime error 005 at GetConfig."},
  };
  for (const Case& c : cases) {
    folder.Put("tempo.cfg", c.bytes);
    // A null fault means that operations run undisturbed, as in the cases where the bytes alone
    // are wrong.
    p.files.SetFault(c.fault);
    EXPECT_EQ(ExitOf([&] { GetConfig(v); }).report, c.report) << c.what;
    p.files.SetFault(nullptr);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"tempo.cfg"}) << c.what;
  }
}

// Only a file that does not exist is missing: one that is there but cannot be
// opened stops the program, and nothing is written.
TEST_F(SettingsTest, AFileThatExistsButCannotBeOpenedStopsTheProgramAndWritesNothing) {
  folder.Put("tempo.cfg", "300\r\n1\r\n1\r\n");
  folder.Put("Oratel.vlo", "27 100 mine\r\n");
  p.files.SetFault([](Op op, auto, auto) { return op == Op::Open ? 5 : 0; });
  ProgramExit e = ExitOf([&] { GetConfig(v); });
  EXPECT_EQ(e.status, 5);
  EXPECT_EQ(e.report, "Runtime error 005 at GetConfig.");
  // The list of names is the real test for a mistaken first run: it would add the other four
  // demos, while Oratel.vlo, already there, would be kept in any case.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"Oratel.vlo", "tempo.cfg"}));
  EXPECT_EQ(folder.Get("tempo.cfg"), "300\r\n1\r\n1\r\n");
  EXPECT_EQ(folder.Get("Oratel.vlo"), "27 100 mine\r\n");
}

TEST_F(SettingsTest, PutConfigWritesTheFiveLinesAndGetConfigReadsThemBack) {
  // A negative number, zero and the largest 16-bit value. Only the numbers change in the file; the
  // comments after them are fixed text, so "400 is standard" stays beside 32767.
  v.Tempo = -5;
  v.InterNote = 0;
  v.QuarterNote = 32767;
  PutConfig(v);
  EXPECT_EQ(folder.Get("tempo.cfg"),
            "-5 (tempo adjustment - 300 for 2 Ghz)\r\n"
            "0 (microscopic internote timing)\r\n"
            "32767 (400 is standard duration of a quarter note)\r\n"
            "Note: Adjust tempo and internote timing to suit your system!\r\n"
            "Encode Flats as the Sharp of the next lower note.\r\n");
  init(v);
  GetConfig(v);
  ExpectSettings(-5, 0, 32767, "round trip");
  EXPECT_EQ(v.Pitch, 42);
}

TEST_F(SettingsTest, PutConfigFailureStopsTheProgramAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    Files::Fault fault;
    int status;
    const char* report;
  } cases[] = {
      {"create refused", [](Op op, auto, auto) { return op == Op::Create ? 5 : 0; }, 5,
       "Runtime error 005 at PutConfig."},
      {"disk full in line 2",
       [](Op op, auto, uint64_t at) { return op == Op::Write && at >= 45 ? 101 : 0; }, 101,
       "Runtime error 101 at PutConfig."},
      {"close fails", [](Op op, auto, auto) { return op == Op::Close ? 101 : 0; }, 101,
       "Runtime error 101 at PutConfig."},
  };
  for (const Case& c : cases) {
    folder.Put("tempo.cfg", "77 old\r\n");
    p.files.SetFault(c.fault);
    ProgramExit e = ExitOf([&] { PutConfig(v); });
    p.files.SetFault(nullptr);
    EXPECT_EQ(e.report, c.report) << c.what;
    EXPECT_EQ(e.status, c.status) << c.what;
    EXPECT_EQ(folder.Get("tempo.cfg"), "77 old\r\n") << c.what;
    // No half-written file may stay beside the old one.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"tempo.cfg"}) << c.what;
  }
}

// A first run that cannot write the settings file leaves none: the next start
// is a first run again, which keeps the demo songs already written.
TEST_F(SettingsTest, WithoutTheFileAFailedSettingsWriteLeavesAFirstRunForNextTime) {
  // Only the settings file is refused. It is created last, so all five demos are already on disk
  // when the program stops.
  p.files.SetFault([](Op op, std::string_view name, auto) {
    return op == Op::Create && name == "tempo.cfg" ? 5 : 0;
  });
  // The report names PutConfig although GetConfig was called: the first run writes its defaults
  // through it.
  EXPECT_EQ(ExitOf([&] { GetConfig(v); }).report, "Runtime error 005 at PutConfig.");
  EXPECT_FALSE(folder.Has("tempo.cfg"));
  EXPECT_EQ(folder.Names().size(), 5u);
  // An edit made between the two starts; the second first run must write the settings and leave
  // this song alone.
  folder.Put("Oratel.vlo", "27 100 edited\r\n");
  p.files.SetFault(nullptr);
  GetConfig(v);
  EXPECT_EQ(folder.Get("tempo.cfg"), kDefaults);
  EXPECT_EQ(folder.Get("Oratel.vlo"), "27 100 edited\r\n");
}

// What is wrong with a settings file that is there but is no file to read or
// write, said in the report: the error number alone does not name the file.
TEST_F(SettingsTest, ASettingsFileThatIsNoFileStopsWithAReportNamingIt) {
  // GetConfig stands for the start of the program and PutConfig for the quit. TEMPO.CFG is found
  // as the settings file despite its capitals, and the report spells the name as it is on disk.
  struct Case {
    const char* what;
    std::function<void()> make;
    void (*call)(Varlo&);
    const char* report;
  } cases[] = {
      {"a folder at the start", [&] { std::filesystem::create_directory(folder / "tempo.cfg"); },
       GetConfig, "Runtime error 005 at GetConfig.\ntempo.cfg is a folder, not a file."},
      {"a FIFO at the start", [&] { ASSERT_EQ(mkfifo((folder / "tempo.cfg").c_str(), 0644), 0); },
       GetConfig, "Runtime error 005 at GetConfig.\ntempo.cfg is a pipe (FIFO), not a file."},
      {"a link to nothing at the start",
       [&] { std::filesystem::create_symlink("gone.cfg", folder / "tempo.cfg"); }, GetConfig,
       "Runtime error 003 at GetConfig.\ntempo.cfg is a link to a file that does not exist."},
      {"a folder at quit", [&] { std::filesystem::create_directory(folder / "TEMPO.CFG"); },
       PutConfig, "Runtime error 005 at PutConfig.\nTEMPO.CFG is a folder, not a file."},
      {"a FIFO at quit", [&] { ASSERT_EQ(mkfifo((folder / "tempo.cfg").c_str(), 0644), 0); },
       PutConfig, "Runtime error 005 at PutConfig.\ntempo.cfg is a pipe (FIFO), not a file."},
      {"read-only at quit",
       [&] {
         folder.Put("tempo.cfg", "30\r\n");
         std::filesystem::permissions(folder / "tempo.cfg", std::filesystem::perms(0444));
       },
       PutConfig, "Runtime error 005 at PutConfig.\ntempo.cfg is read-only."},
  };
  for (const Case& c : cases) {
    // The previous case may have left a folder, a pipe or a link, so remove_all is used; it
    // removes a link itself and not what it points to.
    for (const std::string& name : folder.Names()) std::filesystem::remove_all(folder / name);
    c.make();
    // Taken after make(), so the list holds the odd entry, and its being unchanged shows that no
    // demo or temporary file was added.
    std::vector<std::string> before = folder.Names();
    ProgramExit e = ExitOf([&] { c.call(v); });
    EXPECT_EQ(e.report, c.report) << c.what;
    // Index 16 is the last of the three digits in "Runtime error 005", so '5' - '0' gives status
    // 5. This works only for error numbers below 10, as all of these are.
    EXPECT_EQ(e.status, c.report[16] - '0') << c.what;
    EXPECT_EQ(folder.Names(), before) << c.what;
  }
}

}  // namespace
}  // namespace varlo
