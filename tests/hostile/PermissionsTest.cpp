// Permissions as an unprivileged user meets them: the test (root in CI) sets
// up a folder of that user's with files of its own and of root's, then saves
// and reads the settings in a child process that has dropped to the user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "core/Init.h"
#include "platform/Files.h"
#include "platform/ProgramExit.h"
#include "platform/TextOut.h"
#include "platform/fake/FakePlatform.h"
#include "store/Settings.h"
#include "support/Child.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

namespace fs = std::filesystem;
using test::kNobody;

struct Owned {
  std::string bytes;
  mode_t mode;
  uid_t uid;
  friend bool operator==(const Owned&, const Owned&) = default;
};

std::ostream& operator<<(std::ostream& os, const Owned& o) {
  return os << "\"" << o.bytes << "\" " << std::oct << o.mode << std::dec << " uid " << o.uid;
}

// The folders of these tests live in the build tree, not in TMPDIR: a
// private TMPDIR (0700, as libpam-tmpdir or `mktemp -d` give) is closed to
// the user the tests switch to, and its mode is not the tests' to change.
std::string SharedBase() {
  const std::string base = VARLO_SHARED_TMP;
  mkdir(base.c_str(), 0711);
  chmod(base.c_str(), 0711);
  return base;
}

class PermissionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up files of two users";
    ASSERT_EQ(chown(folder.path().c_str(), kNobody, test::kNogroup), 0);
    const test::ChildEnd reach = test::InChild(
        [&] { return std::string(access(folder.path().c_str(), X_OK) == 0 ? "yes" : "no"); },
        kNobody);
    if (reach.out != "yes")
      GTEST_SKIP() << "user " << kNobody << " cannot reach " << folder.path()
                   << ": a folder above it is closed to other users";
  }
  // A file in the folder with its bytes, mode and owner.
  void Put(std::string_view name, std::string_view bytes, mode_t mode, uid_t uid) {
    folder.Put(name, bytes);
    ASSERT_EQ(chown((folder / name).c_str(), uid, uid == 0 ? 0 : test::kNogroup), 0);
    ASSERT_EQ(chmod((folder / name).c_str(), mode), 0);
  }
  std::map<std::string, Owned> Folder() const {
    std::map<std::string, Owned> out;
    for (const std::string& name : folder.Names()) {
      struct stat st {};
      lstat((folder / name).c_str(), &st);
      out[name] = {folder.Get(name), st.st_mode & 07777, st.st_uid};
    }
    return out;
  }
  // Writes `name` as the unprivileged user (a member of `group` too, when
  // given); the error number it ends with.
  int SaveAsUser(const std::string& name, std::optional<gid_t> group = std::nullopt) {
    test::ChildEnd end = test::InChild(
        [&] {
          Files files(folder.path());
          TextOut out(files);
          out.Create(name);
          out.Write("new");
          out.Close();
          return std::to_string(files.TakeIoError());
        },
        kNobody, group);
    EXPECT_EQ(end.status, 0) << "the child could not drop to the user";
    return std::atoi(end.out.c_str());
  }
  // GetConfig as the unprivileged user: the report it stops with, or "".
  test::ChildEnd GetConfigAsUser() {
    return test::InChild(
        [&] {
          FakePlatform p;
          p.files.SetFolder(folder.path());
          Varlo v{p};
          init(v);
          try {
            GetConfig(v);
          } catch (const ProgramExit& e) {
            return std::to_string(e.status) + " " + e.report;
          }
          return std::string();
        },
        kNobody);
  }
  test::TempFolder folder{SharedBase()};
};

// The real user's right to write decides, not the owner's bit alone: in a
// folder of its own, a user cannot replace root's 0644 file.
TEST_F(PermissionsTest, AUserReplacesOnlyTheFilesItMayWrite) {
  struct Case {
    const char* name;
    mode_t mode;
    uid_t uid;
    int error;
  } cases[] = {
      {"roots.vlo", 0644, 0, kAccessDenied}, {"roots-shared.vlo", 0666, 0, 0},
      {"own.vlo", 0640, kNobody, 0},         {"own-ro.vlo", 0444, kNobody, kAccessDenied},
      {"own-wo.vlo", 0200, kNobody, 0},
  };
  for (const Case& c : cases) Put(c.name, "old", c.mode, c.uid);
  std::map<std::string, Owned> want = Folder();
  for (const Case& c : cases) {
    EXPECT_EQ(SaveAsUser(c.name), c.error) << c.name;
    // A file the user may write becomes the user's, with the mode it had.
    if (c.error == 0) want[c.name] = {"new", c.mode, kNobody};
  }
  EXPECT_EQ(Folder(), want);
}

// A replaced file keeps its group where the user may give it: here a group
// the user belongs to besides its own.
TEST_F(PermissionsTest, AReplacedFileKeepsAGroupOfTheUsers) {
  constexpr gid_t kShared = 4321;
  Put("shared.vlo", "old", 0664, kNobody);
  ASSERT_EQ(chown((folder / "shared.vlo").c_str(), kNobody, kShared), 0);
  Put("other.vlo", "old", 0666, kNobody);
  ASSERT_EQ(chown((folder / "other.vlo").c_str(), kNobody, 4322), 0);
  EXPECT_EQ(SaveAsUser("shared.vlo", kShared), 0);
  EXPECT_EQ(SaveAsUser("other.vlo", kShared), 0);
  struct stat st {};
  ASSERT_EQ(stat((folder / "shared.vlo").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, kShared);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  // Not a group of the user's: the file gets the user's own.
  ASSERT_EQ(stat((folder / "other.vlo").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, test::kNogroup);
  EXPECT_EQ(folder.Get("shared.vlo"), "new");
}

// A settings file that is there but cannot be read is no first run: the
// report names it and nothing in the folder changes.
TEST_F(PermissionsTest, AnUnreadableSettingsFileStopsTheStartAndWritesNothing) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string end;
  } cases[] = {
      {"root's file, 0600", [&] { Put("tempo.cfg", "300 (mine)\r\n", 0600, 0); },
       "5 Runtime error 005 at GetConfig.\ntempo.cfg cannot be read: permission denied."},
      {"the user's own file, 0000", [&] { Put("tempo.cfg", "300 (mine)\r\n", 0, kNobody); },
       "5 Runtime error 005 at GetConfig.\ntempo.cfg cannot be read: permission denied."},
      {"a folder that cannot be listed, no settings file",
       [&] { ASSERT_EQ(chmod(folder.path().c_str(), 0300), 0); },
       "5 Runtime error 005 at GetConfig.\ntempo.cfg cannot be looked up: the folder cannot be "
       "read."},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    for (const std::string& name : folder.Names()) fs::remove(folder / name);
    Put("Oratel.vlo", "27 100 edited\r\n", 0644, kNobody);
    c.make();
    std::map<std::string, Owned> before = Folder();
    test::ChildEnd end = GetConfigAsUser();
    EXPECT_EQ(end.status, 0) << c.what;
    EXPECT_EQ(end.out, c.end) << c.what;
    EXPECT_EQ(Folder(), before) << c.what;
  }
}

// In a sticky folder anyone may write (as /tmp), a link another user made
// is never followed, neither by a save nor by a load: here the folder is
// root's, `nobody` planted links to root's files elsewhere, and root runs
// Varlo there. Root's own links, and links of the folder's owner, are
// followed; so are links in a folder that is not shared.
// A first run in a folder the user may not write says why the demo song
// cannot be made, and writes nothing.
TEST_F(PermissionsTest, AFolderTheUserMayNotWriteSaysWhy) {
  ASSERT_EQ(chown(folder.path().c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  test::ChildEnd end = GetConfigAsUser();
  EXPECT_EQ(end.out,
            "4 Error in Opening File Oratel.vlo\nOratel.vlo cannot be written: permission denied.\n"
            "Start Varlo in a folder you can write.");
  EXPECT_TRUE(folder.Names().empty());
}

TEST_F(PermissionsTest, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  test::TempFolder elsewhere{SharedBase()};
  elsewhere.Put("precious", "root's file\r\n");
  const std::string target = (elsewhere / "precious").string();
  test::TempFolder shared{SharedBase()};
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  const test::ChildEnd planted = test::InChild(
      [&] {
        const bool made = symlink(target.c_str(), (shared / "song.vlo").c_str()) == 0 &&
                          symlink(target.c_str(), (shared / "tune.vlo").c_str()) == 0;
        return std::string(made ? "yes" : "no");
      },
      kNobody);
  ASSERT_EQ(planted.out, "yes") << "the user could not make its links";
  ASSERT_EQ(symlink(target.c_str(), (shared / "mine.vlo").c_str()), 0);

  Files files(shared.path());
  auto save = [&files](const std::string& name) {
    TextOut out(files);
    out.Create(name);
    out.Write("27 400 new\r\n");
    out.Close();
    return files.TakeIoError();
  };
  // The words are taken before TakeIoError clears them.
  TextOut out(files);
  out.Create("song.vlo");
  EXPECT_EQ(files.PendingWhy(),
            "song.vlo is a link another user made in a shared folder: not followed");
  EXPECT_EQ(files.TakeIoError(), kAccessDenied);
  EXPECT_EQ(files.OpenToRead("tune.vlo"), -1);
  EXPECT_EQ(files.TakeIoError(), kAccessDenied);
  EXPECT_EQ(elsewhere.Get("precious"), "root's file\r\n");
  EXPECT_TRUE(fs::is_symlink(shared / "song.vlo"));

  // Root's own link is followed.
  EXPECT_EQ(save("mine.vlo"), 0);
  EXPECT_EQ(elsewhere.Get("precious"), "27 400 new\r\n");
  // So is the user's link once the shared folder is the user's own.
  ASSERT_EQ(chown(shared.path().c_str(), kNobody, test::kNogroup), 0);
  EXPECT_EQ(save("song.vlo"), 0);
  // And in a folder that is not sticky, whoever made the link.
  ASSERT_EQ(chown(shared.path().c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(shared.path().c_str(), 0777), 0);
  int fd = files.OpenToRead("tune.vlo");
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
}

}  // namespace
}  // namespace varlo
