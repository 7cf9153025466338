// "-" for standard input and output, with --format naming what goes there:
// the same bytes as through files, and what cannot go there refused.
#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

class StreamsTest : public ConvertTest {
 protected:
  // varlo-convert with `input` as its standard input; its output in `out`.
  // File names are taken as given.
  int Piped(const std::vector<std::string>& args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream o, e;
    const int s = convert::Run(args, in, o, e);
    out = o.str();
    err = e.str();
    return s;
  }
};

TEST_F(StreamsTest, DashIsStandardInputAndOutput) {
  const std::string song = Read("Birthday.vlo");
  ASSERT_EQ(Convert({"--title", "B", "Birthday.vlo", "b.mid"}), 0) << err;
  const std::string midi = Read("b.mid");
  ASSERT_EQ(Convert({"b.mid", "back.vlo"}), 0) << err;
  const std::string back = Read("back.vlo");

  ASSERT_EQ(Piped({"--title", "B", "--format", "vlo", "-", "-"}, song), 0) << err;
  EXPECT_TRUE(out == midi);
  ASSERT_EQ(Piped({"--format", "mid", "-", "-"}, midi), 0) << err;
  EXPECT_EQ(out, back);
  const std::string d = dir.path() + "/";
  ASSERT_EQ(Piped({"--format", "vlo", d + "b.mid", "-"}, ""), 0) << err;
  EXPECT_EQ(out, back);
  ASSERT_EQ(Piped({"--format", "mid", "-", d + "in.vlo"}, midi), 0) << err;
  EXPECT_EQ(Read("in.vlo"), back);
  // An audio file from standard input is written to its file.
  ASSERT_EQ(Piped({"--title", "B", "--format", "vlo", "-", d + "b.wav"}, song), 0) << err;
  ASSERT_EQ(Convert({"--title", "B", "Birthday.vlo", "a.wav"}), 0) << err;
  EXPECT_TRUE(Read("b.wav") == Read("a.wav"));
  ASSERT_EQ(Piped({"--list", "--format", "mid", "-"}, midi), 0) << err;
  EXPECT_TRUE(out.starts_with("Track Channel")) << out;

  // Through a real pipe, with the song written as it goes.
  const std::string csv = Shell(std::string(VARLO_CONVERT) +
                                " --format vlo - - <Birthday.vlo | /usr/bin/midicsv - - | head -2");
  EXPECT_EQ(csv, "0, 0, Header, 0, 1, 960\n1, 0, Start_track\n");
}

TEST_F(StreamsTest, WhatCannotGoThroughDashIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{"-", "x.vlo"},
       "",
       64,
       "\"-\" needs --format mid, --format rtttl or --format vlo (audio, score, web page and "
       "sketch formats need a file name)"},
      {{"--format", "wav", "Birthday.vlo", "-"},
       "",
       64,
       "--format takes mid, rtttl or vlo, not \"wav\" (audio, score, web page and sketch formats "
       "need a file name) (see varlo-convert --help)"},
      {{"--format", "mid", "Birthday.vlo", "x.mid"},
       "",
       64,
       "--format names the format of \"-\" (standard input or output), and no file is \"-\""},
      {{"--list", "--format", "mid", "x.mid"},
       "",
       64,
       "--format names the format of \"-\" (standard input or output), and no file is \"-\""},
      {{"--format", "vlo", "-", "x.mid"},
       "20 200 a\r\n22 4x0 b\r\n",
       2,
       "-: line 2: invalid number \"4x0\""},
      {{"--format", "mid", "-", "x.vlo"}, "not MIDI", 1, "-: not a MIDI file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(Piped(c.args, c.input), c.status);
    EXPECT_EQ(err, "varlo-convert: " + c.says + "\n");
    EXPECT_EQ(out, "");
    EXPECT_FALSE(dir.Has("x.vlo") || dir.Has("x.mid"));
  }
}

// The built program, its standard input closed, a folder, or open for
// writing only, and inputs named that cannot be read: status 1 with the
// reason, and nothing written.
TEST_F(StreamsTest, AnInputThatCannotBeReadIsAnError) {
  std::filesystem::create_directory(dir / "folder.mid");
  std::filesystem::create_directory(dir / "folder.vlo");
  dir.Put("written-only", "");
  const std::string closed =
      "standard input: cannot be read: not open for reading (closed, or "
      "open for writing only)\n";
  const struct {
    std::string command;
    std::string says;
  } cases[] = {
      {"--format vlo - x.mid <&-", closed},
      {"--format mid - x.vlo <&-", closed},
      {"--format vlo - - <&-", closed},
      {"--format mid - x.vlo 0>>written-only", closed},
      {"--format vlo - x.mid <.", "standard input: cannot be read: a folder, not a file\n"},
      {"--list --format mid - <.", "standard input: cannot be read: a folder, not a file\n"},
      {"folder.mid x.vlo", "folder.mid is a folder, not a file\n"},
      {"folder.vlo x.mid", "folder.vlo is a folder, not a file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto before = dir.Names();
    const std::string said =
        Shell(std::string(VARLO_CONVERT) + " " + c.command + " 2>&1 >stdout; echo $?");
    EXPECT_EQ(said, "varlo-convert: " + c.says + "1\n");
    std::filesystem::remove(dir / "stdout");
    EXPECT_EQ(dir.Names(), before);
  }
}

}  // namespace
}  // namespace varlo::test
