/*
 * The tests drive a screen of 80 columns by 25 rows through its cursor and read the result back.
 * Cells and rows count from 1, but a row comes back as a string, so column 80 is index 79.
 */
#include <gtest/gtest.h>

#include "platform/Console.h"

namespace varlo {
namespace {

TEST(Console, WriteWrapsAfterColumn80AndLineEndScrollsOnRow25) {
  Console c;
  c.SetColours(15, 1);
  c.ClearScreen();
  c.GotoCell(79, 1);
  c.Write("abc");
  // Columns 79 and 80 take "a" and "b"; "c" goes to column 1 of row 2 and leaves the cursor on
  // column 2.
  EXPECT_EQ(c.Row(1).substr(78), "ab");
  EXPECT_EQ(c.RowTrimmed(2), "c");
  EXPECT_EQ(c.CursorCol(), 2);
  EXPECT_EQ(c.CursorRow(), 2);

  c.GotoCell(1, 25);
  c.Write("bottom");
  c.WriteLn();
  EXPECT_EQ(c.RowTrimmed(24), "bottom");
  EXPECT_EQ(c.RowTrimmed(25), "");
  EXPECT_EQ(c.RowTrimmed(1), "c");  // row 2 moved up
  EXPECT_EQ(c.CursorRow(), 25);
  EXPECT_EQ(c.CursorCol(), 1);
  EXPECT_EQ(c.At(40, 25).bg, 1);  // the new row takes the current colours
}

TEST(Console, CursorMovesOutsideTheScreenAreIgnored) {
  Console c;
  c.GotoCell(10, 5);
  for (auto [col, row] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}, {-1, -1}}) {
    c.GotoCell(col, row);
    EXPECT_EQ(c.CursorCol(), 10);
    EXPECT_EQ(c.CursorRow(), 5);
  }
  c.GotoCell(80, 25);
  EXPECT_EQ(c.CursorCol(), 80);
}

TEST(Console, WritingOnTheLastCellScrolls) {
  Console c;
  c.GotoCell(1, 1);
  c.Write("top");
  c.GotoCell(80, 25);
  c.Write("x");
  // Filling cell 80 of row 25 scrolls at once, without waiting for another byte, so "top" is gone.
  EXPECT_EQ(c.RowTrimmed(1), "");
  EXPECT_EQ(c.Row(24)[79], 'x');
  EXPECT_EQ(c.CursorRow(), 25);
  EXPECT_EQ(c.CursorCol(), 1);
}

TEST(Console, IntegersInDecimalWithoutPadding) {
  Console c;
  c.WriteInt(-32768);
  c.WriteInt(0);
  c.WriteInt(42);
  EXPECT_EQ(c.RowTrimmed(1), "-32768042");
}

}  // namespace
}  // namespace varlo
