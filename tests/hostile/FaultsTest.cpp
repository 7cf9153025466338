// Faults from the real file system, not the fault seam: a song file removed
// while its name is typed, and writes cut short by a file size limit (the
// kernel refuses them as a full disk would, also for root).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "compose/SongDialogs.h"
#include "core/Init.h"
#include "platform/ProgramExit.h"
#include "platform/fake/FakePlatform.h"
#include "store/DemoSongs.h"
#include "store/Settings.h"
#include "store/SongFile.h"
#include "support/Exit.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

using test::FileSizeLimit;

class FaultsTest : public ::testing::Test {
 protected:
  FaultsTest() {
    p.files.SetFolder(folder.path());
    init(v);
  }
  test::TempFolder folder;
  FakePlatform p;
  Varlo v{p};
};

TEST_F(FaultsTest, SongFileRemovedWhileItsNameIsTyped) {
  folder.Put("gone.vlo", "33 100 la\r\n");
  v.Song[1] = SongSlot{30, 50, SyllableText("x")};
  v.SongLength = 2;
  p.Type("gone\r");
  p.onPresent = [&](FakePlatform&) { std::filesystem::remove(folder / "gone.vlo"); };
  ReadSong(v);
  EXPECT_EQ(p.console.RowTrimmed(1), "Can't find Song File named gone.vlo !!!!!!!!!!");
  EXPECT_EQ(v.SongName, "Not Found!");
  EXPECT_EQ(v.Song[1].Note, 30);
  EXPECT_EQ(v.SongLength, 2);
}

TEST_F(FaultsTest, SaveCutShortKeepsTheOldFile) {
  folder.Put("big.vlo", "1 2 old\r\n");
  for (int i = 1; i <= 499; ++i) v.Song[i] = SongSlot{27, 400, SyllableText(" syllable")};
  v.SongLength = 499;
  for (auto save : {SaveSong, SaveSongReversed, SaveSongEvenOdd}) {
    {
      FileSizeLimit limit(1000);
      p.Type("big\r");
      save(v);
    }
    EXPECT_EQ(p.console.RowTrimmed(2), "Error in Making File big.vlo");
    EXPECT_EQ(folder.Get("big.vlo"), "1 2 old\r\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"big.vlo"});
    EXPECT_EQ(v.Pitch, 1);
  }
}

TEST_F(FaultsTest, SettingsCutShortStopWithTheReportAndKeepTheOldFile) {
  folder.Put("tempo.cfg", "7 (old)\r\n");
  v.Tempo = 300;
  ProgramExit e = test::ExitOf([&] {
    FileSizeLimit limit(20);
    PutConfig(v);
  });
  EXPECT_NE(e.status, 0);
  EXPECT_TRUE(e.report.starts_with("Runtime error ")) << e.report;
  EXPECT_TRUE(
      e.report.ends_with(" at PutConfig.\ntempo.cfg cannot be written: the file is too "
                         "large for its size limit."))
      << e.report;
  EXPECT_EQ(folder.Get("tempo.cfg"), "7 (old)\r\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"tempo.cfg"});
}

TEST_F(FaultsTest, DemoSongCutShortEndsWithStatusFour) {
  // A limit below the size of the first demo stops at once.
  ProgramExit e = test::ExitOf([&] {
    FileSizeLimit limit(500);
    MakeDummy(v);
  });
  EXPECT_EQ(e.status, 4);
  EXPECT_EQ(p.console.RowTrimmed(1), "Error in Opening File Oratel.vlo");
  EXPECT_TRUE(folder.Names().empty());
}

}  // namespace
}  // namespace varlo
