#include <gtest/gtest.h>

#include <sstream>

#include "core/Init.h"
#include "core/PitchTable.h"
#include "display/Marker.h"
#include "platform/fake/FakePlatform.h"
#include "support/Fixtures.h"
#include "support/Screen.h"

namespace varlo {
namespace {

using test::Cp437;
using test::FixtureRow;
using test::RowFrom;

class MarkerTest : public ::testing::Test {
 protected:
  MarkerTest() { init(v); }
  FakePlatform p;
  Varlo v{p};
};

struct MarkerCase {
  int hz;
  int row;           // where the marker stands on the finished screen
  const char* text;  // from column 25, the syllable "la" after it
  bool scrolled;     // the screen stands one row higher
};

TEST_F(MarkerTest, MarkersOnTheirRows) {
  const MarkerCase cases[] = {
      {440, 7, "  ▄▌  A   la", false},
      {262, 12, "---▄▌--C--- la", false},
      {277, 12, "#--▄▌--C#--la", false},
      {58, 21, "# ▄▌  A#  la", false},
      {117, 21, "# ▄▌  A#  la", false},
      {784, 1, "  ▄▌  G   la", false},
      {740, 2, "# ▄▌  F#  la", false},
      {659, 3, "  ▄▌  E   la", false},
      {131, 19, "  ▄▌  C   la", false},
      {98, 22, "  ▄▌  G   la", false},
      {92, 23, "# ▄▌  F#  la", false},
      {65, 24, "  ▄▌  C   la", true},
      {62, 24, "  ▄▌  B   la", true},
      {73, 24, "▄▌la", true},
      {69, 24, "▄▌la", true},
      {78, 24, "▄▌la", true},
  };
  v.Song[1].Syllable = "la";
  for (const MarkerCase& m : cases) {
    ShowNote(v, static_cast<int16_t>(m.hz));
    std::string row = p.console.Row(m.row);
    EXPECT_EQ(RowFrom(p.console, m.row, 25).substr(0, Cp437(m.text).size()), Cp437(m.text)) << m.hz;
    // Before the marker: the picture row, or on the scrolled screen the
    // blank bottom row the marker was written on.
    std::string before =
        m.scrolled ? std::string(24, ' ') : FixtureRow("stave.txt", m.row).substr(0, 24);
    EXPECT_EQ(row.substr(0, 24), before) << m.hz;
    EXPECT_EQ(p.console.RowTrimmed(25), "") << m.hz;
  }
}

// Every frequency the marker knows, reached from the cursor index that sounds
// it: the row and text of markers.txt, the syllable right after the text.
TEST_F(MarkerTest, EveryKnownFrequencyAsTheFixtureHasIt) {
  v.Song[1].Syllable = "la";
  const std::vector<std::string> lines = test::FixtureLines("markers.txt");
  ASSERT_EQ(lines.size(), 46u);
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    int index = 0, hz = 0, row = 0;
    fields >> index >> hz >> row;
    const std::size_t open = line.find('|'), close = line.rfind('|');
    ASSERT_LT(open, close) << line;
    const std::string text = test::Cp437Bytes(line.substr(open + 1, close - open - 1));
    EXPECT_EQ(Hz(v, index), hz) << line;
    ShowNote(v, static_cast<int16_t>(hz));
    EXPECT_EQ(v.MarkerRow, row) << line;
    EXPECT_EQ(v.Marker, text) << line;
    // A marker on row 25 ends its line there: the screen scrolls up one row.
    const int shown = row == 25 ? 24 : row;
    EXPECT_EQ(RowFrom(p.console, shown, 25).substr(0, text.size() + 2), text + "la") << line;
  }
}

TEST_F(MarkerTest, MarkerRowTwentyFiveScrollsTheStaveUpOneRow) {
  ShowNote(v, 65);
  EXPECT_EQ(p.console.Row(1).substr(0, 40),
            FixtureRow("stave.txt", 2).substr(0, 40));  // the top stave line
  EXPECT_EQ(p.console.Row(21).substr(0, 40),
            FixtureRow("stave.txt", 22).substr(0, 40));  // the lowest stave line
  EXPECT_EQ(p.console.RowTrimmed(23), "W D R S ?  Q=Quit.  Song:  Press @ to Play");
  EXPECT_EQ(p.console.CursorRow(), 25);
}

TEST_F(MarkerTest, MarkerOverTheStatusLineKeepsItsEnd) {
  v.Song[1].Syllable = "xy";
  ShowNote(v, 82);
  EXPECT_EQ(p.console.RowTrimmed(24), Cp437("W D R S ?  Q=Quit.  Song  ▄▌  E   xyo Play"));
}

TEST_F(MarkerTest, UnknownFrequencyRepeatsTheLastMarker) {
  // Right after init the marker is empty and stands on row 2.
  v.Song[1].Syllable = " hap";
  ShowNote(v, 880);
  EXPECT_EQ(RowFrom(p.console, 2, 25).substr(0, 4), " hap");
  EXPECT_EQ(p.console.Row(2).substr(29, 11), FixtureRow("stave.txt", 2).substr(29, 11));

  ShowNote(v, 440);
  ShowNote(v, 880);
  EXPECT_EQ(RowFrom(p.console, 7, 25), Cp437("  ▄▌  A    hap"));
  ShowNote(v, 0);
  EXPECT_EQ(RowFrom(p.console, 7, 25), Cp437("  ▄▌  A    hap"));
}

TEST_F(MarkerTest, SyllableOfTheCurrentSlotAndNoneForSlotZero) {
  v.Song[3].Syllable = "twelve chars";
  v.NotePos = 3;
  ShowNote(v, 262);
  EXPECT_EQ(RowFrom(p.console, 12, 25), Cp437("---▄▌--C--- twelve chars"));
  EXPECT_EQ(p.console.RowTrimmed(12).size(), 48u);

  v.NotePos = 0;
  ShowNote(v, 440);
  EXPECT_EQ(p.console.Row(7).substr(24, 10), Cp437("  ▄▌  A   "));
  EXPECT_EQ(p.console.Row(7).substr(34, 6), FixtureRow("stave.txt", 7).substr(34, 6));
}

TEST_F(MarkerTest, BuildMarkerPositionsWithoutAnEntryGiveTheBaseAlone) {
  for (int16_t position : {103, 106, 110, 113, 117, 120, 124, 125, 0, -5, 300}) {
    BuildMarker(v, position, 440);
    EXPECT_EQ(v.Marker, Cp437("▄▌")) << position;
  }
  BuildMarker(v, 125, 69);
  EXPECT_EQ(v.MarkerRow, 25);
  BuildMarker(v, 112, 277);
  EXPECT_EQ(v.MarkerRow, 12);
  EXPECT_EQ(v.Marker, Cp437("#--▄▌--C#--"));
}

}  // namespace
}  // namespace varlo
