#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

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

// Empty slots alone (the song after a start, I, or an R prompt left) hold
// nothing to keep, however the mark came; any slot that differs does.
TEST_F(RescueTest, OnlyASongWithSomethingInItIsKept) {
  struct Case {
    SongSlot slot;
    int16_t length;
    bool kept;
  } cases[] = {
      {SongSlot{}, 1, false},
      {SongSlot{}, 0, false},
      {SongSlot{0, 100, SyllableText(" la")}, 1, true},
      {SongSlot{0, 200, SyllableText("")}, 1, true},
      {SongSlot{27, 100, SyllableText("")}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot.Note * 1000 + c.slot.Duration);
    init(v);
    v.Song[1] = c.slot;
    v.SongLength = c.length;
    v.Unsaved = true;
    EXPECT_EQ(KeepUnsavedSong(v), c.kept ? "varlo: the unsaved song is kept in rescue.vlo" : "");
    EXPECT_EQ(folder.Names().size(), c.kept ? 1u : 0u);
    for (const std::string& name : folder.Names()) unlink((folder.path() + "/" + name).c_str());
  }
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

// A rescue name taken by another process after the look and before the
// rename is never replaced: the song goes under the next name.
TEST_F(RescueTest, ANameTakenMeanwhileIsPassedBy) {
  v.Unsaved = true;
  p.files.SetFault([this](Files::Op op, std::string_view name, uint64_t at) {
    if (op == Files::Op::Sync && name == "rescue.vlo" && at != UINT64_MAX)
      folder.Put("rescue.vlo", "the other song\r\n");
    return 0;
  });
  EXPECT_EQ(KeepUnsavedSong(v), "varlo: the unsaved song is kept in rescue1.vlo");
  EXPECT_EQ(folder.Get("rescue.vlo"), "the other song\r\n");
  EXPECT_EQ(folder.Get("rescue1.vlo"), kSong);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"rescue.vlo", "rescue1.vlo"}));
}

// Two programs ended at the same moment in one folder (a closed tmux
// session, a logout) both keep their songs, each under the name it says.
TEST(RescueRace, TwoRescuesAtOnceBothSurvive) {
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    test::TempFolder folder;
    int go[2], said[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(said), 0);
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
      kids[k] = fork();
      if (kids[k] == 0) {
        FakePlatform p;
        p.files.SetFolder(folder.path());
        Varlo v{p};
        init(v);
        v.Song[1] = SongSlot{static_cast<int16_t>(30 + k), 400, SyllableText("")};
        v.SongLength = 2;
        v.Unsaved = true;
        char b;
        [[maybe_unused]] ssize_t n = read(go[0], &b, 1);  // both start together
        const std::string line = KeepUnsavedSong(v) + "\n";
        n = write(said[1], line.data(), line.size());
        _exit(0);
      }
    }
    close(go[0]);
    close(said[1]);
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    close(go[1]);
    for (pid_t kid : kids) waitpid(kid, nullptr, 0);
    std::string lines(256, '\0');
    const ssize_t got = read(said[0], lines.data(), lines.size());
    close(said[0]);
    lines.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const std::string kept = "varlo: the unsaved song is kept in ";
    std::set<std::string> named, songs;
    for (std::size_t at = 0; (at = lines.find(kept, at)) != std::string::npos;) {
      const std::size_t end = lines.find('\n', at);
      named.insert(lines.substr(at + kept.size(), end - at - kept.size()));
      at = end;
    }
    EXPECT_EQ(named, (std::set<std::string>{"rescue.vlo", "rescue1.vlo"})) << lines;
    for (const std::string& name : folder.Names()) songs.insert(folder.Get(name).substr(0, 2));
    EXPECT_EQ(songs, (std::set<std::string>{"30", "31"}));
  }
}

}  // namespace
}  // namespace varlo
