// Each option where it applies, and nowhere else: a wrong one is refused
// before anything is read or written, and the man page's table says the same
// as the converter's.
#include <fstream>
#include <sstream>

#include "convert/ConvertFixture.h"
#include "convert/Options.h"

namespace varlo::test {
namespace {

TEST_F(ConvertTest, AnOptionThatDoesNotApplyIsRefused) {
  ASSERT_EQ(Convert({"Birthday.vlo", "b.mid"}), 0) << err;
  struct Case {
    std::vector<std::string> args;
    std::string says;  // after "varlo-convert: ", empty when it converts
  };
  const Case cases[] = {
      {{"--loops", "2", "b.mid", "x.vlo"},
       "--loops does not apply to a MIDI file converted to a song: it applies to a song (.vlo) "
       "converted to audio or MIDI"},
      {{"--track=1", "Birthday.vlo", "x.wav"},
       "--track does not apply to a song (.vlo) converted to audio: it applies to a MIDI file or "
       "an RTTTL file converted to a song"},
      {{"--pin", "3", "Birthday.vlo", "x.mid"},
       "--pin does not apply to a song (.vlo) converted to MIDI: it applies to a song (.vlo) "
       "converted to an Arduino sketch"},
      {{"--loops", "2", "Birthday.vlo", "x.rtttl"},
       "--loops does not apply to a song (.vlo) converted to RTTTL: it applies to a song (.vlo) "
       "converted to audio or MIDI"},
      {{"--pin", "3", "--title", "Bell", "Birthday.vlo", "x.ino"}, ""},
      {{"--quarter", "200", "--tempo", "20", "Birthday.vlo", "x.rtttl"}, ""},
      {{"--tempo", "20", "--channel", "1", "Birthday.vlo", "x.mid"},
       "--channel does not apply to a song (.vlo) converted to MIDI: it applies to a MIDI file "
       "converted to a song"},
      {{"--loops", "2", "Birthday.vlo", "x.html"},
       "--loops does not apply to a song (.vlo) converted to a web page: it applies to a song "
       "(.vlo) converted to audio or MIDI"},
      {{"--timing", "exact", "--time", "3/4", "Birthday.vlo", "x.mid"},
       "--time does not apply to --timing exact: its file has no bars; leave it out or take the "
       "grid timing"},
      {{"--pickup", "400", "--timing=exact", "Birthday.vlo", "x.mid"},
       "--pickup does not apply to --timing exact: its file has no bars; leave it out or take "
       "the grid timing"},
      {{"--timing", "grid", "--time", "3/4", "--pickup", "400", "Birthday.vlo", "x.mid"}, ""},
      {{"--loops", "2", "Birthday.vlo", "x.wav"}, ""},
      {{"--tempo", "20", "--gap=5", "--wait-unit-us", "40", "Birthday.vlo", "x.html"}, ""},
      {{"--tempo", "20", "--gap=5", "--wait-unit-us", "40", "--track", "1", "b.mid", "x.vlo"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    for (const char* name : {"x.vlo", "x.wav", "x.mid", "x.html", "x.rtttl", "x.ino"})
      std::filesystem::remove(dir / name);
    if (c.says.empty()) {
      EXPECT_EQ(Convert(c.args), 0) << err;
      continue;
    }
    EXPECT_EQ(Convert(c.args), 64);
    EXPECT_EQ(err, "varlo-convert: " + c.says + "\n");
    EXPECT_FALSE(dir.Has("x.vlo") || dir.Has("x.wav") || dir.Has("x.mid") || dir.Has("x.html") ||
                 dir.Has("x.rtttl") || dir.Has("x.ino"));
  }
  // A flag given a value is not taken for a file.
  EXPECT_EQ(Convert({"--loops", "Birthday.vlo", "x.wav"}), 64);
}

// The rows of the man page's table ("Option<TAB>Input<TAB>Output", a long
// Output in a text block) against the converter's own table, and each option
// in --help.
TEST_F(ConvertTest, TheManPageTableIsTheConvertersTable) {
  std::ifstream page(std::string(VARLO_DOCS) + "/varlo-convert.1");
  ASSERT_TRUE(page);
  std::vector<std::string> rows;
  bool inTable = false;
  for (std::string line; std::getline(page, line);) {
    // The table of the options, not the table of tone()'s pitches.
    if (line == ".TS") inTable = true;
    if (line == ".TE" && !rows.empty()) break;
    if (line == ".TE") inTable = false;
    // A cell too long for the line is a text block, T{ to T}, that wraps.
    if (line.ends_with("\tT{")) {
      line.resize(line.size() - 2);
      for (std::string more; std::getline(page, more) && more != "T}";)
        line += (line.ends_with('\t') ? "" : " ") + more;
    }
    if (inTable && line.ends_with("\tT{")) {
      line.resize(line.size() - 2);
      for (std::string more; std::getline(page, more) && more != "T}";) line += more;
    }
    if (inTable && line.starts_with("\\-\\-")) {
      std::string plain;
      for (std::size_t i = 0; i < line.size(); ++i)
        if (!(line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-')) plain += line[i];
      rows.push_back(plain);
    }
  }
  // The words of the page for each kind of file, in the page's order.
  const std::pair<unsigned, const char*> names[] = {
      {convert::kSongFile, "song"},    {convert::kMidiFile, "MIDI"},
      {convert::kAudioFile, "audio"},  {convert::kScoreFile, "MusicXML"},
      {convert::kWebPage, "web page"}, {convert::kListing, "list"},
      {convert::kRtttl, "RTTTL"},      {convert::kSketch, "sketch"}};
  auto words = [&](unsigned kinds, bool input) {
    std::string s;
    const unsigned order[] = {convert::kAudioFile, convert::kMidiFile, convert::kScoreFile,
                              convert::kRtttl,     convert::kSketch,   convert::kSongFile,
                              convert::kWebPage,   convert::kListing};
    for (unsigned k :
         input ? std::vector<unsigned>{convert::kSongFile, convert::kMidiFile, convert::kRtttl}
               : std::vector<unsigned>(std::begin(order), std::end(order))) {
      if (!(kinds & k)) continue;
      for (const auto& [kind, name] : names)
        if (kind == k) s += (s.empty() ? "" : ", ") + std::string(name);
      kinds &= ~k;
    }
    EXPECT_EQ(kinds, 0u) << "a kind of file the page does not name yet";
    return s;
  };
  std::vector<std::string> want;
  for (const convert::OptionRow& r : convert::OptionTable())
    want.push_back(std::string(r.name) + "\t" + words(r.inputs, true) + "\t" +
                   words(r.outputs, false));
  EXPECT_EQ(rows, want);

  ASSERT_EQ(Convert({"--help"}), 0);
  for (const convert::OptionRow& r : convert::OptionTable())
    EXPECT_NE(out.find(std::string("  ") + r.name), std::string::npos) << r.name;
}

}  // namespace
}  // namespace varlo::test
