#include <gtest/gtest.h>

#include "core/Init.h"
#include "display/Stave.h"
#include "platform/fake/FakePlatform.h"
#include "support/Screen.h"

namespace varlo {
namespace {

using test::Cp437;

// The picture with "#" for a full block, as the stave screen shows it.
const char* const kPicture[23] = {
    "     ####                               ", "_____#__#_______________________________",
    "   ######                               ", "__##_#__________________________________",
    " ##  #                                  ", "#____#__________________________________",
    "#  ######                               ", "#__#_#___#______________________________",
    "###  #  ##                              ", "__#######_______________________________",
    "     #                                  ", "    ##                                  ",
    "                                        ", " ######_________________________________",
    "#     ##                                ", "####___##__##___________________________",
    "####     #                              ", "______ __#_##___________________________",
    "        ##                              ", "___ __##________________________________",
    "    ##                                  ", "####____________________________________",
    "                                        ",
};

std::string PictureRow(int row) {
  std::string s = kPicture[row - 1];
  for (char& c : s)
    if (c == '#') c = '\xDB';
  return s;
}

std::string Padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

class StaveTest : public ::testing::Test {
 protected:
  StaveTest() { init(v); }
  FakePlatform p;
  Varlo v{p};
};

TEST_F(StaveTest, PictureLegendAndStatusLineRowByRow) {
  p.console.Write("left over from before");
  DrawStave(v);
  const Console& c = p.console;
  EXPECT_EQ(c.Row(1), Padded(PictureRow(1) + "!@#$%^&7*()|ZCcV<>", 80));
  EXPECT_EQ(c.Row(2), Padded(PictureRow(2) + "   press ~` to stop. ", 80));
  EXPECT_EQ(c.Row(3), Padded(PictureRow(3), 80));
  EXPECT_EQ(c.Row(4), Padded(PictureRow(4) + "  t= last note timeing ", 80));
  EXPECT_EQ(c.Row(5), Padded(PictureRow(5) + "  n= new standard timeing ", 80));
  EXPECT_EQ(c.Row(6), Padded(PictureRow(6) + "  I= reinitialize", 80));
  for (int row = 7; row <= 23; ++row) EXPECT_EQ(c.Row(row), Padded(PictureRow(row), 80)) << row;
  EXPECT_EQ(c.Row(24), Padded("W D R S ?  Q=Quit.  Song:  Press @ to Play", 80));
  EXPECT_EQ(c.RowTrimmed(25), "");
  EXPECT_EQ(c.CursorCol(), 1);
  EXPECT_EQ(c.CursorRow(), 25);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(c.At(col, row).fg, 15);
      ASSERT_EQ(c.At(col, row).bg, 1);
    }
}

TEST_F(StaveTest, TwentyCharacterSongNameEndsInColumn62) {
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
  p.console.WriteLn();
  EXPECT_EQ(p.console.Row(1), Padded(PictureRow(2) + "   press ~` to stop. ", 80));
  EXPECT_EQ(p.console.RowTrimmed(24), "Rest Duration?");
}

TEST(StavePicture, RowsAreFortyColumnsOfBlocksUnderscoresAndBlanks) {
  for (const std::string& row : StavePicture()) {
    EXPECT_EQ(row.size(), 40u);
    EXPECT_EQ(row.find_first_not_of(Cp437("█_ ")), std::string::npos);
  }
}

}  // namespace
}  // namespace varlo
