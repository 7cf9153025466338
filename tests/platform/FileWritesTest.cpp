// What a write may replace and what the replaced file keeps: case variants,
// links, modes, owners, names, and the order of flushes and the rename.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/Files.h"
#include "platform/TextIn.h"
#include "platform/TextOut.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

namespace fs = std::filesystem;
using Op = Files::Op;

struct Stat {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

Stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {st.st_mode & 07777, st.st_uid, st.st_gid};
}

// Every entry of a folder with what it is: its bytes, "-> target" for a
// link, "<folder>" for a folder. After any write the folder must hold what
// it held before, but for the one file written.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (e.is_symlink()) {
      out[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      out[name] = "<folder>";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      out[name] = {std::istreambuf_iterator<char>(in), {}};
    }
  }
  return out;
}

class FileWritesTest : public ::testing::Test {
 protected:
  FileWritesTest() : files(folder.path()) { fs::create_directory(folder / "sub"); }
  // Writes `text` to `name`; the error left pending.
  int Write(std::string_view name, std::string_view text = "new",
            NameMatch match = NameMatch::kLoose) {
    TextOut out(files);
    out.Create(name, match);
    out.Write(text);
    out.Close();
    return files.TakeIoError();
  }
  // What a load of `name` reads, or "(error N)".
  std::string Load(std::string_view name) {
    TextIn in(files);
    in.Open(name);
    std::string text = in.ReadText(100);
    in.Close();
    int error = files.TakeIoError();
    return error ? "(error " + std::to_string(error) + ")" : text;
  }
  void ReadOnly(std::string_view name) { fs::permissions(folder / name, fs::perms(0444)); }
  test::TempFolder folder;
  Files files;
};

// A save replaces one file: the one a load of that name reads. Every other
// case variant stays, whatever it is.
TEST_F(FileWritesTest, ASaveReplacesOnlyTheFileALoadOfThatNameReads) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> before;  // "-> x" makes a link, "<folder>" a folder
    std::vector<std::string> readOnly;
    std::string typed;
    int error;
    std::map<std::string, std::string> after;  // only the entries that change
    NameMatch match = NameMatch::kLoose;
  } cases[] = {
      {"the exact name, beside a protected variant",
       {{"case.vlo", "mine"}, {"CASE.vlo", "protected"}},
       {"CASE.vlo"},
       "case.vlo",
       0,
       {{"case.vlo", "new"}}},
      {"no exact name: the first variant in byte order, here read-only",
       {{"case.vlo", "mine"}, {"CASE.vlo", "protected"}},
       {"CASE.vlo"},
       "Case.vlo",
       kAccessDenied,
       {}},
      {"no exact name: the first variant is replaced under the typed name",
       {{"tune.VLO", "b"}, {"Tune.vlo", "a"}},
       {},
       "TUNE.vlo",
       0,
       {{"Tune.vlo", ""}, {"TUNE.vlo", "new"}}},
      {"a link as a case variant stays",
       {{"song.vlo", "mine"}, {"SONG.vlo", "-> sub/other.vlo"}, {"sub/other.vlo", "other"}},
       {},
       "song.vlo",
       0,
       {{"song.vlo", "new"}}},
      {"a dangling link as a case variant stays",
       {{"song.vlo", "mine"}, {"Song.vlo", "-> nowhere.vlo"}},
       {},
       "song.vlo",
       0,
       {{"song.vlo", "new"}}},
      {"a folder as a case variant stays",
       {{"a.vlo", "mine"}, {"A.VLO", "<folder>"}},
       {},
       "a.vlo",
       0,
       {{"a.vlo", "new"}}},
      // An exact-name write (the converter's output) is given one name and
      // writes that name only: a case variant is another file.
      {"exact: a variant stays beside the new file",
       {{"Take1.WAV", "take"}},
       {},
       "take1.wav",
       0,
       {{"take1.wav", "new"}},
       NameMatch::kExact},
      {"exact: a read-only variant does not stop it",
       {{"TUNE.vlo", "protected"}},
       {"TUNE.vlo"},
       "tune.vlo",
       0,
       {{"tune.vlo", "new"}},
       NameMatch::kExact},
      {"exact: the exact name is replaced, its variant stays",
       {{"out.mid", "old"}, {"OUT.MID", "other"}},
       {},
       "out.mid",
       0,
       {{"out.mid", "new"}},
       NameMatch::kExact},
      {"exact: a read-only exact name is refused",
       {{"out.mid", "old"}, {"Out.mid", "other"}},
       {"out.mid"},
       "out.mid",
       kAccessDenied,
       {},
       NameMatch::kExact},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(folder.path())) fs::remove_all(e.path());
    fs::create_directory(folder / "sub");
    for (const auto& [name, what] : c.before) {
      if (what.starts_with("-> ")) {
        fs::create_symlink(what.substr(3), folder / name);
      } else if (what == "<folder>") {
        fs::create_directory(folder / name);
      } else {
        folder.Put(name, what);
      }
    }
    for (const std::string& name : c.readOnly) ReadOnly(name);
    auto want = Contents(folder.path());
    auto wantSub = Contents(folder / "sub");
    for (const auto& [name, bytes] : c.after) {
      if (bytes.empty()) {
        want.erase(name);
      } else {
        want[name] = bytes;
      }
    }
    EXPECT_EQ(Write(c.typed, "new", c.match), c.error) << c.what;
    EXPECT_EQ(Contents(folder.path()), want) << c.what;
    EXPECT_EQ(Contents(folder / "sub"), wantSub) << c.what;
    if (c.error == 0 && c.match == NameMatch::kLoose) {
      EXPECT_EQ(Load(c.typed), "new") << c.what;
    }
  }
}

TEST_F(FileWritesTest, ASaveThroughALinkReplacesItsTargetInTheTargetsFolder) {
  folder.Put("sub/real.vlo", "old");
  fs::permissions(folder / "sub/real.vlo", fs::perms(0640));
  fs::create_symlink("sub/real.vlo", folder / "a.vlo");
  fs::create_symlink("a.vlo", folder / "chain.vlo");
  EXPECT_EQ(Write("A.VLO", "first"), 0);
  EXPECT_EQ(Write("chain.vlo", "second"), 0);
  EXPECT_TRUE(fs::is_symlink(folder / "a.vlo"));
  EXPECT_EQ(fs::read_symlink(folder / "a.vlo"), "sub/real.vlo");
  EXPECT_TRUE(fs::is_symlink(folder / "chain.vlo"));
  EXPECT_EQ(folder.Get("sub/real.vlo"), "second");
  EXPECT_EQ(StatOf(folder / "sub/real.vlo").mode, 0640u);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.vlo", "chain.vlo", "sub"}));
  EXPECT_EQ(Contents(folder / "sub").size(), 1u);  // no temporary left beside the target
}

TEST_F(FileWritesTest, ALinkToNothingOrToNoFileIsRefused) {
  fs::create_directory(folder / "sub/dir.vlo");
  folder.Put("sub/ro.vlo", "protected");
  fs::permissions(folder / "sub/ro.vlo", fs::perms(0444));
  struct Case {
    const char* link;
    const char* target;
    int error;
  } cases[] = {
      {"d.vlo", "sub/none.vlo", kPathNotFound}, {"dir.vlo", "sub/dir.vlo", kAccessDenied},
      {"ro.vlo", "sub/ro.vlo", kAccessDenied},  {"null.vlo", "/dev/null", kAccessDenied},
      {"loop.vlo", "loop.vlo", kPathNotFound},
  };
  for (const Case& c : cases) fs::create_symlink(c.target, folder / c.link);
  auto before = Contents(folder.path());
  auto beforeSub = Contents(folder / "sub");
  for (const Case& c : cases) {
    EXPECT_EQ(Write(c.link), c.error) << c.link;
    EXPECT_NE(Load(c.link), "new") << c.link;
  }
  EXPECT_EQ(Contents(folder.path()), before);
  EXPECT_EQ(Contents(folder / "sub"), beforeSub);
  EXPECT_EQ(folder.Get("sub/ro.vlo"), "protected");
}

class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(umask(mask)) {}
  ~Umask() { umask(saved_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t saved_;
};

TEST_F(FileWritesTest, ANewFileGetsTheUmaskAndAReplacedOneKeepsItsModeWithoutSetIdBits) {
  for (mode_t mask : {022, 027, 077, 002, 0}) {
    Umask m(static_cast<mode_t>(mask));
    fs::remove(folder / "new.vlo");
    ASSERT_EQ(Write("new.vlo"), 0);
    EXPECT_EQ(StatOf(folder / "new.vlo").mode, 0666u & ~mask) << std::oct << mask;
  }
  Umask m(022);
  struct Case {
    mode_t before, after;
  } cases[] = {
      {0640, 0640},  {0604, 0604},  {0200, 0200},  {0666, 0666},
      {04755, 0755}, {02775, 0775}, {06777, 0777},
  };
  for (const Case& c : cases) {
    folder.Put("old.vlo", "old");
    ASSERT_EQ(chmod((folder / "old.vlo").c_str(), c.before), 0);
    ASSERT_EQ(Write("OLD.vlo"), 0) << std::oct << c.before;
    EXPECT_EQ(StatOf(folder / "OLD.vlo").mode, c.after) << std::oct << c.before;
    fs::remove(folder / "OLD.vlo");
  }
}

TEST_F(FileWritesTest, RootReplacingAUsersFileLeavesItTheUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  folder.Put("theirs.vlo", "old");
  ASSERT_EQ(chown((folder / "theirs.vlo").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod((folder / "theirs.vlo").c_str(), 0620), 0);
  EXPECT_EQ(Write("theirs.vlo"), 0);
  Stat st = StatOf(folder / "theirs.vlo");
  EXPECT_EQ(st.uid, 65534u);
  EXPECT_EQ(st.gid, 65534u);
  EXPECT_EQ(st.mode, 0620u);
  EXPECT_EQ(folder.Get("theirs.vlo"), "new");
}

TEST_F(FileWritesTest, ReadOnlyMeansNoWriteBitAtAllAlsoForRoot) {
  for (mode_t mode : {0444, 0555, 0400, 0}) {
    folder.Put("ro.vlo", "old");
    ASSERT_EQ(chmod((folder / "ro.vlo").c_str(), mode), 0);
    EXPECT_EQ(Write("ro.vlo"), kAccessDenied) << std::oct << mode;
    EXPECT_EQ(StatOf(folder / "ro.vlo").mode, mode);
    ASSERT_EQ(chmod((folder / "ro.vlo").c_str(), 0644), 0);
    EXPECT_EQ(folder.Get("ro.vlo"), "old");
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"ro.vlo", "sub"}));
}

// A name is a name in the folder: control bytes, like "/", make no name.
TEST_F(FileWritesTest, ANameWithAByteBelow32IsNoName) {
  EXPECT_EQ(Write(std::string("n\0l.vlo", 7)), kPathNotFound);
  for (std::string name : {"a\tb.vlo", "\x01.vlo", "x\x1f.vlo", "line\r\n.vlo", "\x1b[2J.vlo"}) {
    EXPECT_EQ(Write(name), kPathNotFound) << name;
    // Not even a file that has such a name is found.
    std::ofstream(folder / name) << "there";
    EXPECT_EQ(Load(name), "(error 3)") << name;
    fs::remove(folder / name);
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"sub"});
  // Byte 127 and bytes above are ordinary bytes of a name.
  EXPECT_EQ(Write("\x7f\x81.vlo"), 0);
  EXPECT_EQ(Load("\x7f\x81.vlo"), "new");
}

// The new file is complete on disk before it replaces the old one, and the
// folder is flushed once the rename is done.
TEST_F(FileWritesTest, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
  folder.Put("song.vlo", "old");
  std::vector<std::string> seen;
  files.SetFault([&](Op op, std::string_view, uint64_t at) {
    if (op != Op::Sync) return 0;
    auto now = Contents(folder.path());
    std::string temporaries;
    for (const auto& [name, bytes] : now)
      if (name.starts_with(".varlo-")) temporaries += bytes + ";";
    seen.push_back(now["song.vlo"] + " / " + temporaries +
                   (at == UINT64_MAX ? " folder" : " file"));
    return 0;
  });
  EXPECT_EQ(Write("song.vlo", "new bytes"), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"old / new bytes; file", "new bytes /  folder"}));
}

TEST_F(FileWritesTest, AFailedFlushIsAFailedWrite) {
  folder.Put("song.vlo", "old");
  files.SetFault(
      [](Op op, auto, uint64_t at) { return op == Op::Sync && at != UINT64_MAX ? 101 : 0; });
  EXPECT_EQ(Write("song.vlo"), kDiskWriteError);
  EXPECT_EQ(Contents(folder.path()),
            (std::map<std::string, std::string>{{"song.vlo", "old"}, {"sub", "<folder>"}}));
  // The folder not flushed: the new file is there, but the write is not sure.
  files.SetFault(
      [](Op op, auto, uint64_t at) { return op == Op::Sync && at == UINT64_MAX ? 101 : 0; });
  EXPECT_EQ(Write("song.vlo"), kDiskWriteError);
  EXPECT_EQ(folder.Get("song.vlo"), "new");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"song.vlo", "sub"}));
}

TEST_F(FileWritesTest, ARenameThatFailsKeepsWhatIsThereAndLeavesNoTemporary) {
  folder.Put("song.vlo", "old");
  TextOut out(files);
  out.Create("song.vlo");
  out.Write("new");
  // The file is made a folder while the song is written: the rename fails.
  fs::remove(folder / "song.vlo");
  fs::create_directory(folder / "song.vlo");
  out.Close();
  EXPECT_EQ(files.TakeIoError(), kAccessDenied);
  EXPECT_EQ(Contents(folder.path()),
            (std::map<std::string, std::string>{{"song.vlo", "<folder>"}, {"sub", "<folder>"}}));
}

// A writer that seeks (libsndfile) works on the temporary file itself; the
// file appears under its name only when closed, as every write does.
TEST_F(FileWritesTest, TheTemporaryFileTakesSeeksAndIsRenamedOnlyOnClose) {
  folder.Put("song.wav", "old");
  TextOut out(files);
  out.Create("song.wav");
  const int fd = out.Descriptor();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "HEAD-body", 9), 9);
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  ASSERT_EQ(::write(fd, "head", 4), 4);
  char back[9] = {};
  ASSERT_EQ(::pread(fd, back, 9, 0), 9);  // a writer may read back its header
  EXPECT_EQ(std::string(back, 9), "head-body");
  EXPECT_EQ(folder.Get("song.wav"), "old");
  out.Close();
  EXPECT_EQ(files.TakeIoError(), 0);
  EXPECT_EQ(out.Descriptor(), -1);
  EXPECT_EQ(Contents(folder.path()),
            (std::map<std::string, std::string>{{"song.wav", "head-body"}, {"sub", "<folder>"}}));

  // A failure before the rename leaves the old file and no temporary.
  files.SetFault([](Op op, auto, uint64_t) { return op == Op::Sync ? 101 : 0; });
  out.Create("song.wav");
  ASSERT_EQ(::write(out.Descriptor(), "lost", 4), 4);
  out.Close();
  EXPECT_EQ(files.TakeIoError(), kDiskWriteError);
  EXPECT_EQ(Contents(folder.path()),
            (std::map<std::string, std::string>{{"song.wav", "head-body"}, {"sub", "<folder>"}}));
}

}  // namespace
}  // namespace varlo
