// Song and settings files nobody would write by hand: huge, one endless
// line, only end-of-text marks, NUL bytes, numbers of 40 digits. Each loads
// by the rules of the format or stops with the invalid-number report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Init.h"
#include "platform/ProgramExit.h"
#include "platform/fake/FakePlatform.h"
#include "store/Settings.h"
#include "store/SongFile.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

struct Slot {
  int16_t note, duration;
  std::string syllable;
  friend bool operator==(const Slot&, const Slot&) = default;
};

std::ostream& operator<<(std::ostream& os, const Slot& s) {
  os << "(" << s.note << ", " << s.duration << ", \"";
  for (char c : s.syllable) {
    if (static_cast<uint8_t>(c) < 32) {
      os << "\\" << static_cast<int>(static_cast<uint8_t>(c));
    } else {
      os << c;
    }
  }
  return os << "\")";
}

std::string Repeat(std::string_view piece, std::size_t atLeast) {
  std::string out;
  out.reserve(atLeast + piece.size());
  while (out.size() < atLeast) out += piece;
  return out;
}

class HostileFilesTest : public ::testing::Test {
 protected:
  HostileFilesTest() {
    p.files.SetFolder(folder.path());
    init(v);
    v.Song[kSlots] = SongSlot{9, 9, SyllableText("before")};
  }
  // Loads `bytes` as a song file; the exit, if the load stopped the program.
  std::optional<ProgramExit> Load(const std::string& bytes) {
    folder.Put("hostile.vlo", bytes);
    TextIn file(p.files);
    file.Open("hostile.vlo");
    EXPECT_EQ(p.files.Pending(), 0);
    try {
      LoadSlots(v, file);
    } catch (const ProgramExit& e) {
      return e;
    }
    return std::nullopt;
  }
  std::vector<Slot> Slots(int n) const {
    std::vector<Slot> out;
    for (int i = 1; i <= n; ++i) {
      const SongSlot& s = v.Song[i];
      out.push_back({s.Note, s.Duration, s.Syllable.str()});
    }
    return out;
  }
  test::TempFolder folder;
  FakePlatform p;
  Varlo v{p};
};

TEST_F(HostileFilesTest, TenMebibytesOfLinesLoadTheFirst499) {
  ASSERT_FALSE(Load(Repeat("27 400 syllable\r\n", 10 * kMiB)));
  EXPECT_EQ(v.SongLength, 500);
  EXPECT_EQ(v.NotePos, 500);
  EXPECT_EQ(v.Pitch, 500);
  EXPECT_EQ(Slots(1), (std::vector<Slot>{{27, 400, " syllable"}}));
  EXPECT_EQ(Slots(499).back(), (Slot{27, 400, " syllable"}));
  EXPECT_EQ(v.Song[kSlots].Syllable, "before");
}

// Files with no number in them: every byte is skipped before the first
// token, so they read as the empty file, one slot of 0 0.
TEST_F(HostileFilesTest, FilesWithoutANumberLoadOneEmptySlot) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"10 MiB of line ends", Repeat("\r\n", 10 * kMiB)},
      {"10 MiB of NUL bytes", std::string(10 * kMiB, '\0')},
      {"10 MiB of every control byte",
       Repeat(std::string("\x01\x02\x07\x08\t\n\v\f\r\x1b\x1f ", 12), 10 * kMiB)},
      {"only byte 26", std::string(1000, '\x1a')},
      {"byte 26 first", std::string("\x1a") + "27 400 after the end\r\n"},
  };
  for (const auto& c : cases) {
    init(v);
    ASSERT_FALSE(Load(c.bytes)) << c.what;
    EXPECT_EQ(v.SongLength, 2) << c.what;
    EXPECT_EQ(Slots(2), (std::vector<Slot>{{0, 0, ""}, {0, 100, ""}})) << c.what;
  }
}

TEST_F(HostileFilesTest, NulAndControlBytesEndTokensAndStayInSyllables) {
  using namespace std::string_literals;
  ASSERT_FALSE(
      Load("27\0"
           "100\0x\0y\r\n"s
           "28 200 \x1b[2J\x07\x08\n\r\n"
           "29 300 end\x1a"
           "30 400 never\r\n"s));
  EXPECT_EQ(v.SongLength, 4);
  EXPECT_EQ(Slots(3), (std::vector<Slot>{
                          {27, 100, "\0x\0y"s},
                          {28, 200, " \x1b[2J\x07\x08\n"},
                          {29, 300, " end"},
                      }));
}

TEST_F(HostileFilesTest, OneLineOfOneMebibyte) {
  // The syllable keeps 12 bytes and the rest of the line is skipped.
  ASSERT_FALSE(Load("1 100 " + std::string(kMiB, 'x') + "\r\n2 200 b\r\n"));
  EXPECT_EQ(Slots(3), (std::vector<Slot>{{1, 100, " xxxxxxxxxxx"}, {2, 200, " b"}, {0, 100, ""}}));
  EXPECT_EQ(v.SongLength, 3);

  init(v);
  ASSERT_FALSE(Load("1 100" + std::string(kMiB, ' ') + "\r\n2 200 b\r\n"));
  EXPECT_EQ(Slots(2), (std::vector<Slot>{{1, 100, std::string(12, ' ')}, {2, 200, " b"}}));

  // One token of a mebibyte is no number.
  init(v);
  auto exit = Load("1 " + std::string(kMiB, '7') + " x\r\n");
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->status, 106);
}

// A load reads no byte past the reach of a song: a line beyond it is never
// read, one that starts before it ends there, and a file of any size (here
// sparse, all NUL bytes but the song's lines) is read only that far.
TEST_F(HostileFilesTest, NothingPastTheReachOfASongIsRead) {
  const std::string path = (folder / "hostile.vlo").string();
  // `lines` written at their offsets into a file of `size` NUL bytes.
  auto sparse = [&](uint64_t size, const std::vector<std::pair<uint64_t, std::string>>& lines) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
    for (const auto& [at, line] : lines)
      ok = ok && pwrite(fd, line.data(), line.size(), static_cast<off_t>(at)) ==
                     static_cast<ssize_t>(line.size());
    if (fd >= 0) close(fd);
    return ok;
  };
  auto load = [&] {
    init(v);
    TextIn file(p.files);
    file.Open("hostile.vlo");
    LoadSlots(v, file);
  };
  const uint64_t reach = kSongReachBytes;
  const struct {
    const char* what;
    uint64_t size;
    std::vector<std::pair<uint64_t, std::string>> lines;
    std::vector<Slot> slots;  // then the empty slot
  } cases[] = {
      {"a line past the reach", reach + 100, {{reach, "27 400 far\r\n"}}, {{0, 0, ""}}},
      {"a line at its end", reach + 100, {{reach - 12, "27 400 near\r\n"}}, {{27, 400, " near"}}},
      {"a line across it", reach + 100, {{reach - 9, "27 400 near\r\n"}}, {{27, 400, " ne"}}},
      {"20 GB of NUL bytes, a line at the end",
       20'000'000'000,
       {{20'000'000'000 - 11, "27 400 end\r\n"}},
       {{0, 0, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!sparse(c.size, c.lines)) {
      ADD_FAILURE() << "cannot make a sparse file of " << c.size << " bytes";
      continue;
    }
    ASSERT_NO_THROW(load());
    std::vector<Slot> want = c.slots;
    want.push_back({0, 100, ""});
    EXPECT_EQ(Slots(static_cast<int>(want.size())), want);
    EXPECT_EQ(v.SongLength, static_cast<int16_t>(c.slots.size() + 1));
  }
  std::filesystem::remove(path);
}

TEST_F(HostileFilesTest, NumbersOfFortyDigits) {
  const std::string forty = "1234567890123456789012345678901234567890";
  const std::string zeros = std::string(38, '0');
  const struct {
    std::string line;
    std::optional<Slot> slot;  // nullopt: the load stops, error 106
  } cases[] = {
      {forty + " 100", std::nullopt},
      {"-" + forty + " 100", std::nullopt},
      {"27 " + forty, std::nullopt},
      {"27 $" + forty, std::nullopt},
      {zeros + "27 -" + zeros + "99", Slot{27, -99, ""}},
      {"$" + zeros + "FF -$" + zeros + "10", Slot{255, -16, ""}},
      // Within 32 bits: the low 16 bits, signed.
      {"2147483647 -2147483648", Slot{-1, 0, ""}},
      {"65536 98304", Slot{0, -32768, ""}},
      {"$7FFFFFFF -$80000000", Slot{-1, 0, ""}},
      {"2147483648 1", std::nullopt},
      {"-2147483649 1", std::nullopt},
      {"$80000000 1", std::nullopt},
  };
  for (const auto& c : cases) {
    init(v);
    auto exit = Load(c.line + "\r\n");
    if (!c.slot) {
      ASSERT_TRUE(exit) << c.line;
      EXPECT_EQ(exit->status, 106) << c.line;
      EXPECT_TRUE(exit->report.starts_with("Runtime error 106 at ")) << exit->report;
      continue;
    }
    ASSERT_FALSE(exit) << c.line;
    EXPECT_EQ(Slots(1), (std::vector<Slot>{*c.slot})) << c.line;
  }
}

// The settings file by the same rules: a file that opens is read, never
// replaced by the defaults.
TEST_F(HostileFilesTest, HostileSettingsFiles) {
  const struct {
    const char* what;
    std::string bytes;
    std::optional<std::array<int16_t, 3>> settings;  // nullopt: error 106
  } cases[] = {
      {"10 MiB of blanks", std::string(10 * kMiB, ' '), std::array<int16_t, 3>{0, 0, 0}},
      {"NUL bytes", std::string(4096, '\0'), std::array<int16_t, 3>{0, 0, 0}},
      {"only byte 26", std::string(100, '\x1a'), std::array<int16_t, 3>{0, 0, 0}},
      {"a line of 1 MiB", "300 " + std::string(kMiB, 'x') + "\r\n5\r\n6\r\n",
       std::array<int16_t, 3>{300, 5, 6}},
      {"40 digits", "1234567890123456789012345678901234567890\r\n5\r\n6\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    folder.Put("tempo.cfg", c.bytes);
    std::optional<ProgramExit> exit;
    try {
      GetConfig(v);
    } catch (const ProgramExit& e) {
      exit = e;
    }
    if (c.settings) {
      ASSERT_FALSE(exit) << c.what;
      EXPECT_EQ((std::array<int16_t, 3>{v.Tempo, v.InterNote, v.QuarterNote}), *c.settings)
          << c.what;
    } else {
      ASSERT_TRUE(exit) << c.what;
      EXPECT_EQ(exit->status, 106) << c.what;
    }
    EXPECT_EQ(folder.Get("tempo.cfg"), c.bytes) << c.what;
    EXPECT_FALSE(folder.Has("Oratel.vlo")) << c.what;
  }
}

}  // namespace
}  // namespace varlo
