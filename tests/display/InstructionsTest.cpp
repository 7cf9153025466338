/*
 * Runs ShowInstructions on a fake platform with keys queued beforehand, then checks the screen,
 * LastKey and the keys left unread.
 */
#include <gtest/gtest.h>

#include "core/Init.h"
#include "display/Instructions.h"
#include "platform/fake/FakePlatform.h"
#include "support/Fixtures.h"

namespace varlo {
namespace {

class InstructionsTest : public ::testing::Test {
 protected:
  InstructionsTest() { init(v); }
  // Has to be declared before v, which is constructed from it.
  FakePlatform p;
  Varlo v{p};
};

TEST_F(InstructionsTest, ScreenRowByRow) {
  p.Type("x");
  ShowInstructions(v);
  test::ExpectScreen(p.console, "instructions.txt");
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
  // Such a key reads as character 0 first and its code second, so the code is still there for the
  // next read.
  EXPECT_EQ(v.LastKey, 0);
  EXPECT_EQ(p.ReadKeyChar(), 'H');
}

TEST_F(InstructionsTest, WaitsForAKeyThatArrivesLater) {
  p.TypeAt(5000, "a");
  ShowInstructions(v);
  EXPECT_EQ(v.LastKey, 'a');
  // The fake clock stops at the moment the key arrives.
  EXPECT_EQ(p.now, 5000u);
}

}  // namespace
}  // namespace varlo
