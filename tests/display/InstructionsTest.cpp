#include <gtest/gtest.h>

#include "core/Init.h"
#include "display/Instructions.h"
#include "display/Stave.h"
#include "platform/fake/FakePlatform.h"

namespace varlo {
namespace {

class InstructionsTest : public ::testing::Test {
 protected:
  InstructionsTest() { init(v); }
  FakePlatform p;
  Varlo v{p};
};

TEST_F(InstructionsTest, ScreenRowByRow) {
  const char* const texts[24] = {"Instructions",
                                 "",
                                 "Use the",
                                 "Arrow Keys (not the mouse!)",
                                 "to move the",
                                 "note up and down",
                                 "on the Staff.",
                                 "Press SPACE to play the note!",
                                 "",
                                 "Press W to record",
                                 "the sounding note!",
                                 "Press R to record a Rest.",
                                 "Press D to delete",
                                 "the last recorded note!",
                                 "",
                                 "Press @ to play your",
                                 "recorded notes!",
                                 "",
                                 "Press S to save your",
                                 "recorded notes!",
                                 "",
                                 "Press ??? to Load a Song!",
                                 "",
                                 nullptr};
  p.Type("x");
  ShowInstructions(v);
  for (int row = 1; row <= 23; ++row) {
    std::string expected = StavePicture()[row - 1];
    if (*texts[row - 1]) expected += std::string(9, ' ') + texts[row - 1];
    expected.resize(80, ' ');
    EXPECT_EQ(p.console.Row(row), expected) << row;
  }
  EXPECT_EQ(p.console.RowTrimmed(24),
            "Songs written by VARLO have an .vlo extension, edit them with WordPad!!!");
  EXPECT_EQ(p.console.RowTrimmed(25), "");
  EXPECT_EQ(p.console.At(79, 8).ch, ' ');
  EXPECT_EQ(p.console.CursorRow(), 25);
}

TEST_F(InstructionsTest, PercentDoesNotEndTheWait) {
  p.Type("%%%q");
  ShowInstructions(v);
  EXPECT_EQ(v.LastKey, 'q');
  EXPECT_EQ(p.KeysLeft(), 0u);
}

TEST_F(InstructionsTest, KeyWithoutCharacterLeavesItsCodeWaiting) {
  p.TypeSpecial('H');
  ShowInstructions(v);
  EXPECT_EQ(v.LastKey, 0);
  EXPECT_EQ(p.ReadKeyChar(), 'H');
}

TEST_F(InstructionsTest, WaitsForAKeyThatArrivesLater) {
  p.TypeAt(5000, "a");
  ShowInstructions(v);
  EXPECT_EQ(v.LastKey, 'a');
  EXPECT_EQ(p.now, 5000u);
}

}  // namespace
}  // namespace varlo
