/*
 * Checks number parsing, file reading and file writing against a temporary folder. The file tests
 * share one Files object that holds at most one pending error number: a failed operation sets it,
 * later operations do nothing while it stands, and TakeIoError returns and clears it. Tests
 * therefore read the error after each expected failure, before going on to the next case. Some
 * tests install a fault function that makes a chosen operation fail, to show what remains in the
 * folder or what a read returns.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/BytesIn.h"
#include "platform/Files.h"
#include "platform/ProgramExit.h"
#include "platform/TextIn.h"
#include "platform/TextOut.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

using Op = Files::Op;

// The entries of a folder, so a test can see that nothing was left behind.
std::vector<std::string> Entries(const test::TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder.path()))
    names.push_back(e.path().filename().string());
  // directory_iterator gives entries in no specified order, so they are sorted to be comparable
  // with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// The token must fit 32 signed bits, but the result keeps only the low 16. So 70000 gives 70000 -
// 65536 = 4464, 65535 gives -1, and -2147483648, whose low 16 bits are all zero, gives 0.
TEST(IntTokenTest, AcceptsSignDecimalAndHexWithinThirtyTwoBits) {
  struct Case {
    std::string_view token;
    int16_t value;
  } cases[] = {
      {"0", 0},
      {"+5", 5},
      {"-5", -5},
      {"00012", 12},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"+$ff", 255},
      {"32767", 32767},
      {"32768", -32768},
      {"65535", -1},
      {"70000", 4464},
      {"-70000", -4464},
      {"2147483647", -1},
      {"-2147483648", 0},
      {"$7FFFFFFF", -1},
      {"$10000", 0},
      {"-$8000", -32768},
      {"000000000000000000000000001", 1},
  };
  for (const Case& c : cases) {
    // 99 is none of the expected values, so a parse that returns true without storing a result is
    // caught.
    int16_t v = 99;
    EXPECT_TRUE(ParseIntToken(c.token, v)) << c.token;
    EXPECT_EQ(v, c.value) << c.token;
  }
}

// A sign is allowed once and only before the "$". The range ends show too: 2147483648 and
// -2147483649 are each one step too far, and "$80000000" is refused rather than wrapped to a
// negative number.
TEST(IntTokenTest, RefusesEverythingElse) {
  for (std::string_view token :
       {"",    "+",          "-",           "$",         "-$",
        "$-1", "+-1",        "1x0",         "x",         "a100",
        "$G",  "1$",         "$$1",         "1-",        "0x10",
        "1.5", "2147483648", "-2147483649", "$80000000", "99999999999999999999",
        "1,"}) {
    int16_t v = 7;
    EXPECT_FALSE(ParseIntToken(token, v)) << token;
  }
}

// Member order matters: files is built from the folder's path and in from files, so they must be
// declared in this sequence.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest() : files(folder.path()) {}
  // Opens `bytes` as a file for reading.
  void OpenBytes(std::string_view bytes) {
    folder.Put("in.txt", bytes);
    in.Open("in.txt");
    // A failing ASSERT leaves only this helper; the calling test still runs on.
    ASSERT_EQ(files.Pending(), 0);
  }
  test::TempFolder folder;
  Files files;
  TextIn in{files};
};

TEST_F(FilesTest, ReadIntSkipsControlBytesAndLineEndsAndLeavesTheStopByte) {
  // The literal is split because a hex escape takes every hex digit after it: "\x1f12" would be
  // read as one escape.
  OpenBytes(
      "\r\n\t \x01\x1f"
      "12\x02"
      "-3\r\n\r\n$a x");
  EXPECT_EQ(in.ReadInt(), 12);
  EXPECT_EQ(in.ReadText(1), "\x02");  // the byte that ended the token is still there
  EXPECT_EQ(in.ReadInt(), -3);
  EXPECT_EQ(in.ReadInt(), 10);
  EXPECT_EQ(files.Pending(), 0);
  EXPECT_EQ(in.ReadInt(), 0);  // "x": not a number
  EXPECT_EQ(files.TakeIoError(), kInvalidNumber);
}

TEST_F(FilesTest, ReadIntGivesZeroWithoutErrorAtTheEndOrByte26) {
  OpenBytes("  5 \r\n  ");
  // After the 5 only blanks and a line end remain, so the next read finds no token and gives 0
  // with no error, unlike the "x" above.
  EXPECT_EQ(in.ReadInt(), 5);
  EXPECT_EQ(in.ReadInt(), 0);
  EXPECT_EQ(files.Pending(), 0);

  OpenBytes(
      "7\x1a"
      "8 9");
  EXPECT_EQ(in.ReadInt(), 7);  // byte 26 ends the token and the text
  EXPECT_EQ(in.ReadInt(), 0);
  EXPECT_TRUE(in.Eof());
  EXPECT_EQ(files.Pending(), 0);
}

TEST_F(FilesTest, BytesAbove127BelongToTheToken) {
  // Byte 0x81 does not separate tokens, so the token is "12\x81" as a whole and is refused,
  // instead of giving 12.
  OpenBytes("12\x81 3");
  EXPECT_EQ(in.ReadInt(), 0);
  EXPECT_EQ(files.TakeIoError(), kInvalidNumber);
}

TEST_F(FilesTest, ReadTextStopsAtCrByte26OrItsLimitAndTakesLoneLineFeeds) {
  OpenBytes("ab\ncd\r\nrest");
  EXPECT_EQ(in.ReadText(12), "ab\ncd");
  EXPECT_EQ(in.ReadText(12), "");  // the CR stays for SkipLine
  in.SkipLine();
  EXPECT_EQ(in.ReadText(2), "re");
  EXPECT_EQ(in.ReadText(12), "st");

  // Code page 437 bytes that are no UTF-8 are read as they are.
  OpenBytes("\xdb\xdb\xb0x\x1ay");
  EXPECT_EQ(in.ReadText(12), "\xdb\xdb\xb0x");
  EXPECT_TRUE(in.Eof());
}

TEST_F(FilesTest, SkipLinePassesOneCrAndOneLineFeedAfterIt) {
  OpenBytes("a\nb\rc\r\r\nd\r\n\ne");
  in.SkipLine();  // past "a\nb\r": a lone LF does not end a line
  EXPECT_EQ(in.ReadText(1), "c");
  in.SkipLine();  // past "\r" only: the next byte is a CR, not an LF
  in.SkipLine();  // past "\r\n"
  EXPECT_EQ(in.ReadText(1), "d");
  in.SkipLine();  // past "\r\n", the second LF stays
  EXPECT_EQ(in.ReadText(5), "\ne");
  // With everything already read there is no CR left to find; SkipLine just stays at the end.
  in.SkipLine();
  EXPECT_TRUE(in.Eof());
}

// Blanks and line ends count as content here, though ReadInt would pass over them.
TEST_F(FilesTest, EofSkipsNothing) {
  OpenBytes(" \r\n");
  EXPECT_FALSE(in.Eof());
  in.SkipLine();
  EXPECT_TRUE(in.Eof());

  OpenBytes(
      "\x1a"
      "after");
  EXPECT_TRUE(in.Eof());

  OpenBytes("");
  EXPECT_TRUE(in.Eof());
  EXPECT_EQ(files.Pending(), 0);
}

TEST_F(FilesTest, OpenMatchesNamesWithoutRegardToCasePreferringTheExactOne) {
  folder.Put("SONG.VLO", "1");
  in.Open("song.vlo");
  EXPECT_EQ(in.ReadInt(), 1);
  // On a case-sensitive file system both spellings now exist, and the 2 shows that the exact one
  // was chosen.
  folder.Put("song.vlo", "2");
  in.Open("song.vlo");
  EXPECT_EQ(in.ReadInt(), 2);
  EXPECT_EQ(files.Pending(), 0);
}

TEST_F(FilesTest, OpenFailuresLeaveTheirNumberPending) {
  std::filesystem::create_directory(folder / "dir.vlo");
  struct Case {
    std::string_view name;
    int error;
  } cases[] = {
      {"missing.vlo", kFileNotFound}, {"", kFileNotFound},
      {"../in.txt", kPathNotFound},  // a name never leaves the folder
      {"/etc/passwd", kPathNotFound}, {"dir.vlo", kAccessDenied},
  };
  // With this file present, an Open that merely dropped the "../" would succeed and so fail the
  // test.
  folder.Put("in.txt", "1");
  for (const Case& c : cases) {
    in.Open(c.name);
    EXPECT_FALSE(in.IsOpen()) << c.name;
    EXPECT_EQ(files.TakeIoError(), c.error) << c.name;
  }
}

TEST_F(FilesTest, PendingErrorMakesLaterOperationsDoNothingUntilTaken) {
  OpenBytes("5 6");
  files.SetPending(kDiskReadError);
  EXPECT_EQ(in.ReadInt(), 0);
  files.SetPending(kInvalidNumber);  // the first number stays
  EXPECT_EQ(files.TakeIoError(), kDiskReadError);
  EXPECT_EQ(files.TakeIoError(), 0);
  // The refused ReadInt consumed nothing, so the 5 is still next.
  EXPECT_EQ(in.ReadInt(), 5);
}

TEST_F(FilesTest, CheckStopsWithTheRunTimeErrorAndClearsIt) {
  files.Check("Nowhere");  // nothing pending: nothing happens
  files.SetPending(kFileNotFound);
  try {
    files.Check("LoadSlots");
    FAIL() << "Check returned";
  } catch (const ProgramExit& e) {
    // The exit status is the pending number, which the report pads to three digits.
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(e.report, "Runtime error 002 at LoadSlots.");
  }
  EXPECT_EQ(files.Pending(), 0);
}

TEST_F(FilesTest, ReadFaultFromTheSeamIsPending) {
  // A fault function returns 0 to let the operation go on, or the error number to leave pending.
  // This one shows at the first read, since OpenBytes still expects no error.
  files.SetFault([](Op op, std::string_view, uint64_t) { return op == Op::Read ? 100 : 0; });
  OpenBytes("5");
  EXPECT_EQ(in.ReadInt(), 0);
  EXPECT_EQ(files.TakeIoError(), kDiskReadError);
}

// A file read as bytes (MIDI) is found as a load finds it, and no byte is a
// line end or the end of the text.
TEST_F(FilesTest, ReadBytesGivesEveryByteOfTheFileALoadWouldOpen) {
  // The explicit length of 15 keeps the zero byte and what follows it; without it the string would
  // end there.
  const std::string bytes("MThd\r\n\x1a\0\r\x1a tail", 15);
  folder.Put("TUNE.MID", bytes);
  EXPECT_EQ(ReadBytes(files, "tune.mid", 100), bytes);
  EXPECT_EQ(files.Pending(), 0);
  // One byte past the limit shows that the file is longer.
  EXPECT_EQ(ReadBytes(files, "tune.mid", 4), bytes.substr(0, 5));
  EXPECT_EQ(ReadBytes(files, "tune.mid", 15), bytes);

  std::filesystem::create_directory(folder / "dir.mid");
  struct Case {
    std::string_view name;
    int error;
    std::string why;
  } cases[] = {
      {"missing.mid", kFileNotFound, ""},
      {"../tune.mid", kPathNotFound, ""},
      {"dir.mid", kAccessDenied, "dir.mid is a folder, not a file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadBytes(files, c.name, 100), "") << c.name;
    EXPECT_EQ(files.PendingWhy(), c.why) << c.name;
    EXPECT_EQ(files.TakeIoError(), c.error) << c.name;
  }
  // Only reads past offset 0 fail, so bytes were already read by then; the result is still empty,
  // not a partial file.
  files.SetFault([](Op op, std::string_view, uint64_t at) {
    return op == Op::Read && at > 0 ? kDiskReadError : 0;
  });
  EXPECT_EQ(ReadBytes(files, "tune.mid", 100), "");
  EXPECT_EQ(files.TakeIoError(), kDiskReadError);
}

class TextOutTest : public FilesTest {
 protected:
  // Writes `text` to `name` and closes it; the error left pending.
  int WriteFile(std::string_view name, std::string_view text) {
    TextOut out(files);
    out.Create(name);
    out.Write(text);
    out.WriteInt(-12);
    out.WriteLn();
    out.Close();
    return files.TakeIoError();
  }
};

TEST_F(TextOutTest, WritesCrLfAndReplacesTheFileWhateverItsCase) {
  folder.Put("OLD.VLO", "old");
  EXPECT_EQ(WriteFile("old.vlo", "new "), 0);
  // The old spelling is gone: the file takes the name given to Create.
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"old.vlo"});
  EXPECT_EQ(folder.Get("old.vlo"), "new -12\r\n");
}

TEST_F(TextOutTest, KeepsTheModeOfTheFileItReplaces) {
  folder.Put("a.vlo", "old");
  std::filesystem::permissions(folder / "a.vlo", std::filesystem::perms(0640));
  EXPECT_EQ(WriteFile("a.vlo", "x"), 0);
  struct stat st;
  ASSERT_EQ(stat((folder / "a.vlo").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(TextOutTest, FailureKeepsTheOldFileAndLeavesNoTemporaryFile) {
  struct Case {
    const char* what;
    Files::Fault fault;
    int error;
  } cases[] = {
      {"create refused", [](Op op, auto, auto) { return op == Op::Create ? 5 : 0; }, 5},
      {"disk full at byte 3",
       [](Op op, auto, uint64_t at) { return op == Op::Write && at >= 3 ? 101 : 0; }, 101},
      {"close fails", [](Op op, auto, auto) { return op == Op::Close ? 101 : 0; }, 101},
  };
  for (const Case& c : cases) {
    folder.Put("keep.vlo", "old bytes");
    files.SetFault(c.fault);
    EXPECT_EQ(WriteFile("KEEP.vlo", "new bytes"), c.error) << c.what;
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"keep.vlo"}) << c.what;
    EXPECT_EQ(folder.Get("keep.vlo"), "old bytes") << c.what;
  }
}

TEST_F(TextOutTest, AFileNeverClosedIsAbandoned) {
  folder.Put("keep.vlo", "old");
  {
    // The inner block ends the writer's life without Close, before the folder is checked.
    TextOut out(files);
    out.Create("keep.vlo");
    out.Write("new");
  }
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"keep.vlo"});
  EXPECT_EQ(folder.Get("keep.vlo"), "old");
}

TEST_F(TextOutTest, RefusesReadOnlyFilesFoldersAndNamesOutsideTheFolder) {
  folder.Put("ro.vlo", "old");
  // POSIX permits renaming over a read-only file in a writable folder, so this refusal has to come
  // from looking at the file itself.
  std::filesystem::permissions(folder / "ro.vlo", std::filesystem::perms(0444));
  std::filesystem::create_directory(folder / "dir.vlo");
  EXPECT_EQ(WriteFile("RO.VLO", "x"), kAccessDenied);
  EXPECT_EQ(WriteFile("dir.vlo", "x"), kAccessDenied);
  EXPECT_EQ(WriteFile("dir.vlo/a.vlo", "x"), kPathNotFound);
  EXPECT_EQ(WriteFile("../escape.vlo", "x"), kPathNotFound);
  // An empty name is kPathNotFound when writing, but kFileNotFound when opening to read.
  EXPECT_EQ(WriteFile("", "x"), kPathNotFound);
  EXPECT_EQ(folder.Get("ro.vlo"), "old");
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"dir.vlo", "ro.vlo"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder / "dir.vlo"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.path()) / ".." / "escape.vlo"));
}

TEST_F(TextOutTest, WritesNothingWhileAnErrorIsPending) {
  files.SetPending(kDiskReadError);
  TextOut out(files);
  out.Create("a.vlo");
  out.Write("x");
  out.Close();
  EXPECT_EQ(files.TakeIoError(), kDiskReadError);
  EXPECT_TRUE(Entries(folder).empty());
}

}  // namespace
}  // namespace varlo
