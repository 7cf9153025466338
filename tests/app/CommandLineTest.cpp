// --help and --version print and end; one song name is taken; anything else
// is a usage error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

// Feeds argument lists to ReadCommandLine and compares what comes back: the exit status, the song
// name and the texts written to the two streams. RunWith gives the call two temporary files in
// place of the terminal, and Contents reads them back into an Outcome. An empty status means the
// program goes on with the song; a set one means it ends there. Most tests are tables of cases run
// through RunWith, while the test of an unwritable output calls ReadCommandLine itself.
struct Outcome {
  std::optional<int> status;
  std::string song, out, err;
};

// Closes `f` as well as reading it, so a stream can be passed here once and not used afterwards.
std::string Contents(std::FILE* f) {
  std::string text;
  // The position stands after the last byte written, and a stream must be repositioned between
  // writing and reading.
  std::rewind(f);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

Outcome RunWith(std::vector<const char*> args) {
  // Element 0 is the program's name, so the cases list only what follows it; an empty list gives a
  // count of 1.
  args.insert(args.begin(), "varlo");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  CommandLine line = ReadCommandLine(static_cast<int>(args.size()), args.data(), out, err);
  return {line.status, line.song, Contents(out), Contents(err)};
}

TEST(CommandLine, HelpFitsOneScreen) {
  Outcome run = RunWith({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: varlo [-h | --help | --version | SONG]\n")) << run.out;
  for (const char* needed :
       {"tempo.cfg", "Oratel.vlo", "willcirc.vlo", "VARLO_AUDIO", "VARLO_WAIT_UNIT_US", "man varlo",
        "SONG (tune, tune.vlo or ./tune.vlo"}) {
    EXPECT_NE(run.out.find(needed), std::string::npos) << needed;
  }
  std::istringstream lines(run.out);
  int count = 0;
  // getline drops the newline, so the size is that of the visible line, and the closing newline
  // adds no empty line to the count.
  for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_LE(count, 23);  // with the shell's prompt after it, one 24-row screen
}

TEST(CommandLine, FirstOptionWins) {
  // A song ahead of the options does not win over them, and the later --help adds nothing to the
  // output.
  Outcome version = RunWith({"song.vlo", "--version", "--help"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "varlo " VARLO_TEST_VERSION
                         "\nCopyright (c) 2026-2027 the Varlo authors\n"
                         "MIT License: free to use, copy, change and share, without warranty.\n");
  EXPECT_TRUE(RunWith({"--help", "--version"}).out.starts_with("Usage:"));
  EXPECT_TRUE(RunWith({"-h", "--version"}).out.starts_with("Usage:"));
}

// The song is given in CP437, as if typed at the load's prompt.
TEST(CommandLine, OneSongNameIsTaken) {
  // The extension is dropped in either case while the name keeps its own. A bare ".vlo" stays
  // whole, as nothing would be left of it. The two UTF-8 bytes C3 A9 become the single CP437 byte
  // 82.
  struct Case {
    std::vector<const char*> args;
    std::string song;
  } cases[] = {
      {{}, ""},
      {{"tune"}, "tune"},
      {{"tune.vlo"}, "tune"},
      {{"Tune.VLO"}, "Tune"},
      {{".vlo"}, ".vlo"},
      {{"caf\xc3\xa9"}, "caf\x82"},
      {{"a b"}, "a b"},
  };
  for (const Case& c : cases) {
    Outcome run = RunWith(c.args);
    // An empty list has no element 0 to name in the message.
    const char* what = c.args.empty() ? "no arguments" : c.args[0];
    EXPECT_FALSE(run.status.has_value()) << what;
    EXPECT_EQ(run.song, c.song) << what;
    EXPECT_EQ(run.out + run.err, "") << what;
  }
}

TEST(CommandLine, AnythingElseIsOneLineOfUsage) {
  // The last argument of each list is the one refused. "\xe9" alone is not complete UTF-8, and the
  // euro sign is valid UTF-8 but has no place in CP437.
  for (auto args : std::vector<std::vector<const char*>>{{"--hepl"},
                                                         {"--HELP"},
                                                         {"--help=1"},
                                                         {"-"},
                                                         {"--"},
                                                         {"tune", "-x"},
                                                         {"one", "two"},
                                                         {"./"},
                                                         {""},
                                                         {"caf\xe9"},
                                                         {"\xe2\x82\xac"},
                                                         {"tab\there"}}) {
    Outcome run = RunWith(args);
    const std::string what = testing::PrintToString(args.back());
    EXPECT_EQ(run.status, 64) << what;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_TRUE(run.err.starts_with("varlo: ")) << what << run.err;
    EXPECT_TRUE(run.err.ends_with(" (usage: varlo [-h | --help | --version | SONG])\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// A path names a song of the folder Varlo works in, as the shell's
// completion gives it; a song elsewhere is refused with the way to open it.
TEST(CommandLine, APathNamesASongOfThisFolderOnly) {
  test::TempFolder folder;
  std::filesystem::create_directory(folder / "sub");
  std::filesystem::create_directory(folder / "it's mine");
  // The working folder belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  // Read back after the change, since the system may spell the path differently from
  // folder.path(), as when a part of it is a symbolic link.
  const std::string here = std::filesystem::current_path().string();
  // The suggested command must survive a shell: a name with a space is quoted, and the apostrophe
  // closes the quotes, stands escaped and opens them again. Plain names stay bare.
  struct Case {
    std::string arg, song, err;
  } cases[] = {
      {"./tune.vlo", "tune", ""},
      {here + "/tune.vlo", "tune", ""},
      {"sub/../Tune", "Tune", ""},
      {"sub/tune.vlo", "",
       "varlo: sub/tune.vlo is not in this folder: Varlo works in the folder it is started in "
       "(cd sub && varlo tune.vlo)\n"},
      {"it's mine/a b.vlo", "",
       "varlo: it's mine/a b.vlo is not in this folder: Varlo works in the folder it is started "
       "in (cd 'it'\\''s mine' && varlo 'a b.vlo')\n"},
      {"/tune", "",
       "varlo: /tune is not in this folder: Varlo works in the folder it is started in (cd / && "
       "varlo tune)\n"},
  };
  for (const Case& c : cases) {
    Outcome run = RunWith({c.arg.c_str()});
    // An empty `err` marks an accepted song, which leaves the status unset.
    EXPECT_EQ(run.status, c.err.empty() ? std::nullopt : std::optional<int>(64)) << c.arg;
    EXPECT_EQ(run.song, c.song) << c.arg;
    EXPECT_EQ(run.err, c.err) << c.arg;
  }
  std::filesystem::current_path(before);
}

TEST(CommandLine, AnUnwritableOutputFails) {
  // On Linux this device opens normally but refuses the bytes, and stdio may hold them back until
  // a flush, so the failure need not show at the first write.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  const char* args[] = {"varlo", "--help"};
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(ReadCommandLine(2, args, full, err).status, 1);
  EXPECT_EQ(Contents(err), "varlo: cannot write the text\n");
  std::fclose(full);
}

// A control character of an argument never reaches the terminal: the usage
// line shows each as "?", so a name cannot retitle the window.
TEST(CommandLine, ControlCharactersOfArgumentsShowAsQuestionMarks) {
  const std::string usage = " (usage: varlo [-h | --help | --version | SONG])\n";
  // U+009B is two bytes, C2 9B, yet shows as one "?". In the last case the folder is quoted
  // because a bare "?" is a wildcard to the shell.
  const struct {
    std::vector<const char*> args;
    std::string err;
  } cases[] = {
      {{"-\x1b]0;pwn\x07"}, "varlo: unknown option -?]0;pwn?" + usage},
      {{"a", "\x1b[2J\xc2\x9b"}, "varlo: one song at most: ?[2J? is a second" + usage},
      {{"\x1b]0;pwn\x07.vlo"}, "varlo: \"?]0;pwn?.vlo\" is not a name Varlo can type" + usage},
      {{"/\x1b[31m/x"},
       "varlo: /?[31m/x is not in this folder: Varlo works in the folder it is started in (cd "
       "'/?[31m' && varlo x)\n"},
  };
  for (const auto& c : cases) {
    Outcome run = RunWith(c.args);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace varlo
