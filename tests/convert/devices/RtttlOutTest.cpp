// Songs as RTTTL strings: the values, the defaults that make the string
// shortest, the beat of the score, the name, what RTTTL cannot hold said;
// and every demo there and back.
#include <cmath>
#include <fstream>

#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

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

std::string Times(const std::string& text, int n) {
  std::string s;
  while (n-- > 0) s += text;
  return s;
}

// At the default settings a quarter note of 400 plays for 30 x 400 + 100
// Wait units of 33.333 us: 403.33 ms, 148.76 beats a minute.
TEST_F(ConvertTest, ASongAsAnRtttlString) {
  struct Case {
    const char* song;
    std::vector<std::string> args;
    std::string rtttl;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      // Each value of 400 a quarter, a rest of ten quarters as two, a
      // Duration of no value (333) as the nearest, the load's empty slot.
      {"36 400 la\r\n38 200\r\n40 600\r\n0 800\r\n48 1600\r\n0 4000\r\n39 333\r\n",
       {},
       "t:d=1,o=5,b=149:4a4,8b4,4c#.,2p,a,p,p.,8c.,16p\n",
       {"1 duration with no RTTTL value (1, 2, 4, 8, 16, 32, dotted or not) written as the "
        "nearest",
        "the syllables left out: RTTTL has no lyrics"}},
      // --quarter 200 makes the same Durations twice as long a value, at
      // about twice the beats.
      {"39 400\r\n41 200\r\n", {"--quarter", "200"}, "t:d=4,o=5,b=295:2c,d,8p\n", {}},
      // A tune below c4 goes up by octaves, the rest of a wide one by itself;
      // a pitch the speaker cannot sound is a rest; the marker ends it.
      {"1 400\r\n60 400\r\n120 400\r\n-1 100\r\n",
       {},
       "t:d=4,o=6,b=149:a#4,a,p\n",
       {"1 note moved by octaves into RTTTL's octaves 4 to 7",
        "1 note outside 20 Hz to 20 kHz written as rests",
        "the restart marker left out: RTTTL has no repeat, the string plays once"}},
      // A rest is split into at most 64 whole rests, the rest of it the
      // nearest value, so that no song makes a huge string (the load's
      // empty slot, 100 quarter notes here, is 25 whole rests).
      {"36 1\r\n0 30000\r\n",
       {"--quarter", "1"},
       "t:d=1,o=4,b=13847:4a," + Times("p,", 64) + "p.," + Times("p,", 24) + "p\n",
       {"1 duration with no RTTTL value (1, 2, 4, 8, 16, 32, dotted or not) written as the "
        "nearest"}},
      {"15 400\r\n17 200\r\n",
       {"--title", "Happy: Birthday, to you"},
       "Happy Birt:d=4,o=4,b=149:c,8d,16p\n",
       {"the name cut to 10 characters, as RTTTL readers take it: Happy Birt",
        "the song moved up 1 octave into RTTTL's octaves 4 to 7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtttl);
    std::ofstream(dir / "t.vlo", std::ios::binary) << c.song;
    std::vector<std::string> args = c.args;
    args.push_back("t.vlo");
    args.push_back("t.rtttl");
    ASSERT_EQ(Convert(args), 0) << err;
    EXPECT_EQ(Read("t.rtttl"), c.rtttl);
    std::string says;
    for (const std::string& s : c.says)
      says += "varlo-convert: " + (dir / "t.rtttl").string() + ": " + s + "\n";
    EXPECT_EQ(err, says);
  }
  // Through standard output with --format, and as a .txt file.
  ASSERT_EQ(Convert({"--format", "rtttl", "Birthday.vlo", "-"}), 0) << err;
  const std::string standard = out;
  EXPECT_TRUE(standard.starts_with("Birthday:d=4,o=4,b=149:8f,8f,g,f,a#,2a,")) << standard;
  ASSERT_EQ(Convert({"Birthday.vlo", "b.txt"}), 0) << err;
  EXPECT_EQ(Read("b.txt"), standard);
}

// Every demo to RTTTL and back: the same pitches (moved by the octaves
// said), the same durations but for those said to be rounded, the rests
// between the notes as long.
TEST_F(ConvertTest, EveryDemoToRtttlAndBack) {
  for (const char* demo : {"Oratel", "Sanctiva", "Birthday", "Spangled", "willcirc"}) {
    SCOPED_TRACE(demo);
    const std::string name = demo;
    ASSERT_EQ(Convert({name + ".vlo", name + ".rtttl"}), 0) << err;
    const std::string said = err;
    int octaves = 0, rounded = 0;
    if (auto at = said.find("the song moved up "); at != std::string::npos)
      octaves = std::stoi(said.substr(at + 18));
    if (auto at = said.find(" duration"); at != std::string::npos)
      rounded = std::stoi(said.substr(said.rfind(": ", at) + 2));
    ASSERT_EQ(Convert({name + ".rtttl", name + "-back.vlo"}), 0) << err;
    int down = 0;
    if (auto at = err.find("the tune moved down "); at != std::string::npos)
      down = std::stoi(err.substr(at + 20));

    // The slots as played once, up to a restart marker; rests joined.
    auto played = [](const std::vector<std::pair<int, int>>& lines) {
      std::vector<std::pair<int, int>> slots;
      for (const auto& [note, duration] : lines) {
        if (note == -1) break;
        if (note == 0 && !slots.empty() && slots.back().first == 0) {
          slots.back().second += duration;
        } else {
          slots.emplace_back(note, duration);
        }
      }
      while (!slots.empty() && slots.back().first == 0) slots.pop_back();
      return slots;
    };
    const auto song = played(Lines(Read(name + ".vlo")));
    const auto back = played(Lines(Read(name + "-back.vlo")));
    ASSERT_EQ(song.size(), back.size());
    int off = 0;
    for (std::size_t i = 0; i < song.size(); ++i) {
      SCOPED_TRACE("slot " + std::to_string(i + 1));
      if (song[i].first == 0) {
        EXPECT_EQ(back[i].first, 0);
      } else {
        EXPECT_EQ(back[i].first, song[i].first + 12 * (octaves - down));
      }
      // The beat to a whole number a minute (0.2 %), and the gap of each
      // note (3.3 ms) taken from the value the note was written as.
      const double d = song[i].second;
      if (std::abs(back[i].second - d) > 0.01 * d + 4) ++off;
    }
    EXPECT_LE(off, rounded) << said;
  }
}

}  // namespace
}  // namespace varlo::test
