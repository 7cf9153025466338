#include <gtest/gtest.h>

#include "platform/Keyboard.h"
#include "platform/ProgramExit.h"
#include "platform/fake/FakePlatform.h"
#include "support/Exit.h"

namespace varlo {
namespace {

TEST(KeyboardTest, LineEchoesEditsAndEndsOnEnter) {
  FakePlatform p;
  p.console.GotoCell(5, 3);
  p.Type("abx\bc");
  p.TypeSpecial('K');  // an arrow key types nothing
  p.Type("d\r");
  EXPECT_EQ(ReadLine(p), "abcd");
  EXPECT_EQ(p.console.RowTrimmed(3), "    abcd");
  EXPECT_EQ(p.console.CursorRow(), 4);
  EXPECT_EQ(p.console.CursorCol(), 1);
}

TEST(KeyboardTest, BackspaceOnAnEmptyLineAndAtColumnOne) {
  FakePlatform p;
  p.console.GotoCell(79, 1);
  p.Type("\b\bxyz\b\b\r");
  EXPECT_EQ(ReadLine(p), "x");
  EXPECT_EQ(p.console.RowTrimmed(1).substr(78), "x");
  EXPECT_EQ(p.console.RowTrimmed(2), "");
}

// Control bytes are text like any other, echoed as their glyphs; only Enter,
// Backspace and keys without a character act otherwise.
TEST(KeyboardTest, ControlBytesAreTextInALine) {
  using namespace std::string_literals;
  struct Case {
    std::string typed, line;
  } cases[] = {
      {"ab\tcd\r", "ab\tcd"},
      {"\x01\x02\x1c\x1f\x7f\x1a\r", "\x01\x02\x1c\x1a"},  // 127 deletes the byte before it
      {"x\x07\x0c\x0by\n", "x\x07\x0c\x0by"},              // a line feed ends the line too
      {"a\0Hb\0\x85\r"s, "ab"},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.Type(c.typed);
    EXPECT_EQ(ReadLine(p), c.line) << testing::PrintToString(c.typed);
    EXPECT_EQ(p.console.RowTrimmed(1), c.line) << testing::PrintToString(c.typed);
    EXPECT_EQ(p.KeysLeft(), 0u) << testing::PrintToString(c.typed);
  }
}

TEST(KeyboardTest, LineHoldsAtMost126Characters) {
  FakePlatform p;
  p.Type(std::string(130, 'a') + "\r");
  EXPECT_EQ(ReadLine(p), std::string(126, 'a'));
}

TEST(KeyboardTest, IntegerAnswers) {
  struct Case {
    std::string typed;
    int16_t value;
  } cases[] = {
      {"42\r", 42},
      {"  -7 rest\r", -7},
      {"+3\r", 3},
      {"$1f\r", 31},
      {"$FFFF\r", -1},
      {"70000\r", 4464},
      {"-32769\r", 32767},
      {"12\t34\r", 12},
      {"\t\x01 56\x1c"
       "7\r",
       56},  // a control byte ends the number
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.Type(c.typed);
    IntAnswer answer = ReadIntAnswer(p);
    EXPECT_EQ(answer.kind, IntAnswer::kNumber) << testing::PrintToString(c.typed);
    EXPECT_EQ(answer.value, c.value) << testing::PrintToString(c.typed);
    EXPECT_EQ(p.KeysLeft(), 0u) << testing::PrintToString(c.typed);
  }
}

TEST(KeyboardTest, AnswerThatIsNotANumberIsNoAnswer) {
  for (std::string typed : {"abc\r", "12x\r", "-\r", "$\r", "$g\r", "\r", "   \r", " \t \r"}) {
    FakePlatform p;
    p.Type(typed);
    EXPECT_EQ(ReadIntAnswer(p).kind, IntAnswer::kNotANumber) << testing::PrintToString(typed);
    EXPECT_EQ(p.KeysLeft(), 0u) << testing::PrintToString(typed);
  }
}

// Escape leaves the line wherever it comes; the keys after it are the next
// reader's, and the echo is the caller's to clear.
TEST(KeyboardTest, EscapeLeavesTheLine) {
  using namespace std::string_literals;
  for (std::string typed : {"\x1b"s, "ab\x1b"s, "12\b\x1b"s, "\0H\x1b"s}) {
    FakePlatform p;
    p.Type(typed + "w");
    EXPECT_EQ(ReadLine(p), std::nullopt) << testing::PrintToString(typed);
    EXPECT_EQ(p.KeysLeft(), 1u) << testing::PrintToString(typed);
    p.Type("\x1b");
    EXPECT_EQ(ReadIntAnswer(p).kind, IntAnswer::kLeft) << testing::PrintToString(typed);
  }
  FakePlatform p;
  p.Type("ab\x1b");
  ReadLine(p);
  EXPECT_EQ(p.console.RowTrimmed(1), "ab");
}

}  // namespace
}  // namespace varlo
