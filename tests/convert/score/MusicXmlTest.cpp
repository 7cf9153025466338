// Songs to MusicXML, read back by xmllint and by python3's own XML parser.
#include <cmath>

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
  // adds is silence after the last note: one rest fills the last bar.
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
      "attributes 2 -2 3/4 G\n"
      "0 implicit D -1 4 2 quarter 0 - begin Hap\n"
      "1 D -1 4 1 eighth 0 - middle pi\n"
      "1 D 0 4 1 eighth 0 - end ness\n"
      "1 E 0 4 2 quarter 0 - single & <you>\n"
      "1 rest 2 quarter 0 - - -\n"
      "2 rest 2 quarter 0 - - -\n"
      "2 F 0 4 4 half 0 sta single \"o'\"\n"
      "3 F 0 4 2 quarter 0 sto - -\n"
      "3 rest 4 half 0 - - -\n"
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

// The tempo: quarter notes a minute as Varlo plays them (Tempo x the quarter
// note + InterNote units of 33.333 us), a whole number in the mark and in
// the sound, which LilyPond takes only whole.
constexpr const char* kReadTempo = R"PY(/usr/bin/python3 -c '
import sys, xml.etree.ElementTree as ET
r = ET.parse(sys.argv[1]).getroot()
print(r.findtext(".//metronome/beat-unit"), r.findtext(".//metronome/per-minute"),
      r.find(".//sound").get("tempo"), r.findtext(".//divisions"))
' )PY";

// Birthday after "#" (each Duration divided by 1.0594631): written in its
// own quarter note, 378, with no value rounded.
TEST_F(ConvertTest, MusicXmlFindsTheBeatOfAQuickenedSongAndMarksAWholeTempo) {
  std::istringstream in(Read("Birthday.vlo"));
  std::string quick;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    int note = 0, duration = 0;
    words >> note >> duration;
    quick +=
        std::to_string(note) + " " + std::to_string(std::lround(duration / 1.0594631)) + " x\r\n";
  }
  dir.Put("BirthdQ.vlo", quick);
  ASSERT_EQ(Convert({"--time", "3/4", "--pickup", "378", "BirthdQ.vlo", "q.musicxml"}), 0);
  EXPECT_EQ(err, "varlo-convert: " + dir.path() +
                     "/q.musicxml: a quarter note of 378, which the song's durations fit "
                     "(QuarterNote 400 would round 28 of them); 0 durations rounded; --quarter "
                     "chooses another\n");
  // 30 x 378 + 100 units: 157.34 a minute.
  EXPECT_EQ(Shell(std::string(kReadTempo) + " q.musicxml"), "quarter 157 157 2\n");
  // Asked for, the quarter note stays, rounded values and all.
  ASSERT_EQ(Convert({"--quarter", "400", "BirthdQ.vlo", "q.musicxml"}), 0);
  EXPECT_NE(err.find("written to the nearest"), std::string::npos) << err;
  // 30 x 400 + 100 units: 148.76 a minute.
  ASSERT_EQ(Convert({"Birthday.vlo", "b.musicxml"}), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(Shell(std::string(kReadTempo) + " b.musicxml"), "quarter 149 149 2\n");
  // 60 a minute exactly; 62.5 is an eighth's 125.
  for (const auto& [tempo, want] : {std::pair{"50", "quarter 60 60"}, {"48", "eighth 125 63"}}) {
    ASSERT_EQ(Convert({"--tempo", tempo, "--gap", "0", "--wait-unit-us", "50", "Birthday.vlo",
                       "b.musicxml"}),
              0);
    EXPECT_EQ(Shell(std::string(kReadTempo) + " b.musicxml").substr(0, std::string(want).size()),
              want);
  }
}

// Silences as a copyist writes them: rest slots in a row as one silence, in
// the fewest rests that keep the beats; the silence after the last note
// only fills its bar, unless the song repeats. A word still going on at the
// last syllable ends there.
TEST_F(ConvertTest, MusicXmlWritesRestsByTheBeatAndEndsTheLastWord) {
  struct Case {
    const char* time;
    const char* song;
    const char* want;  // "type dots" of each rest, then the last syllabic
  } cases[] = {
      // A sixteenth, then two rest slots of a sixteenth and an eighth.
      {"4/4", "27 100 a\r\n0 100\r\n0 200\r\n27 1200 b-\r\n", "16th 0, eighth 0, single"},
      {"4/4", "27 200 a-\r\n0 200\r\n0 800\r\n27 400 b-\r\n0 100\r\n",
       "eighth 0, quarter 0, quarter 0, end"},
      // A dotted eighth from a beat; whole beats of 3/4 at once, up to the
      // bar line.
      {"3/4", "27 400 a\r\n0 300\r\n27 100 b\r\n0 400\r\n0 400\r\n27 400 c\r\n",
       "eighth 1, quarter 0, quarter 0, quarter 0, single"},
      {"3/4", "27 400 a\r\n0 800\r\n27 400 c\r\n", "half 0, half 0, single"},
      // 6/8 counts dotted quarters.
      {"6/8", "27 200 a\r\n0 200\r\n0 200\r\n0 600\r\n27 200 b\r\n",
       "eighth 0, eighth 0, quarter 1, eighth 0, eighth 0, quarter 1, single"},
      // No half rest from beat 2 of 4/4. A repeating song keeps its silence,
      // and its last bar (here 1/4) is no longer than the pass.
      {"4/4", "27 400 a\r\n0 1600\r\n-1 100\r\n", "quarter 0, half 0, quarter 0, single"},
  };
  for (const Case& c : cases) {
    dir.Put("rests.vlo", c.song);
    ASSERT_EQ(Convert({"--time", c.time, "--quarter", "400", "rests.vlo", "rests.musicxml"}), 0)
        << err;
    const std::string got = Shell(
        "/usr/bin/python3 -c '\n"
        "import sys, xml.etree.ElementTree as ET\n"
        "r = ET.parse(sys.argv[1]).getroot()\n"
        "out = [\"%s %d\" % (n.findtext(\"type\"), len(n.findall(\"dot\")))\n"
        "       for n in r.iter(\"note\") if n.find(\"rest\") is not None]\n"
        "print(\", \".join(out + [list(r.iter(\"syllabic\"))[-1].text]))\n"
        "' rests.musicxml");
    EXPECT_EQ(got, std::string(c.want) + "\n") << c.time << " " << testing::PrintToString(c.song);
  }
}

// Beams by the beats: within a beat, eighths alone within half a bar of
// 4/4; a rest, a longer note or a beat's end breaks them; a lone sixteenth
// hooks towards its group.
TEST_F(ConvertTest, MusicXmlBeamsByTheBeat) {
  struct Case {
    const char* time;
    const char* song;
    const char* want;  // "type beam1/beam2/..." of each note
  } cases[] = {
      {"4/4",
       "27 200 a\r\n29 100 b\r\n31 100 c\r\n27 100 d\r\n29 300 e\r\n27 200 f\r\n"
       "0 200\r\n31 50 g\r\n31 50 h\r\n31 100 i\r\n31 200 j\r\n",
       "eighth begin, 16th continue/begin, 16th end/end, 16th begin/forward hook, eighth end, "
       "eighth -, 32nd begin/begin/begin, 32nd continue/continue/end, 16th continue/end, "
       "eighth end"},
      // Four eighths across beats 1 and 2 of 4/4 are one group, not across
      // the middle; in 3/4 and 6/8 the groups are the beats.
      {"4/4", "27 200\r\n27 200\r\n27 200\r\n27 200\r\n27 200\r\n27 200\r\n27 400\r\n",
       "eighth begin, eighth continue, eighth continue, eighth end, eighth begin, eighth end, "
       "quarter -"},
      {"3/4", "27 200\r\n27 200\r\n27 200\r\n27 200\r\n27 400\r\n",
       "eighth begin, eighth end, eighth begin, eighth end, quarter -"},
      {"6/8", "27 200\r\n27 200\r\n27 200\r\n27 200\r\n27 400\r\n",
       "eighth begin, eighth continue, eighth end, eighth -, quarter -"},
  };
  for (const Case& c : cases) {
    dir.Put("beams.vlo", c.song);
    ASSERT_EQ(Convert({"--time", c.time, "--quarter", "400", "beams.vlo", "beams.musicxml"}), 0)
        << err;
    const std::string got = Shell(
        "/usr/bin/python3 -c '\n"
        "import sys, xml.etree.ElementTree as ET\n"
        "r = ET.parse(sys.argv[1]).getroot()\n"
        "print(\", \".join(\"%s %s\" % (n.findtext(\"type\"),\n"
        "      \"/\".join(b.text for b in n.findall(\"beam\")) or \"-\")\n"
        "      for n in r.iter(\"note\") if n.find(\"rest\") is None))\n"
        "' beams.musicxml");
    EXPECT_EQ(got, std::string(c.want) + "\n") << c.time << " " << testing::PrintToString(c.song);
  }
}

// A repeating song's last bar lasts what is left of the pass, in a time of
// its own (1.5 quarter notes: 3/8), so that a score played back loops with
// no silence added; a song that does not repeat fills its last bar.
TEST_F(ConvertTest, MusicXmlEndsALoopWithABarOfItsLength) {
  const std::string song =
      "27 400 a\r\n29 400 b\r\n31 400 c\r\n32 400 d\r\n34 400 e\r\n36 200 f\r\n";
  const std::string read =
      "/usr/bin/python3 -c '\n"
      "import sys, xml.etree.ElementTree as ET\n"
      "for m in ET.parse(sys.argv[1]).getroot().iter(\"measure\"):\n"
      "    t = m.find(\"attributes/time\")\n"
      "    print(m.get(\"number\"), t is not None and t.findtext(\"beats\") + \"/\" + "
      "t.findtext(\"beat-type\"),\n"
      "          \" \".join(n.findtext(\"type\") for n in m.iter(\"note\")))\n"
      "' loop.musicxml";
  dir.Put("loop.vlo", song + "-1 100\r\n");
  ASSERT_EQ(Convert({"loop.vlo", "loop.musicxml"}), 0) << err;
  EXPECT_EQ(Shell(read), "1 4/4 quarter quarter quarter quarter\n2 3/8 quarter eighth\n");
  dir.Put("loop.vlo", song);
  ASSERT_EQ(Convert({"loop.vlo", "loop.musicxml"}), 0) << err;
  EXPECT_EQ(Shell(read),
            "1 4/4 quarter quarter quarter quarter\n2 False quarter eighth eighth half\n");
}

}  // namespace
}  // namespace varlo::test
