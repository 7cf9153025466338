// Songs written in UTF-8 by a Linux editor: their words reach the score and
// the MIDI lyrics as the user wrote them, read back by xmllint, python3's
// XML parser and mido. The same bytes with CR LF read as code page 437.
#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

constexpr const char* kLyrics = R"PY(/usr/bin/python3 -c '
import sys, xml.etree.ElementTree as ET
for t in ET.parse(sys.argv[1]).getroot().iter("text"):
    print("[%s]" % t.text)
' )PY";

// The lyric lines of kMidoNotes, their time left out.
std::string MidiLyrics(const std::string& dump) {
  std::string lyrics;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(" lyric ");
    if (at != std::string::npos) lyrics.append("[").append(line, at + 7).append("]\n");
  }
  return lyrics;
}

TEST_F(ConvertTest, WordsOfAUtf8SongReachTheScoreAndTheLyricsAsWritten) {
  const struct {
    const char* what;
    std::string bytes;
    std::string score, midi;
  } cases[] = {
      // A Tab is a blank for other programs, so a leading one is no text.
      {"UTF-8, LF", "29 400 R\xC3\xA9\n31 400\tla\tdi\n", "[R\xC3\xA9]\n[la di]\n",
       "[R\xC3\xA9 ]\n[la di ]\n"},
      {"a byte-order mark, CR LF",
       "\xEF\xBB\xBF"
       "29 400 R\xC3\xA9\r\n",
       "[R\xC3\xA9]\n", "[R\xC3\xA9 ]\n"},
      // Code page 437's bytes C3 and A9 are the glyphs U+251C and U+2310.
      {"the same bytes, CR LF", "29 400 R\xC3\xA9\r\n", "[R\xE2\x94\x9C\xE2\x8C\x90]\n",
       "[R\xE2\x94\x9C\xE2\x8C\x90 ]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Put("ode.vlo", c.bytes);
    ASSERT_EQ(Convert({"ode.vlo", "ode.musicxml"}), 0) << err;
    EXPECT_EQ(err, "");
    Shell("xmllint --noout ode.musicxml 2>&1");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Shell(std::string(kLyrics) + " ode.musicxml"), c.score);
    ASSERT_EQ(Convert({"ode.vlo", "ode.mid"}), 0) << err;
    EXPECT_EQ(MidiLyrics(Shell(std::string(kMidoNotes) + " ode.mid")), c.midi);
  }
}

// Letters code page 437 has not are "?" in the song, and said.
TEST_F(ConvertTest, LettersWithoutACodePage437FormAreSaid) {
  dir.Put("euro.vlo", "29 400 5\xE2\x82\xAC\n31 400 \xC5\x93uf\n");
  ASSERT_EQ(Convert({"euro.vlo", "euro.musicxml"}), 0) << err;
  EXPECT_EQ(err, "varlo-convert: " + dir.path() +
                     "/euro.vlo: 2 letters have no code page 437 form, written as \"?\"\n");
  EXPECT_EQ(Shell(std::string(kLyrics) + " euro.musicxml"), "[5?]\n[?uf]\n");
}

}  // namespace
}  // namespace varlo::test
