// Songs to MIDI on the beat grid (the default) and at the exact timing,
// read back by midicsv.
#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

// The events of a midicsv dump that a test looks at: "tick, type, values".
std::vector<std::string> Events(const std::string& csv, const std::vector<std::string>& types) {
  std::vector<std::string> out;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    for (const std::string& t : types) {
      const auto at = line.find(", " + t);
      if (at == std::string::npos) continue;
      const auto tick = line.find(", ") + 2;
      out.push_back(line.substr(tick, line.size() - tick));
    }
  }
  return out;
}

TEST_F(ConvertTest, GridNotesLastTheirValuesLessTheGapAndKeepASixteenth) {
  // Tempo 30 and a gap of 20000 units: the quarter note (400) plays as
  // 30 x 400 + 20000 = 32000 units, 1066656 us at 33.333 us, of which the
  // gap is 600 ticks of 960. The eighth keeps a sixteenth of its 480 ticks.
  dir.Put("tune.vlo", "36 400 a\r\n40 200   be-\r\n41 200 gin \r\n0 400\r\n");
  ASSERT_EQ(Convert({"--gap", "20000", "tune.vlo", "tune.mid"}), 0) << err;
  EXPECT_EQ(err, "");
  const std::string csv = Shell("midicsv tune.mid");
  const std::vector<std::string> want = {
      "0, Title_t, \"tune\"",
      "0, Time_signature, 4, 2, 24, 8",
      "0, Tempo, 1066656",
      "0, Lyric_t, \"a \"",
      "0, Note_on_c, 0, 69, 100",
      "360, Note_off_c, 0, 69, 64",
      "960, Lyric_t, \"be-\"",
      "960, Note_on_c, 0, 73, 100",
      "990, Note_off_c, 0, 73, 64",
      "1440, Lyric_t, \"gin \"",
      "1440, Note_on_c, 0, 74, 100",
      "1470, Note_off_c, 0, 74, 64",
      // The rest of 400 and the empty slot of 100 a load adds.
      "3120, Text_t, \"Varlo grid: quarter 400, gap 600\"",
      "3120, End_track",
  };
  EXPECT_EQ(Events(csv, {"Title_t", "Time_signature", "Tempo", "Lyric_t", "Note_", "Text_t",
                         "End_track"}),
            want)
      << csv;
}

TEST_F(ConvertTest, GridMetreKeyAndPickup) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{"--time", "6/8", "--key", "Bb"},
       {"0, Time_signature, 6, 3, 12, 8", "0, Key_signature, -2, \"major\""}},
      {{"--key", "Em"}, {"0, Time_signature, 4, 2, 24, 8", "0, Key_signature, 1, \"minor\""}},
      // A pickup of an eighth before 3/4: its own bar of 1/8.
      {{"--time", "3/4", "--pickup", "200"},
       {"0, Time_signature, 1, 3, 12, 8", "480, Time_signature, 3, 2, 24, 8"}},
      // The quarter note as 200: a pickup of 400 is a half note, a bar of 1/2.
      {{"--quarter", "200", "--pickup", "400", "--time", "2/2"},
       {"0, Time_signature, 1, 1, 48, 8", "1920, Time_signature, 2, 1, 48, 8"}},
  };
  dir.Put("tune.vlo", "36 200 a\r\n40 400 b\r\n41 400 c\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"tune.vlo", "tune.mid"});
    ASSERT_EQ(Convert(args), 0) << err;
    EXPECT_EQ(Events(Shell("midicsv tune.mid"), {"Time_signature", "Key_signature"}), c.want);
  }
}

TEST_F(ConvertTest, GridSaysWhatItRoundsAndClamps) {
  // 333 of 400 is 799.2 ticks; 250 is 600 exactly.
  dir.Put("odd.vlo", "36 333 a\r\n36 250 b\r\n36 333 c\r\n");
  ASSERT_EQ(Convert({"--quarter", "400", "odd.vlo", "odd.mid"}), 0) << err;
  EXPECT_EQ(err, "varlo-convert: " + dir.path() +
                     "/odd.mid: 2 durations that are no whole number of ticks (960 a quarter of "
                     "400) written to the nearest tick\n");
  EXPECT_EQ(Events(Shell("midicsv odd.mid"), {"Note_on"}),
            (std::vector<std::string>{"0, Note_on_c, 0, 69, 100", "799, Note_on_c, 0, 69, 100",
                                      "1399, Note_on_c, 0, 69, 100"}));

  // 32767 x 32767 units of 1 ms is far beyond 24 bits of microseconds.
  ASSERT_EQ(Convert({"--tempo", "32767", "--quarter", "32767", "--wait-unit-us", "1000", "odd.vlo",
                     "odd.mid"}),
            0);
  EXPECT_NE(err.find("the quarter note as played is longer than a MIDI tempo can be: written as "
                     "16777215 us"),
            std::string::npos)
      << err;
  EXPECT_EQ(Events(Shell("midicsv odd.mid"), {"Tempo"}),
            std::vector<std::string>{"0, Tempo, 16777215"});
  ASSERT_EQ(Convert({"--tempo", "0", "--gap", "0", "odd.vlo", "odd.mid"}), 0);
  EXPECT_NE(err.find("shorter than a MIDI tempo can be: written as 1 us"), std::string::npos)
      << err;
}

TEST_F(ConvertTest, ExactTimingPutsEachOnsetAtItsNearestTick) {
  // A Wait unit of 100 us, Tempo 1, no gap, a quarter note of 500 units:
  // 50000 us, so a tick is 52.083 us and slots of 3 ms start at 57.6, 115.2
  // and 172.8 ticks. Rounding gives 58, 115, 173; cutting off, 57, 115, 172.
  dir.Put("tune.vlo", "36 30 a\r\n40 30 b\r\n36 30 c\r\n40 30 d\r\n");
  ASSERT_EQ(Convert({"--timing", "exact", "--wait-unit-us", "100", "--tempo", "1", "--gap", "0",
                     "--quarter", "500", "tune.vlo", "tune.mid"}),
            0)
      << err;
  const std::string csv = Shell("midicsv tune.mid");
  EXPECT_EQ(Events(csv, {"Tempo", "Note_on"}),
            (std::vector<std::string>{"0, Tempo, 50000", "0, Note_on_c, 0, 69, 100",
                                      "58, Note_on_c, 0, 73, 100", "115, Note_on_c, 0, 69, 100",
                                      "173, Note_on_c, 0, 73, 100"}))
      << csv;
  // The empty slot of 100 a load adds ends the track at 22 ms: 422.4 ticks.
  EXPECT_EQ(Events(csv, {"End_track"}), std::vector<std::string>{"422, End_track"});
  EXPECT_EQ(csv.find("Varlo grid"), std::string::npos);
}

}  // namespace
}  // namespace varlo::test
