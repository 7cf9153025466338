#include <gtest/gtest.h>

#include "app/Rescue.h"
#include "core/Init.h"
#include "platform/fake/FakePlatform.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

class RescueTest : public ::testing::Test {
 protected:
  RescueTest() {
    p.files.SetFolder(folder.path());
    init(v);
    v.Song[1] = SongSlot{27, 400, SyllableText(" Hap")};
    v.Song[2] = SongSlot{-1, 70, SyllableText("")};
    v.SongLength = 3;
    v.NotePos = 3;
  }
  static constexpr const char* kSong = "27 400  Hap\r\n-1 70 \r\n0 100 \r\n";
  test::TempFolder folder;
  FakePlatform p;
  Varlo v{p};
};

TEST_F(RescueTest, NothingUnsavedWritesNothing) {
  EXPECT_EQ(KeepUnsavedSong(v), "");
  EXPECT_TRUE(folder.Names().empty());
}

// The song is written as a forward save writes it, under the first free name;
// no file already there is touched, whatever the case of its name.
TEST_F(RescueTest, KeepsTheSongUnderTheFirstFreeName) {
  folder.Put("RESCUE.VLO", "mine\r\n");
  folder.Put("rescue1.vlo", "mine too\r\n");
  v.Unsaved = true;
  p.files.SetPending(106);  // left by whatever stopped the run
  EXPECT_EQ(KeepUnsavedSong(v), "varlo: the unsaved song is kept in rescue2.vlo");
  EXPECT_EQ(folder.Get("rescue2.vlo"), kSong);
  EXPECT_EQ(folder.Get("RESCUE.VLO"), "mine\r\n");
  EXPECT_EQ(folder.Get("rescue1.vlo"), "mine too\r\n");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"RESCUE.VLO", "rescue1.vlo", "rescue2.vlo"}));
  EXPECT_FALSE(v.Unsaved);
  EXPECT_EQ(KeepUnsavedSong(v), "");  // kept once
}

TEST_F(RescueTest, AFailedWriteIsSaidAndLeavesNothing) {
  v.Unsaved = true;
  p.files.SetFault(
      [](Files::Op op, auto, uint64_t at) { return op == Files::Op::Write && at > 5 ? 101 : 0; });
  EXPECT_EQ(KeepUnsavedSong(v),
            "varlo: the unsaved song could not be kept: error 101 writing rescue.vlo");
  EXPECT_TRUE(folder.Names().empty());
}

}  // namespace
}  // namespace varlo
