// What varlo-convert says and leaves behind when it cannot convert.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "convert/ConvertFixture.h"
#include "convert/audio/Audio.h"

namespace varlo::test {
namespace {

TEST_F(ConvertTest, InvalidNumberNamesItsLine) {
  struct Case {
    const char* text;
    int line;
    const char* token;
  };
  const Case cases[] = {
      {"abc 100\r\n", 1, "abc"},
      {"20 200 Hap\r\n\r\n22 4x0 birth\r\n", 3, "4x0"},
      // A line with one number takes its Duration from the next line.
      {"20\r\n\r\n  $G1 x\r\n", 3, "$G1"},
      {"20 200 a\r\n99999999999 1\r\n", 2, "99999999999"},
  };
  // Past the reader's first 64 KiB: a long first line, the bad token after it.
  const std::string longLine = "20 200 " + std::string(70000, 'a') + "\r\n\n22 q1\r\n";
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({longLine.c_str(), 3, "q1"});
  for (const Case& c : all) {
    // Cut to 40 characters so that the 70000-letter line does not flood a failure report.
    SCOPED_TRACE(std::string(c.text).substr(0, 40));
    dir.Put("bad.vlo", c.text);
    EXPECT_EQ(Convert({"bad.vlo", "bad.wav"}), 2);
    EXPECT_EQ(err, "varlo-convert: " + dir.path() + "/bad.vlo: line " + std::to_string(c.line) +
                       ": invalid number \"" + c.token + "\"\n");
    EXPECT_FALSE(dir.Has("bad.wav"));
  }
  dir.Put("tempo.cfg", "30 (t)\r\n100(g)\r\n400\r\n");
  EXPECT_EQ(Convert({"Birthday.vlo", "b.mid"}), 2);
  EXPECT_EQ(err,
            "varlo-convert: " + dir.path() + "/tempo.cfg: line 2: invalid number \"100(g)\"\n");
}

TEST_F(ConvertTest, EachFailureIsOneLine) {
  dir.Put("text.mid", "a text, not a MIDI file");
  dir.Put("cut.mid", std::string("MThd\0\0\0\6\0\0\0\1\1\xe0MTrk\0\0\0\x10\0\x90\x40", 25));
  Shell(R"(/usr/bin/python3 -c '
import mido
f = mido.MidiFile(); f.tracks.append(mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=400000)]))
f.save("silent.mid")')");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;  // after "varlo-convert: "
  };
  const std::string d = dir.path() + "/";
  // Opus and MP3 are named only where this libsndfile writes them.
  std::string lossy;
  for (const char* ext : {"opus", "mp3"})
    if (convert::FindAudioFormat(ext)) lossy += std::string(", .") + ext;
  const Case cases[] = {
      {{"gone.vlo", "x.wav"}, 1, d + "gone.vlo: no such file"},
      {{"gone.mid", "x.vlo"}, 1, d + "gone.mid: no such file"},
      {{"Birthday.doc", "x.wav"},
       64,
       d + "Birthday.doc: unknown extension (the input is a song, .vlo, MIDI, .mid, or RTTTL, "
           ".rtttl or .txt)"},
      {{"Birthday.rtttl", "x.wav"},
       64,
       d + "x.wav: unknown extension (an RTTTL file converts to .vlo)"},
      {{"Birthday.vlo", "x.aiff"},
       64,
       d + "x.aiff: unknown extension (a song converts to .wav, .flac, .ogg" + lossy +
           ", .mid, .musicxml, .html, .rtttl, .txt or .ino)"},
      {{"silent.mid", "x.mid"}, 64, d + "x.mid: unknown extension (a MIDI file converts to .vlo)"},
      {{"text.mid", "x.vlo"}, 1, d + "text.mid: not a MIDI file"},
      {{"cut.mid", "x.vlo"},
       1,
       d + "cut.mid: damaged MIDI file: the file ends inside track 1 of 1, and no whole track "
           "holds notes"},
      {{"silent.mid", "x.vlo"}, 1, d + "silent.mid: no notes (other than drums on channel 10)"},
      {{"Birthday.vlo"}, 64, "give an INPUT and an OUTPUT file (see varlo-convert --help)"},
      {{"--loops", "0", "Birthday.vlo", "x.wav"},
       64,
       "--loops takes a whole number from 1 to 100, not \"0\" (see varlo-convert --help)"},
      {{"--speed", "Birthday.vlo", "x.wav"},
       64,
       "unknown option --speed (see varlo-convert --help)"},
      {{"--time", "3/5", "Birthday.vlo", "x.mid"},
       64,
       "--time takes a time signature such as 3/4 or 6/8, not \"3/5\" (see varlo-convert --help)"},
      {{"--key", "Fb", "Birthday.vlo", "x.mid"},
       64,
       "--key takes a key such as F, Bb, F# or Em (up to seven sharps or flats), not \"Fb\" (see "
       "varlo-convert --help)"},
      {{"--timing", "loose", "Birthday.vlo", "x.mid"},
       64,
       "--timing takes grid or exact, not \"loose\" (see varlo-convert --help)"},
      {{"--time", "3/4", "--pickup", "1200", "Birthday.vlo", "x.mid"},
       64,
       d + "Birthday.vlo: --pickup 1200 is a bar or more (a bar of 3/4 is 1200 at a quarter note "
           "of 400)"},
      {{"--title", "a\tb", "Birthday.vlo", "x.wav"},
       64,
       "--title takes UTF-8 text without control characters (see varlo-convert --help)"},
      {{"Birthday.vlo", "no-such-folder/x.wav"},
       1,
       d + "no-such-folder/x.wav: cannot write: no such folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(Convert(c.args), c.status);
    EXPECT_EQ(err, "varlo-convert: " + c.says + "\n");
    EXPECT_FALSE(dir.Has("x.wav") || dir.Has("x.vlo") || dir.Has("x.mid") || dir.Has("x.aiff"));
  }
}

TEST_F(ConvertTest, HelpAndVersion) {
  EXPECT_EQ(Convert({"--version"}), 0);
  EXPECT_EQ(out,
            "varlo-convert 1.0\nCopyright (c) 2026-2027 the Varlo authors\n"
            "MIT License: free to use, copy, change and share, without warranty.\n");
  EXPECT_EQ(Convert({"--help"}), 0);
  EXPECT_TRUE(out.starts_with("usage: varlo-convert [options] INPUT OUTPUT\n")) << out;
  for (const char* option :
       {"--loops", "--tempo", "--gap", "--wait-unit-us", "--track", "--channel", "--quarter",
        "--time", "--key", "--pickup", "--timing", "--title"})
    EXPECT_NE(out.find(option), std::string::npos) << option;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(err, "");
}

// A wait unit from the environment that cannot be used is said once, and
// the conversion goes on with the default.
TEST_F(ConvertTest, ABadWaitUnitInTheEnvironmentIsSaid) {
  dir.Put("song.vlo", "36 100 a\r\n");
  setenv("VARLO_WAIT_UNIT_US", "abc", 1);
  // The converter runs in this process and so sees the variable, which is removed before the
  // checks to keep it from later tests. This local status hides the fixture's member, which
  // belongs to Shell.
  const int status = Convert({"song.vlo", "song.mid"});
  unsetenv("VARLO_WAIT_UNIT_US");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err,
            "varlo-convert: VARLO_WAIT_UNIT_US \"abc\" is not a number of microseconds above 0 and "
            "up to 1e9; 33.333 is used\n");
}

// A name with control characters (the probe's "\e]0;pwn\a.vlo" retitles the
// window) shows each as "?" in every message: the program's own failures,
// the notices after a conversion, and a name that is no file's.
TEST_F(ConvertTest, NamesInMessagesShowControlCharactersAsQuestionMarks) {
  const std::string title = "\x1b]0;pwn\x07";
  std::filesystem::create_directory(dir / title);
  std::ofstream(dir / title / "s.vlo") << "36 100 \xc5\xbc\n";  // a letter CP437 lacks
  const std::string d = dir.path() + "/", shown = "?]0;pwn?";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{title + ".vlo", "x.wav"}, 1, d + shown + ".vlo: no such folder, or not a file name\n"},
      {{"--" + title, "Birthday.vlo", "x.wav"},
       64,
       "unknown option --" + shown + " (see varlo-convert --help)\n"},
      {{"Birthday.vlo", title + "\xc2\x9b.aiff"},
       64,
       d + shown + "?.aiff: unknown extension (a song converts to .wav, .flac, .ogg"},
      {{d + title + "/s.vlo", "x.mid"}, 0, d + shown + "/s.vlo: 1 letter has no code page 437"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(Convert(c.args), c.status);
    EXPECT_NE(err.find("varlo-convert: " + c.err), std::string::npos) << err;
    EXPECT_EQ(err.find_first_of("\x1b\x07\x9b"), std::string::npos) << err;
  }
}

// A name in UTF-8 finds a song as Varlo saves it (UTF-8) or as a PC wrote
// it (code page 437 bytes), as Varlo's own load does; what it writes is
// named in UTF-8, as Varlo looks for it.
TEST_F(ConvertTest, NamesAgreeWithVarlos) {
  dir.Put("caf\xc3\xa9.vlo", "36 100 a\r\n");
  // Byte 8B is the i with two dots in code page 437; the conversion below asks for the same name
  // in UTF-8, as C3 AF.
  dir.Put("na\x8bve.vlo", "36 100 a\r\n");
  EXPECT_EQ(Convert({"caf\xc3\xa9.vlo", "caf\xc3\xa9.mid"}), 0) << err;
  EXPECT_EQ(Convert({"na\xc3\xafve.vlo", "na\xc3\xafve.mid"}), 0) << err;
  // Reads the file the line above wrote, so it also shows that the output got the UTF-8 name.
  EXPECT_EQ(Convert({"na\xc3\xafve.mid", "\xc3\xa9t\xc3\xa9.vlo"}), 0) << err;
  EXPECT_TRUE(dir.Has("\xc3\xa9t\xc3\xa9.vlo"));
}

TEST_F(ConvertTest, WritesNothingButItsOutput) {
  TempFolder other;
  other.Put("song.vlo", "36 100 a\r\n");
  const std::vector<std::string> before = other.Names();
  // Paths that start with a slash are left alone by Convert, so the two conversions cross between
  // the folders, one reading from other and one writing to it.
  ASSERT_EQ(Convert({other.path() + "/song.vlo", "song.mid"}), 0) << err;
  ASSERT_EQ(Convert({"song.mid", other.path() + "/back.vlo"}), 0) << err;
  std::vector<std::string> after = before;
  // Goes to the front because the lists are compared in order and "back.vlo" sorts before
  // "song.vlo".
  after.insert(after.begin(), "back.vlo");
  EXPECT_EQ(other.Names(), after);
}

// The output is the name given: a file whose name differs only in case is
// another file and stays, for every kind of output.
TEST_F(ConvertTest, ACaseVariantOfTheOutputStays) {
  ASSERT_EQ(Convert({"Birthday.vlo", "b.mid"}), 0) << err;
  const struct {
    const char* input;
    const char* output;
    const char* variant;
  } cases[] = {
      {"Birthday.vlo", "take1.wav", "Take1.WAV"},
      {"Birthday.vlo", "take1.mid", "TAKE1.mid"},
      {"b.mid", "take1.vlo", "Take1.Vlo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    // Must be a separate file from the output, so the test needs a file system that tells upper
    // from lower case.
    dir.Put(c.variant, "keep me");
    ASSERT_EQ(Convert({c.input, c.output}), 0) << err;
    EXPECT_EQ(Read(c.variant), "keep me");
    // More than the 7 bytes of "keep me", so the output was really written under its own name.
    EXPECT_GT(Read(c.output).size(), 20u);
  }
}

// An output that is the input's file, through a link, a link to a link, a
// second name or standard input, is refused and the input stays as it was.
TEST_F(ConvertTest, AnOutputThatIsTheInputIsRefused) {
  ASSERT_EQ(Convert({"Birthday.vlo", "b.mid"}), 0) << err;
  const std::string song = Read("Birthday.vlo"), midi = Read("b.mid");
  namespace fs = std::filesystem;
  fs::create_symlink("Birthday.vlo", dir / "link.wav");
  fs::create_symlink("link.wav", dir / "link2.musicxml");
  fs::create_symlink(dir / "Birthday.vlo", dir / "far.html");
  fs::create_hard_link(dir / "Birthday.vlo", dir / "second.mid");
  fs::create_symlink("b.mid", dir / "link.vlo");
  const struct {
    std::string command;  // in the folder
    std::string input, output;
  } cases[] = {
      {"Birthday.vlo link.wav", "Birthday.vlo", "link.wav"},
      {"Birthday.vlo link2.musicxml", "Birthday.vlo", "link2.musicxml"},
      {"Birthday.vlo far.html", "Birthday.vlo", "far.html"},
      {"Birthday.vlo second.mid", "Birthday.vlo", "second.mid"},
      {"b.mid link.vlo", "b.mid", "link.vlo"},
      {"--format vlo - link.wav <Birthday.vlo", "-", "link.wav"},
      {"--format mid - link.vlo <b.mid", "-", "link.vlo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto before = dir.Names();
    const std::string said = Shell(std::string(VARLO_CONVERT) + " " + c.command + " 2>&1; echo $?");
    EXPECT_EQ(said, "varlo-convert: " + c.output + ": the same file as the input " + c.input +
                        "; nothing written\n1\n");
    EXPECT_EQ(dir.Names(), before);
    EXPECT_EQ(Read("Birthday.vlo"), song);
    EXPECT_EQ(Read("b.mid"), midi);
  }
}

// A tempo.cfg that is there but cannot be read stops the conversion as it
// stops Varlo, named with the reason, and nothing is written.
TEST_F(ConvertTest, AnUnreadableSettingsFileStopsItWithTheFileAndTheReason) {
  // Made while there is no bad settings file yet; afterwards this conversion would be stopped too.
  ASSERT_EQ(Convert({"Birthday.vlo", "b.mid"}), 0) << err;
  const std::string d = dir.path() + "/";
  struct Case {
    std::string what;
    std::function<void()> make;
    std::string says;
  };
  // The link is spelt Tempo.cfg and the message must repeat that, so the file is found whatever
  // its case and named as it is on disk.
  std::vector<Case> cases = {
      {"a folder", [&] { std::filesystem::create_directory(dir / "tempo.cfg"); },
       d + "tempo.cfg is a folder, not a file"},
      {"a link to nothing", [&] { std::filesystem::create_symlink("nowhere", dir / "Tempo.cfg"); },
       d + "Tempo.cfg is a link to a file that does not exist"},
  };
  // Root can read a file whatever its mode, so the case would not fail there and is left out.
  if (geteuid() != 0)
    cases.push_back({"no permission",
                     [&] {
                       dir.Put("tempo.cfg", "300\r\n100\r\n400\r\n");
                       chmod((dir / "tempo.cfg").c_str(), 0);
                     },
                     d + "tempo.cfg cannot be read: permission denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all takes a folder, a link (not its target) or a missing name without complaint, so
    // one call clears up after any case. Both spellings go, or an earlier obstacle would still be
    // there for the next case.
    std::filesystem::remove_all(dir / "tempo.cfg");
    std::filesystem::remove_all(dir / "Tempo.cfg");
    c.make();
    EXPECT_EQ(Convert({"Birthday.vlo", "x.wav"}), 1);
    EXPECT_EQ(err, "varlo-convert: " + c.says + "\n");
    // The settings count in both directions, so reading a MIDI file must stop with the same
    // message as writing audio.
    EXPECT_EQ(Convert({"b.mid", "x.vlo"}), 1);
    EXPECT_EQ(err, "varlo-convert: " + c.says + "\n");
    EXPECT_FALSE(dir.Has("x.wav") || dir.Has("x.vlo"));
  }
}

TEST_F(ConvertTest, AnOutputThatCannotBeWrittenKeepsTheOldFile) {
  dir.Put("old.wav", "old");
  dir.Put("old.vlo", "0 100 \r\n");
  chmod((dir / "old.wav").c_str(), 0444);
  chmod((dir / "old.vlo").c_str(), 0444);
  const std::vector<std::string> names = dir.Names();
  EXPECT_EQ(Convert({"Birthday.vlo", "old.wav"}), 1);
  EXPECT_EQ(err,
            "varlo-convert: " + dir.path() +
                "/old.wav: cannot write: access denied (or not a regular file, or read-only)\n");
  ASSERT_EQ(Convert({"Birthday.vlo", "b.mid"}), 0);
  EXPECT_EQ(Convert({"b.mid", "old.vlo"}), 1);
  EXPECT_EQ(Read("old.wav"), "old");
  EXPECT_EQ(Read("old.vlo"), "0 100 \r\n");

  // A real fault: a file size limit of 64 KiB, far below the 1.2 MB of the
  // WAV, with the signal it raises ignored, so the write fails.
  chmod((dir / "old.wav").c_str(), 0644);
  // Runs the built program in a shell of its own, because the limit and the ignored signal would
  // otherwise apply to the test process. The exit code goes to a file, as the shell itself ends
  // with the status of echo. The name is not expanded here, so the message says plain old.wav.
  Shell("ulimit -f 64; trap '' XFSZ; " + std::string(VARLO_CONVERT) +
        " Birthday.vlo old.wav 2>err; echo $? >status");
  EXPECT_EQ(Read("status"), "1\n");
  EXPECT_EQ(Read("err"), "varlo-convert: old.wav: cannot write: write error (disk full?)\n");
  EXPECT_EQ(Read("old.wav"), "old");
  std::vector<std::string> want = names;
  want.push_back("b.mid");
  std::sort(want.begin(), want.end());
  std::vector<std::string> now = dir.Names();
  // These two come from the shell's redirections. Any other extra name, such as a half-written
  // output, makes the lists differ.
  std::erase_if(now, [](const std::string& n) { return n == "err" || n == "status"; });
  EXPECT_EQ(now, want);
}

}  // namespace
}  // namespace varlo::test
