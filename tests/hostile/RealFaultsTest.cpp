// Faults made for real rather than through the seam: a full disk (a 64 KiB
// tmpfs), a file size limit, a kill in the middle of a save or of a first
// run. After each the folder holds every file it held before, byte for byte,
// and at most the one file being written.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "compose/SongDialogs.h"
#include "core/Init.h"
#include "platform/ProgramExit.h"
#include "platform/fake/FakePlatform.h"
#include "store/DemoSongs.h"
#include "store/Settings.h"
#include "support/Child.h"
#include "support/Exit.h"
#include "support/FileSizeLimit.h"
#include "support/FullDisk.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

using test::FileSizeLimit;
using test::FullDisk;

namespace fs = std::filesystem;
using Op = Files::Op;

const std::vector<std::string> kFirstRun = {"Birthday.vlo", "Oratel.vlo", "Sanctiva.vlo",
                                            "Spangled.vlo", "tempo.cfg",  "willcirc.vlo"};

std::map<std::string, std::string> Contents(const test::TempFolder& folder) {
  std::map<std::string, std::string> out;
  for (const std::string& name : folder.Names()) out[name] = folder.Get(name);
  return out;
}

class RealFaultsTest : public ::testing::Test {
 protected:
  RealFaultsTest() {
    p.files.SetFolder(folder.path());
    init(v);
  }
  void LongSong() {
    for (int i = 1; i <= 499; ++i) v.Song[i] = SongSlot{27, 400, SyllableText(" syllable")};
    v.SongLength = 499;
  }
  test::TempFolder folder;
  FakePlatform p;
  Varlo v{p};
};

// The report of the issue: the user's case.vlo beside a protected CASE.vlo.
TEST_F(RealFaultsTest, ASaveLeavesEveryCaseVariantButTheOneItReplaces) {
  folder.Put("case.vlo", "1 1 mine\r\n");
  folder.Put("CASE.vlo", "2 2 protected\r\n");
  fs::permissions(folder / "CASE.vlo", fs::perms(0444));
  fs::create_symlink("CASE.vlo", folder / "Case.vlo");
  p.Type("case\r");
  SaveSong(v);
  EXPECT_EQ(Contents(folder), (std::map<std::string, std::string>{
                                  {"CASE.vlo", "2 2 protected\r\n"},
                                  {"Case.vlo", "2 2 protected\r\n"},
                                  {"case.vlo", "0 100 \r\n"},
                              }));
  EXPECT_TRUE(fs::is_symlink(folder / "Case.vlo"));
}

TEST_F(RealFaultsTest, AFullDiskKeepsEveryFileAndMakesNoFirstRunMarker) {
  FullDisk disk(folder.path());
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  folder.Put("song.vlo", "1 2 old\r\n");
  folder.Put("tempo.cfg", "7 (old)\r\n");
  disk.Fill();
  const auto before = Contents(folder);

  LongSong();
  p.Type("song\r");
  SaveSong(v);
  EXPECT_EQ(p.files.Pending(), 0);
  EXPECT_EQ(Contents(folder), before) << "a save on a full disk";

  ProgramExit e = test::ExitOf([&] { PutConfig(v); });
  EXPECT_TRUE(e.report.starts_with("Runtime error 101 at PutConfig")) << e.report;
  EXPECT_EQ(Contents(folder), before) << "the settings on a full disk";

  // A first run on a full disk writes nothing, not even the settings file,
  // so the next start on a disk with room is a first run again.
  fs::remove(folder / "tempo.cfg");
  disk.Fill();
  const auto empty = Contents(folder);
  EXPECT_EQ(test::ExitOf([&] { GetConfig(v); }).status, 4);
  EXPECT_EQ(Contents(folder), empty) << "a first run on a full disk";
  disk.Empty();
  GetConfig(v);
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{"Birthday.vlo", "Oratel.vlo", "Sanctiva.vlo", "Spangled.vlo",
                                      "song.vlo", "tempo.cfg", "willcirc.vlo"}));
}

TEST_F(RealFaultsTest, AFirstRunCutShortByASizeLimitIsAFirstRunAgain) {
  {
    // The demo songs outgrow the limit, the settings file would not.
    FileSizeLimit limit(2000);
    EXPECT_EQ(test::ExitOf([&] { GetConfig(v); }).status, 4);
  }
  EXPECT_FALSE(folder.Has("tempo.cfg"));
  std::vector<std::string> written = folder.Names();
  EXPECT_FALSE(written.empty());
  GetConfig(v);
  EXPECT_EQ(folder.Names(), kFirstRun);
  EXPECT_EQ(v.Tempo, 30);
}

// A kill at a chosen moment: the child kills itself from inside the file
// layer, as a SIGKILL from outside would land.
TEST_F(RealFaultsTest, AFirstRunKilledBetweenDemosIsAFirstRunAgain) {
  folder.Put("Oratel.vlo", "27 100 mine\r\n");
  test::ChildEnd end = test::InChild([&] {
    p.files.SetFault([](Op op, std::string_view name, uint64_t) {
      if (op == Op::Create && name == "Spangled.vlo") raise(SIGKILL);
      return 0;
    });
    GetConfig(v);
    return std::string();
  });
  EXPECT_EQ(end.signal, SIGKILL);
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{"Birthday.vlo", "Oratel.vlo", "Sanctiva.vlo"}));
  GetConfig(v);
  EXPECT_EQ(folder.Names(), kFirstRun);
  EXPECT_EQ(folder.Get("Oratel.vlo"), "27 100 mine\r\n");
}

// A save killed half way leaves the old file whole and at most one
// temporary ".varlo-" and six letters or digits, which nothing loads and no
// later save collides with.
TEST_F(RealFaultsTest, ASaveKilledHalfWayLeavesTheOldFileAndOneTemporary) {
  folder.Put("song.vlo", "1 2 old\r\n");
  LongSong();
  struct Moment {
    Op op;
    uint64_t at;
  } moments[] = {{Op::Write, 0}, {Op::Write, 2000}, {Op::Sync, 0}};
  for (const Moment& m : moments) {
    test::ChildEnd end = test::InChild([&] {
      p.files.SetFault([&](Op op, std::string_view, uint64_t at) {
        if (op == m.op && at >= m.at) raise(SIGKILL);
        return 0;
      });
      p.Type("song\r");
      SaveSong(v);
      return std::string();
    });
    EXPECT_EQ(end.signal, SIGKILL) << m.at;
  }
  std::vector<std::string> names = folder.Names();
  EXPECT_EQ(names.back(), "song.vlo");
  EXPECT_EQ(folder.Get("song.vlo"), "1 2 old\r\n");
  names.pop_back();
  for (const std::string& name : names) {
    EXPECT_EQ(name.size(), 13u) << name;
    EXPECT_TRUE(name.starts_with(".varlo-")) << name;
    EXPECT_TRUE(std::all_of(name.begin() + 7, name.end(), [](unsigned char c) {
      return std::isalnum(c);
    })) << name;
  }

  p.Type("song\r");
  SaveSong(v);
  EXPECT_EQ(p.console.RowTrimmed(2), "");
  EXPECT_EQ(folder.Get("song.vlo").size(), 499u * 18);
  names.push_back("song.vlo");
  EXPECT_EQ(folder.Names(), names);
}

}  // namespace
}  // namespace varlo
