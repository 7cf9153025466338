// RTTTL strings brought in as songs: ten well-known ringtones with the notes
// read from them by hand, the ways collections write the grammar, and the
// strings that are refused with their line and column.
#include <cmath>
#include <fstream>

#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

struct Slot {
  int note;
  double ms;  // the note's length in the string: (60 / b) x (4 / value)
};

// The song's lines as (Note, Duration).
std::vector<std::pair<int, int>> Lines(const std::string& song) {
  std::vector<std::pair<int, int>> lines;
  std::istringstream in(song);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    int note = 0, duration = 0;
    if (fields >> note >> duration) lines.emplace_back(note, duration);
  }
  return lines;
}

class RtttlInTest : public ConvertTest {
 protected:
  // The string converted at a Duration of 1 ms and no gap, so that each
  // Duration is the length in ms, to the nearest ms without drift.
  std::vector<std::pair<int, int>> Song(const std::string& text,
                                        std::vector<std::string> args = {}) {
    std::ofstream(dir / "in.rtttl", std::ios::binary) << text;
    std::filesystem::remove(dir / "out.vlo");
    for (const char* a : {"--tempo", "1", "--gap", "0", "--wait-unit-us", "1000"})
      args.push_back(a);
    args.push_back("in.rtttl");
    args.push_back("out.vlo");
    EXPECT_EQ(Convert(args), 0) << err;
    return Lines(Read("out.vlo"));
  }

  void ExpectStarts(const std::vector<std::pair<int, int>>& song, const std::vector<Slot>& want) {
    ASSERT_GE(song.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("slot " + std::to_string(i + 1));
      EXPECT_EQ(song[i].first, want[i].note);
      EXPECT_LE(std::abs(song[i].second - want[i].ms), 1.0)
          << song[i].second << " for " << want[i].ms;
    }
  }
};

// Pitch indices: c4 (middle C) is 27, a4 (440 Hz) 36, c5 39, c6 51, a6 60.
TEST_F(RtttlInTest, WellKnownRingtones) {
  struct Case {
    const char* text;
    std::vector<Slot> starts;
    const char* says = "";  // a notice, if one is due
  };
  const Case cases[] = {
      {"Nokia:d=4,o=5,b=225:8e6,8d6,f#,g#,8c#6,8b,d,e,8b,8a,c#,e,2a",
       {{55, 133.333}, {53, 133.333}, {45, 266.667}, {47, 266.667}, {52, 133.333}, {50, 133.333}}},
      {"Entertainer:d=4,o=5,b=140:8d,8d#,8e,c6,8e,c6,8e,2c.6,8c6,8d6,8d#6,8e6,8c6,8d6,e6,8b,d6,"
       "2c6,p,8d,8d#,8e,c6,8e,c6,8e,2c.6,8p,8a,8g,8f#,8a,8c6,e6,8d6,8c6,8a,2d6",
       {{41, 214.286},
        {42, 214.286},
        {43, 214.286},
        {51, 428.571},
        {43, 214.286},
        {51, 428.571},
        {43, 214.286},
        {51, 1285.714}}},
      {"MissionImp:d=16,o=6,b=95:32d,32d#,32d,32d#,32d,32d#,32d,32d#,32d,32d,32d#,32e,32f,32f#,"
       "32g,g,8p,g,8p,a#,p,c7,p,g,8p,g,8p,f,p,f#,p,g,8p,g,8p,a#,p,c7,p,g,8p,g,8p,f,p,f#,p,a#,g,2d",
       {{41, 78.947}, {42, 78.947}, {41, 78.947}, {42, 78.947}},
       "the tune moved down 1 octave into Varlo's 60 pitches"},
      {"Simpsons:d=4,o=5,b=160:c.6,e6,f#6,8a6,g.6,e6,c6,8a,8f#,8f#,8f#,2g,8p,8p,8f#,8f#,8f#,8g,"
       "a#.,8c6,8c6,8c6,c6",
       {{51, 562.5}, {55, 375}, {57, 375}, {60, 187.5}, {58, 562.5}, {55, 375}}},
      {"Indiana:d=4,o=5,b=250:e,8p,8f,8g,8p,1c6,8p.,d,8p,8e,1f,p.,g,8p,8a,8b,8p,1f6",
       {{43, 240}, {0, 120}, {44, 120}, {46, 120}, {0, 120}, {51, 960}, {0, 180}, {41, 240}}},
      {"TakeOnMe:d=4,o=4,b=160:8f#5,8f#5,8f#5,8d5,8p,8b,8p,8e5,8p,8e5,8p,8e5,8g#5,8g#5,8a5,8b5",
       {{45, 187.5}, {45, 187.5}, {45, 187.5}, {41, 187.5}, {0, 187.5}, {38, 187.5}}},
      {"StarWars:d=4,o=5,b=45:32p,32f#,32f#,32f#,8b.,8f#.6,32e6,32d#6,32c#6,8b.6,16f#.6,32e6,"
       "32d#6,32c#6,8b.6,16f#.6,32e6,32d#6,32e6,8c#.6",
       {{0, 166.667},
        {33, 166.667},
        {33, 166.667},
        {33, 166.667},
        {38, 1000},
        {45, 1000},
        {43, 166.667}},
       "the tune moved down 1 octave into Varlo's 60 pitches"},
      {"Mario:d=4,o=5,b=100:16e6,16e6,32p,8e6,16c6,8e6,8g6,8p,8g,8p,8c6,16p,8g,16p,8e,16p,8a,8b,"
       "16a#,8a,16g.,16e6,16g6,8a6,16f6,8g6,8e6,16c6,16d6,8b",
       {{55, 150},
        {55, 150},
        {0, 75},
        {55, 300},
        {51, 150},
        {55, 300},
        {58, 300},
        {0, 300},
        {46, 300}}},
      {"Tetris:d=4,o=5,b=160:e6,8b,8c6,8d6,16e6,16d6,8c6,8b,a,8a,8c6,e6,8d6,8c6,b,8b,8c6,d6,e6,"
       "c6,a,2a",
       {{55, 375}, {50, 187.5}, {51, 187.5}, {53, 187.5}, {55, 93.75}, {53, 93.75}}},
      {"Xfiles:d=4,o=5,b=125:e,b,a,b,d6,2b.,1p,e,b,a,b,e6,2b.,1p,g6,f#6,e6,d6,e6,2b.",
       {{43, 480}, {50, 480}, {48, 480}, {50, 480}, {53, 480}, {50, 1440}, {0, 1920}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text).substr(0, 20));
    ExpectStarts(Song(c.text), c.starts);
    if (*c.says) {
      EXPECT_NE(err.find(c.says), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

// Each variation gives the song its plain form gives.
TEST_F(RtttlInTest, TheGrammarAsCollectionsWriteIt) {
  const std::pair<const char*, const char*> cases[] = {
      {" Nokia : d = 4 , o = 5 , b = 225 : 8e6 , 8 d6, f# ,\tg# ",
       "Nokia:d=4,o=5,b=225:8e6,8d6,f#,g#"},
      {"NOKIA:D=4,O=5,B=225:8E6,8D6,F#,G#", "Nokia:d=4,o=5,b=225:8e6,8d6,f#,g#"},
      {"x:d=4,o=5,b=100:c6.,8d.,e", "x:d=4,o=5,b=100:c.6,8d.,e"},
      {"x:d=4,o=5,b=100:h,8h6", "x:d=4,o=5,b=100:b,8b6"},
      {"x:b=97:c", "x:d=4,o=6,b=97:c"},
      {"x::c", "x:d=4,o=6,b=63:c"},
      {"x:o=5:c", "x:d=4,o=5,b=63:c"},
      {"x:d=4,l=15,o=5,s=1,b=100:c", "x:d=4,o=5,b=100:c"},
      {"x:d=4,o=5,b=100:c,d,\r\n", "x:d=4,o=5,b=100:c,d"},
      {"\xEF\xBB\xBFx:d=4,o=5,b=100:c", "x:d=4,o=5,b=100:c"},
  };
  for (const auto& [variant, plain] : cases) {
    SCOPED_TRACE(variant);
    EXPECT_EQ(Song(variant), Song(plain));
  }
  // Any tempo, the standard list or not, and the defaults' own values.
  ExpectStarts(Song("x:b=97:c"), {{51, 618.557}});
  ExpectStarts(Song("x::c,8p,c"), {{51, 952.381}, {0, 476.190}, {51, 952.381}});
}

TEST_F(RtttlInTest, BadStringsAreRefusedWithTheirPlace) {
  const std::pair<std::string, std::string> cases[] = {
      {"x:d=4,o=5,b=100:", "line 1, column 17: no notes"},
      {"x:d=4,o=5,b=100:,, ,", "line 1, column 21: no notes"},
      {"x:d=4,o=5,b=100:c9", "line 1, column 18: octave 9 is outside 4 to 7"},
      {"x:d=4,o=3,b=100:c", "line 1, column 9: octave 3 is outside 4 to 7"},
      {"x:d=3,o=5,b=100:c", "line 1, column 5: duration 3 is none of 1, 2, 4, 8, 16, 32"},
      {"x:d=4,o=5,b=100:c,64d", "line 1, column 19: duration 64 is none of 1, 2, 4, 8, 16, 32"},
      {"x:d=4,o=5,b=0:c", "line 1, column 13: b=0: no beats per minute"},
      {"x:d=4,o=5,b=99999999:c", "line 1, column 13: a number too long"},
      {"x:d=4,o=5,b=100:c,q", "line 1, column 19: unexpected \"q\""},
      {"x:d=4,o=5,b=100:c#d", "line 1, column 19: unexpected \"d\""},
      {"x:d=4,o=5,b=100:c,b#7", "line 1, column 20: no sharp on e or b"},
      {"x:d=4,o=5,b=100:p,8p", "line 1, column 21: no notes, only rests"},
      {std::string("x:d=4,o=5,b=100:c\0d", 19), "line 1, column 18: unexpected byte 0x00"},
      {"x:d=4,o=5,b=100:c,\xC3\xA9", "line 1, column 19: unexpected byte 0xC3"},
      {"x:d=4,o=5,b=100:8", "line 1, column 18: a duration without a note"},
      {"x:d=4,o=5,b=100:p5", "line 1, column 18: an octave on a rest"},
      {"x:d=4,o=5,b=100:c..", "line 1, column 19: unexpected \".\""},
      {"just a name", "line 1, column 12: no \":\" after the name"},
      {"x:d=4,o=5,b=100", "line 1, column 16: no \":\" before the notes"},
      {"x:d4:c", "line 1, column 4: no \"=\" after \"d\""},
      {"\n\nx:d=4:c\ny:d=4,o=9:c", ""},  // the first string is taken, the bad one not read
      {"\n\n  \n", "no RTTTL string in it"},
      {std::string(50 << 20, 'c'),
       "line 1, column 65537: a line longer than 64 KiB, too long for a ringtone"},
  };
  for (const auto& [text, says] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    std::ofstream(dir / "bad.rtttl", std::ios::binary) << text;
    std::filesystem::remove(dir / "out.vlo");
    if (says.empty()) {
      EXPECT_EQ(Convert({"bad.rtttl", "out.vlo"}), 0) << err;
      continue;
    }
    EXPECT_EQ(Convert({"bad.rtttl", "out.vlo"}), 1);
    EXPECT_EQ(err, "varlo-convert: " + (dir / "bad.rtttl").string() + ": " + says + "\n");
    EXPECT_FALSE(dir.Has("out.vlo"));
  }
}

// A collection: one string a line, listed, and each taken by --track.
TEST_F(RtttlInTest, ACollectionListsItsStringsAndGivesEach) {
  std::ofstream(dir / "tones.txt", std::ios::binary)
      << "Nokia:d=4,o=5,b=225:8e6,8d6,f#,g#,8c#6,8b,d,e,8b,8a,c#,e,2a\r\n"
         "\r\n"
         "Broken:d=4,o=9,b=100:c\r\n"
         "Scale:d=8,o=5,b=120:c,d,e,f,g,a,b,c6\r\n";
  ASSERT_EQ(Convert({"--list", "tones.txt"}), 0) << err;
  EXPECT_EQ(out,
            "string  line  notes  seconds  name\n"
            "     1     1     13      2.9  Nokia\n"
            "     3     4      8      2.0  Scale\n");
  EXPECT_EQ(err, "varlo-convert: " + (dir / "tones.txt").string() +
                     ": line 3, column 14: octave 9 is outside 4 to 7\n");

  ASSERT_EQ(Convert({"--track", "3", "--tempo", "1", "--gap", "0", "--wait-unit-us", "1000",
                     "tones.txt", "scale.vlo"}),
            0)
      << err;
  const auto scale = Lines(Read("scale.vlo"));
  ASSERT_EQ(scale.size(), 8u);
  EXPECT_EQ(scale[0], std::make_pair(39, 250));
  EXPECT_EQ(scale[7], std::make_pair(51, 250));

  EXPECT_EQ(Convert({"--track", "2", "tones.txt", "x.vlo"}), 1);
  EXPECT_NE(err.find("line 3, column 14: octave 9"), std::string::npos) << err;
  EXPECT_EQ(Convert({"--track", "4", "tones.txt", "x.vlo"}), 1);
  EXPECT_EQ(err, "varlo-convert: " + (dir / "tones.txt").string() +
                     ": --track 4, but it holds 3 strings\n");
  EXPECT_FALSE(dir.Has("x.vlo"));
}

// At the settings of tempo.cfg, slot after slot keeps the string's speed:
// each note starts where the string has it, the gap taken off its hold (or,
// before a rest, off the rest).
TEST_F(RtttlInTest, DefaultSettingsKeepTheStringsSpeed) {
  std::ofstream(dir / "in.rtttl") << "x:d=4,o=5,b=100:c,8d,8e,2f.,16p,g";
  ASSERT_EQ(Convert({"in.rtttl", "out.vlo"}), 0) << err;
  // Tempo 30, InterNote 100 (3.333 ms), a Wait unit of 33.333 us: a
  // Duration is a millisecond, less the gap.
  const auto song = Lines(Read("out.vlo"));
  const double starts[] = {0, 600, 900, 1200, 3150};
  double now = 0;
  std::vector<double> onsets;
  ASSERT_EQ(song.size(), 6u);
  for (const auto& [note, duration] : song) {
    if (note) onsets.push_back(now);
    now += (30.0 * duration + 100) * 0.033333;
  }
  ASSERT_EQ(onsets.size(), 5u);
  for (std::size_t i = 0; i < onsets.size(); ++i) EXPECT_NEAR(onsets[i], starts[i], 0.5) << i;
  // The last note sounds its whole value; its gap comes after.
  EXPECT_NEAR(now, 3750 + 3.333, 0.5);
}

}  // namespace
}  // namespace varlo::test
