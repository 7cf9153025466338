// Songs to MusicXML, read back by xmllint and by python3's own XML parser.
#include "convert/ConvertFixture.h"
#include "convert/score/MusicXml.h"
#include "platform/Cp437.h"

namespace varlo::test {
namespace {

// The score as python3 reads it: the title, then one line per note head,
// "measure step alter octave duration type dots ties syllabic text".
constexpr const char* kReadScore = R"PY(/usr/bin/python3 -c '
import sys, xml.etree.ElementTree as ET
r = ET.parse(sys.argv[1]).getroot()
print("version", r.get("version"), "title", r.findtext("work/work-title"))
for m in r.iter("measure"):
    a = m.find("attributes")
    if a is not None:
        print("attributes", a.findtext("divisions"), a.findtext("key/fifths"),
              a.findtext("time/beats") + "/" + a.findtext("time/beat-type"),
              a.findtext("clef/sign"))
    for n in m.iter("note"):
        p = n.find("pitch")
        pitch = "rest" if p is None else "%s %s %s" % (p.findtext("step"), p.findtext("alter") or "0", p.findtext("octave"))
        ties = "".join(t.get("type")[:3] for t in n.findall("tie")) or "-"
        print(m.get("number") + (" implicit" if m.get("implicit") == "yes" else ""), pitch,
              n.findtext("duration"), n.findtext("type"), len(n.findall("dot")), ties,
              n.findtext("lyric/syllabic") or "-", n.findtext("lyric/text") or "-")
    for b in m.iter("barline"):
        print("barline", b.findtext("bar-style"), b.find("repeat").get("direction") if b.find("repeat") is not None else "-")
' )PY";

TEST_F(ConvertTest, MusicXmlHasTheNotesTiedAcrossBarsWithWordsSpeltByTheKey) {
  // Index 28 is key 61: D flat in B flat major, and E (31) a natural. 3/4
  // after a pickup of a quarter; the rest of a half note crosses the first
  // bar line, the dotted half after it the second. The empty slot a load
  // adds is a sixteenth rest, and rests fill the last bar.
  dir.Put("tune.vlo",
          "28 400 Hap-\r\n28 200 pi-\r\n29 200 ness\r\n31 400   & <you>\r\n0 800\r\n"
          "32 1200 \"o'\"\r\n");
  ASSERT_EQ(Convert({"--time", "3/4", "--pickup", "400", "--key", "Bb", "--title",
                     "Caf\xC3\xA9 & \"friends\" <3", "tune.vlo", "tune.musicxml"}),
            0)
      << err;
  EXPECT_EQ(err, "");
  Shell("xmllint --noout tune.musicxml 2>&1");
  EXPECT_EQ(status, 0);
  const std::string want =
      "version 3.1 title Caf\xC3\xA9 & \"friends\" <3\n"
      "attributes 4 -2 3/4 G\n"
      "0 implicit D -1 4 4 quarter 0 - begin Hap\n"
      "1 D -1 4 2 eighth 0 - middle pi\n"
      "1 D 0 4 2 eighth 0 - end ness\n"
      "1 E 0 4 4 quarter 0 - single & <you>\n"
      "1 rest 4 quarter 0 - - -\n"
      "2 rest 4 quarter 0 - - -\n"
      "2 F 0 4 8 half 0 sta single \"o'\"\n"
      "3 F 0 4 4 quarter 0 sto - -\n"
      "3 rest 1 16th 0 - - -\n"
      "3 rest 7 quarter 2 - - -\n"
      "barline light-heavy -\n";
  EXPECT_EQ(Shell(std::string(kReadScore) + " tune.musicxml"), want);
}

TEST_F(ConvertTest, MusicXmlSpellsSharpsWithoutAKeyAndRepeatsAtTheMarker) {
  dir.Put("loop.vlo", "28 400 a\r\n30 400 b\r\n-1 100\r\n48 400 never\r\n");
  ASSERT_EQ(Convert({"loop.vlo", "loop.musicxml"}), 0) << err;
  const std::string got = Shell(std::string(kReadScore) + " loop.musicxml");
  EXPECT_NE(got.find("attributes 1 None 4/4 G\n1 C 1 4 1 quarter 0 - single a\n"
                     "1 D 1 4 1 quarter 0 - single b\n1 rest 2 half 0 - - -\n"
                     "barline light-heavy backward\n"),
            std::string::npos)
      << got;
  EXPECT_EQ(got.find("never"), std::string::npos) << got;
}

// The bass clef only for a tune whose keys lie below middle C on average; a
// tune centred on middle C keeps the treble clef.
TEST_F(ConvertTest, MusicXmlTakesTheBassClefBelowMiddleC) {
  struct Case {
    const char* song;
    const char* clef;
  } cases[] = {
      {"27 400\r\n", "G"},                     // middle C
      {"26 400\r\n28 400\r\n", "G"},           // B and C sharp: middle C on average
      {"26 400\r\n27 400\r\n0 400\r\n", "F"},  // half a semitone below; rests not counted
      {"26 400\r\n", "F"},
  };
  for (const Case& c : cases) {
    dir.Put("clef.vlo", c.song);
    ASSERT_EQ(Convert({"clef.vlo", "clef.musicxml"}), 0) << err;
    const std::string got = Shell(std::string(kReadScore) + " clef.musicxml");
    EXPECT_NE(got.find(std::string(" 4/4 ") + c.clef + "\n"), std::string::npos)
        << testing::PrintToString(c.song) << got;
  }
}

TEST_F(ConvertTest, MusicXmlLeavesOutWhatXmlCannotHoldAndSaysSoOnce) {
  // Each noncharacter (U+FDD0 to U+FDEF, the last two of each plane) and
  // each control character but Tab, after an "x", in the title and in a
  // lyric: only the x's and the Tab stay, and one line says so.
  std::string unfit = "x";
  auto add = [&](char32_t ch) {
    AppendUtf8(unfit, ch);
    unfit += 'x';
  };
  for (char32_t ch = 0; ch < 0x20; ++ch)
    if (ch != '\t') add(ch);
  for (char32_t ch = 0xFDD0; ch <= 0xFDEF; ++ch) add(ch);
  for (char32_t plane = 0; plane <= 0x10; ++plane) {
    add(plane << 16 | 0xFFFE);
    add(plane << 16 | 0xFFFF);
  }
  convert::Score score;
  score.title = unfit + "\t";
  score.slots.push_back({60, 400, unfit});
  const convert::MusicXml xml = convert::WriteMusicXml(score);
  EXPECT_EQ(xml.notices,
            std::vector<std::string>{"194 characters that XML cannot hold (control characters, "
                                     "noncharacters) left out"});
  dir.Put("t.musicxml", xml.bytes);
  Shell("xmllint --noout t.musicxml 2>&1");
  EXPECT_EQ(status, 0);
  const std::string kept(98, 'x');
  EXPECT_EQ(Shell(std::string(kReadScore) + " t.musicxml | sed -n '1p;3p'"),
            "version 3.1 title " + kept + "\t\n1 C 0 4 1 quarter 0 - single " + kept + "\n");

  // The report of the issue: U+FFFE as the title.
  dir.Put("one.vlo", "27 400 la\r\n");
  ASSERT_EQ(Convert({"--title", "\xEF\xBF\xBE", "one.vlo", "one.musicxml"}), 0) << err;
  EXPECT_EQ(err, "varlo-convert: " + dir.path() +
                     "/one.musicxml: 1 character that XML cannot hold (control characters, "
                     "noncharacters) left out\n");
  Shell("xmllint --noout one.musicxml 2>&1");
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace varlo::test
