// Text from outside on its way to the screen and the file system: terminal
// control bytes in syllables land on the console as glyphs, and typed file
// names never reach outside the song folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "compose/SongDialogs.h"
#include "core/Init.h"
#include "display/Marker.h"
#include "platform/fake/FakePlatform.h"
#include "store/SongFile.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

namespace fs = std::filesystem;

// The syllable is written right after the marker, on the marker's row.
TEST(HostileSyllableTest, ControlBytesAreGlyphsOnTheConsole) {
  using namespace std::string_literals;
  const std::string syllables[] = {
      "\x1b[2J\x1b[H",     // clear screen, cursor home
      "\x1b]0;title\x07",  // set the window title
      "ab\rcd\r",          // carriage returns
      "\n\n\n\n\n\n",      // line feeds
      "\b\b\b\b\t\v\f",    // backspace, tabs, form feed
      "\a\a\a",            // bells
      "\x9b\x32J\x8d",     // 8-bit CSI "2J", reverse line feed
      "\0\0\0"s,           // NUL bytes
  };
  for (const std::string& hostile : syllables) {
    FakePlatform p, q;
    Varlo v{p}, plain{q};
    init(v);
    init(plain);
    v.Song[1].Syllable = hostile;
    plain.Song[1].Syllable = std::string(hostile.size(), 'x');
    ShowNote(v, 262);
    ShowNote(plain, 262);
    // Every cell and the cursor as with a harmless syllable of that length;
    // only the syllable's own cells differ, and they hold its bytes.
    ASSERT_EQ(v.MarkerRow, plain.MarkerRow);
    const int row = v.MarkerRow;
    const int first = 25 + static_cast<int>(plain.Marker.size());
    ASSERT_EQ(plain.console().Row(row).substr(first - 1, hostile.size()),
              std::string(hostile.size(), 'x'));
    for (int r = 1; r <= Console::kRows; ++r) {
      std::string expected = plain.console().Row(r);
      if (r == row) expected.replace(first - 1, hostile.size(), hostile);
      EXPECT_EQ(v.console().Row(r), expected) << "row " << r;
    }
    EXPECT_EQ(v.console().CursorRow(), plain.console().CursorRow());
    EXPECT_EQ(v.console().CursorCol(), plain.console().CursorCol());
  }
}

class HostileNameTest : public ::testing::Test {
 protected:
  HostileNameTest() {
    fs::create_directory(work());
    fs::create_directory(work() / "sub");
    p.files.SetFolder(work().string());
    init(v);
    v.Song[1] = SongSlot{30, 50, SyllableText("x")};
    v.SongLength = 2;
    v.NotePos = 2;
  }
  fs::path work() const { return root / "work"; }
  // Every file below the root, with its contents.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root.path()))
      if (e.is_regular_file())
        out[fs::relative(e.path(), root.path()).string()] =
            root.Get(fs::relative(e.path(), root.path()).string());
    return out;
  }
  test::TempFolder root;
  FakePlatform p;
  Varlo v{p};
};

// ReadSong: a name with a folder in it, or one that climbs out, is not found;
// ".." is only a part of a file name; a long name is cut to 20 characters.
TEST_F(HostileNameTest, TypedNamesForALoad) {
  const std::string longName(20, 'n');
  root.Put("x.vlo", "40 400 outside\r\n");
  root.Put("work/sub/x.vlo", "41 400 below\r\n");
  root.Put("work/...vlo", "42 400 dots\r\n");
  root.Put("work/" + longName, "43 400 long\r\n");
  const struct {
    std::string typed;
    std::string name;  // the file looked for
    int16_t note;      // slot 1 afterwards; 30 when nothing loads
  } cases[] = {
      {"../x", "../x.vlo", 30},
      {"/../x", "../x.vlo", 30},  // the slash rule, then still a climb
      {"sub/x", "sub/x.vlo", 30},
      {"/sub/x", "sub/x.vlo", 30},
      {"..", "...vlo", 42},
      {".", "..vlo", 30},
      // Cut into its extension: not found, though a file of that name exists.
      {std::string(126, 'n'), longName, 30},
      {std::string(200, 'n'), longName, 30},             // the line itself stops at 126
      {"a\034b\ac\001[2J", "a\034b\ac\001[2J.vlo", 30},  // control keys are text
  };
  for (const auto& c : cases) {
    v.Song[1].Note = 30;
    p.Type(c.typed + "\r");
    ReadSong(v);
    EXPECT_EQ(v.Song[1].Note, c.note) << c.typed;
    if (c.note == 30) {
      EXPECT_EQ(p.console.RowTrimmed(1), "Can't find Song File named " + c.name + " !!!!!!!!!!");
      EXPECT_EQ(v.SongName, "Not Found!");
      EXPECT_EQ(v.SongLength, 2);
    } else {
      EXPECT_EQ(v.SongName, c.name);
      init(v);
      v.Song[1] = SongSlot{30, 50, SyllableText("x")};
      v.SongLength = 2;
      v.NotePos = 2;
    }
    EXPECT_EQ(p.files.Pending(), 0);
  }
}

// The saves: a name that would write outside the folder or into a folder
// below it, or one cut into its extension, fails with the message; the
// folders stay as they were.
TEST_F(HostileNameTest, TypedNamesForASave) {
  root.Put("x.vlo", "40 400 outside\r\n");
  const auto before = Files();
  const struct {
    std::string typed;
    std::string name;
  } refused[] = {
      {"../x", "../x.vlo"},
      {"sub/x", "sub/x.vlo"},
      {"/vh-probe", "/vh-probe.vlo"},  // the saves keep a leading slash
      {"/", "/.vlo"},
      {std::string(21, 'n'), std::string(20, 'n')},
  };
  for (const auto& c : refused) {
    for (void (*save)(Varlo&) : {SaveSong, SaveSongReversed, SaveSongEvenOdd}) {
      p.Type(c.typed + "\r");
      save(v);
      EXPECT_EQ(v.SongName, c.name);
      EXPECT_EQ(p.console.RowTrimmed(1), "Eight Character Song name without extension :" + c.typed);
      EXPECT_EQ(p.console.RowTrimmed(2), "Error in Making File " + c.name);
      EXPECT_EQ(v.Pitch, 1);
      EXPECT_EQ(p.files.Pending(), 0);
      EXPECT_EQ(Files(), before) << c.typed;
    }
  }
  EXPECT_FALSE(fs::exists("/vh-probe.vlo"));

  // ".." is a plain name in the folder.
  const struct {
    std::string typed;
    std::string file;
  } written[] = {
      {"..", "...vlo"},
  };
  for (const auto& c : written) {
    p.Type(c.typed + "\r");
    SaveSong(v);
    for (int row = 1; row <= Console::kRows; ++row)
      EXPECT_EQ(p.console.Row(row).find("Error"), std::string::npos) << c.typed;
    EXPECT_EQ(root.Get("work/" + c.file), "30 50 x\r\n0 100 \r\n") << c.typed;
  }
  for (const auto& e : fs::directory_iterator(work()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".varlo-")) << e.path();
}

}  // namespace
}  // namespace varlo
