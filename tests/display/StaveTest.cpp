/*
 * Draws the stave on a fake console and compares it with the rows of stave.txt, then checks the
 * song name in the status line, where the cursor is left for later prompts, and the picture rows
 * by themselves.
 */
#include <gtest/gtest.h>

#include "core/Init.h"
#include "display/Stave.h"
#include "platform/fake/FakePlatform.h"
#include "support/Fixtures.h"
#include "support/Screen.h"

namespace varlo {
namespace {

using test::Cp437;
using test::FixtureRow;

class StaveTest : public ::testing::Test {
 protected:
  StaveTest() { init(v); }
  FakePlatform p;
  Varlo v{p};
};

TEST_F(StaveTest, PictureLegendAndStatusLineRowByRow) {
  // Text already on the screen must be gone after drawing, or the row comparison fails.
  p.console.Write("left over from before");
  DrawStave(v);
  const Console& c = p.console;
  test::ExpectScreen(c, "stave.txt");
  EXPECT_EQ(c.CursorCol(), 1);
  EXPECT_EQ(c.CursorRow(), 25);
  // Blank cells count too: the colours must cover the full 80 by 25 screen.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(c.At(col, row).fg, 15);
      ASSERT_EQ(c.At(col, row).bg, 1);
    }
}

TEST_F(StaveTest, TwentyCharacterSongNameEndsInColumn62) {
  // 26 letters, of which 20 are shown: 26 columns before the name, 20 of name and 16 after it make
  // 62.
  v.SongName = "abcdefghijklmnopqrstuvwxyz";
  DrawStave(v);
  EXPECT_EQ(p.console.RowTrimmed(24),
            "W D R S ?  Q=Quit.  Song: abcdefghijklmnopqrst Press @ to Play");
  EXPECT_EQ(p.console.RowTrimmed(24).size(), 62u);
  EXPECT_EQ(p.console.RowTrimmed(25), "");
  // The name the status line shows goes to the platform too (the window title).
  EXPECT_EQ(p.songNameShown, "abcdefghijklmnopqrst");
}

TEST_F(StaveTest, TextWrittenAfterTheStaveStartsOnRow25) {
  DrawStave(v);
  p.console.Write("Rest Duration?");
  EXPECT_EQ(p.console.RowTrimmed(25), "Rest Duration?");
  // Ending a line on row 25 scrolls the screen, so the old row 2 becomes row 1 and the prompt
  // moves to row 24.
  p.console.WriteLn();
  EXPECT_EQ(p.console.Row(1), FixtureRow("stave.txt", 2));
  EXPECT_EQ(p.console.RowTrimmed(24), "Rest Duration?");
}

TEST(StavePicture, RowsAreFortyColumnsOfBlocksUnderscoresAndBlanks) {
  int row = 0;
  for (const std::string& picture : StavePicture()) {
    ++row;
    // The text is in code page 437, one byte per character, so the size in bytes is the width in
    // columns.
    EXPECT_EQ(picture.size(), 40u);
    EXPECT_EQ(picture.find_first_not_of(Cp437("█_ ")), std::string::npos);
    EXPECT_EQ(picture, FixtureRow("stave.txt", row).substr(0, 40)) << row;
  }
}

}  // namespace
}  // namespace varlo
