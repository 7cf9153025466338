#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "compose/SongDialogs.h"
#include "core/Init.h"
#include "platform/fake/FakePlatform.h"
#include "store/SongFile.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

using Op = Files::Op;
using Save = void (*)(Varlo&);

struct Variant {
  const char* what;
  Save save;
};
const Variant kSaves[] = {
    {"SaveSong", SaveSong},
    {"SaveSongReversed", SaveSongReversed},
    {"SaveSongEvenOdd", SaveSongEvenOdd},
};

class SongSaveTest : public ::testing::Test {
 protected:
  SongSaveTest() {
    p.files.SetFolder(folder.path());
    init(v);
  }
  // Slot i holds note i and duration 10 i, with a syllable of its own.
  void NumberedSong(int16_t length) {
    for (int16_t i = 1; i <= 6; ++i)
      v.Song[i] = SongSlot{i, static_cast<int16_t>(10 * i), SyllableText("s" + std::to_string(i))};
    v.SongLength = length;
  }
  // Runs `save` with `typed` as the answer to its prompt.
  void SaveAs(Save save, std::string_view typed) {
    p.Type(std::string(typed) + "\r");
    save(v);
  }
  test::TempFolder folder;
  FakePlatform p;
  Varlo v{p};
};

TEST_F(SongSaveTest, WritesTheSlotsInTheOrderOfEachVariant) {
  struct Case {
    int16_t length;
    std::string forward, reversed, evenOdd;
  } cases[] = {
      {5, "12345", "54321", "24135"},
      {6, "123456", "654321", "246135"},
      {1, "1", "1", "1"},
      {0, "", "", ""},
      {-1, "", "", ""},
  };
  for (const Case& c : cases) {
    const std::string* orders[] = {&c.forward, &c.reversed, &c.evenOdd};
    for (int k = 0; k < 3; ++k) {
      NumberedSong(c.length);
      SaveAs(kSaves[k].save, "out");
      std::string want;
      for (char d : *orders[k]) {
        int i = d - '0';
        want +=
            std::to_string(i) + " " + std::to_string(10 * i) + " s" + std::to_string(i) + "\r\n";
      }
      EXPECT_EQ(folder.Get("out.vlo"), want) << kSaves[k].what << " length " << c.length;
      EXPECT_EQ(v.SongLength, c.length) << kSaves[k].what;
    }
  }
}

TEST_F(SongSaveTest, WritesEachSlotInItsWrittenForm) {
  v.Song[1] = SongSlot{-1, -32768, SyllableText("")};
  v.Song[2] = SongSlot{61, 32767, SyllableText("  two blanks")};
  v.Song[3] = SongSlot{0, 100,
                       SyllableText("\x81"
                                    "ber\xdb")};
  v.SongLength = 4;
  SaveAs(SaveSong, "forms");
  EXPECT_EQ(folder.Get("forms.vlo"),
            "-1 -32768 \r\n61 32767   two blanks\r\n0 100 \x81"
            "ber\xdb\r\n0 100 \r\n");
}

TEST_F(SongSaveTest, AfterAClearEachSaveWritesOneEmptySlot) {
  for (const Variant& s : kSaves) {
    init(v);
    SaveAs(s.save, "clear");
    EXPECT_EQ(folder.Get("clear.vlo"), "0 100 \r\n") << s.what;
  }
}

TEST_F(SongSaveTest, PromptsAndLeavesTheStoreAndPitchOne) {
  NumberedSong(3);
  v.NotePos = 2;
  v.Pitch = 33;
  v.console().Write("junk");
  SaveAs(SaveSongReversed, "mine");
  EXPECT_EQ(p.console.RowTrimmed(1), "Eight Character Song name without extension :mine");
  EXPECT_EQ(p.console.RowTrimmed(2), "");
  EXPECT_EQ(v.SongName, "mine.vlo");
  EXPECT_EQ(v.Pitch, 1);
  EXPECT_EQ(v.NotePos, 2);
  EXPECT_EQ(v.SongLength, 3);
  EXPECT_EQ(v.Song[2].Syllable, "s2");
  EXPECT_EQ(p.now, 0u);  // no wait after a save that worked
  EXPECT_TRUE(p.holds.empty());
}

TEST_F(SongSaveTest, TypedNames) {
  struct Case {
    std::string typed, file;
  } cases[] = {
      {"abcdefghijklmnop", "abcdefghijklmnop.vlo"},
      {"My Song", "My Song.vlo"},
      {" lead", " lead.vlo"},
  };
  for (const Case& c : cases) {
    NumberedSong(1);
    SaveAs(SaveSong, c.typed);
    EXPECT_EQ(v.SongName, c.file) << c.typed;
    EXPECT_EQ(folder.Get(c.file), "1 10 s1\r\n") << c.typed;
    EXPECT_EQ(p.console.RowTrimmed(2), "") << c.typed;
  }
}

// A name cut into its extension would save over another song with the same
// first characters: it is refused, and the file of that name stays. So is a
// name of nothing but blanks.
TEST_F(SongSaveTest, ANameCutIntoItsExtensionIsRefused) {
  folder.Put("christmas-medley-202", "other song\r\n");
  folder.Put("abcdefghijklmnopq.vl", "other song\r\n");
  const auto before = folder.Names();
  struct Case {
    std::string typed, name;
  } cases[] = {
      {"abcdefghijklmnopq", "abcdefghijklmnopq.vl"},
      {"christmas-medley-2024", "christmas-medley-202"},
      {"christmas-medley-2025", "christmas-medley-202"},
      {std::string(30, 'n'), std::string(20, 'n')},
      // An empty or blank name would make a hidden or blank-named file.
      {"", ".vlo"},
      {"   ", "   .vlo"},
  };
  for (const Case& c : cases) {
    for (const Variant& s : kSaves) {
      NumberedSong(1);
      v.Unsaved = true;
      p.holds.clear();
      SaveAs(s.save, c.typed);
      EXPECT_EQ(v.SongName, c.name) << c.typed;
      EXPECT_EQ(p.console.RowTrimmed(2), "Error in Making File " + c.name) << c.typed;
      ASSERT_EQ(p.holds.size(), 1u) << c.typed;
      EXPECT_EQ(p.holds[0].rows[1], "Error in Making File " + c.name) << c.typed;
      EXPECT_TRUE(v.Unsaved) << c.typed;
      EXPECT_EQ(v.Pitch, 1) << c.typed;
    }
  }
  EXPECT_EQ(folder.Names(), before);
  EXPECT_EQ(folder.Get("christmas-medley-202"), "other song\r\n");
  EXPECT_EQ(folder.Get("abcdefghijklmnopq.vl"), "other song\r\n");
}

// Escape at the prompt of a save or a load leaves the song, its name, Pitch
// and the folder as they were.
TEST_F(SongSaveTest, EscapeLeavesTheNamePrompt) {
  folder.Put("tune.vlo", "40 400 x\r\n");
  const auto before = folder.Names();
  const Save dialogs[] = {SaveSong, SaveSongReversed, SaveSongEvenOdd, ReadSong};
  for (Save dialog : dialogs) {
    for (const char* typed : {"\x1b", "tune\x1b"}) {
      NumberedSong(3);
      v.SongName = "mine.vlo";
      v.Pitch = 33;
      v.Unsaved = true;
      p.Type(typed);
      dialog(v);
      EXPECT_EQ(v.SongName, "mine.vlo") << typed;
      EXPECT_EQ(v.Pitch, 33) << typed;
      EXPECT_EQ(v.SongLength, 3) << typed;
      EXPECT_EQ(v.Song[1].Note, 1) << typed;
      EXPECT_TRUE(v.Unsaved) << typed;
      EXPECT_TRUE(p.holds.empty()) << typed;
      EXPECT_EQ(p.KeysLeft(), 0u) << typed;
    }
  }
  EXPECT_EQ(folder.Names(), before);
  EXPECT_EQ(folder.Get("tune.vlo"), "40 400 x\r\n");
}

// A typed name is a file name in UTF-8 on disk; a load finds it so, or else
// as the code page 437 bytes a PC wrote. Case is matched loosely for ASCII
// letters only.
TEST_F(SongSaveTest, NamesAreUtf8OnDisk) {
  NumberedSong(1);
  SaveAs(SaveSong, "caf\x82");  // é
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"caf\xc3\xa9.vlo"});
  EXPECT_EQ(v.SongName, "caf\x82.vlo");

  struct Case {
    std::string onDisk, typed;
    bool found;
  } cases[] = {
      {"na\xc3\xafve.vlo", "na\x8bve", true},         // ï, as varlo-convert writes it
      {"NA\xc3\xafVE.vlo", "na\x8bve", true},         // ASCII letters in any case
      {"\x90t\x82.vlo", "\x90t\x82", true},           // Été in code page 437 bytes
      {"\xc3\x89t\xc3\xa9.vlo", "\x82t\x82", false},  // É is not é
  };
  for (const Case& c : cases) {
    test::TempFolder own;
    p.files.SetFolder(own.path());
    own.Put(c.onDisk, "40 400 x\r\n");
    p.Type(c.typed + "\r");
    ReadSong(v);
    EXPECT_EQ(v.Song[1].Note, c.found ? 40 : 1) << c.onDisk;
    if (c.found) {
      EXPECT_EQ(v.SongName, c.typed + ".vlo") << c.onDisk;
    }
    NumberedSong(1);
  }
  // Both spellings on disk: the UTF-8 one is found first, and a save
  // replaces it under its UTF-8 name.
  test::TempFolder both;
  p.files.SetFolder(both.path());
  both.Put("\xc3\xa9.vlo", "41 400 utf8\r\n");
  both.Put("\x82.vlo", "42 400 pc\r\n");
  p.Type("\x82\r");
  ReadSong(v);
  EXPECT_EQ(v.Song[1].Note, 41);
  // A PC file alone is replaced by the save under its UTF-8 name.
  test::TempFolder pc;
  p.files.SetFolder(pc.path());
  pc.Put("\x82.vlo", "42 400 pc\r\n");
  NumberedSong(1);
  SaveAs(SaveSong, "\x82");
  EXPECT_EQ(pc.Names(), std::vector<std::string>{"\xc3\xa9.vlo"});
}

TEST_F(SongSaveTest, ReplacesTheFileWhateverItsCase) {
  folder.Put("TUNE.VLO", "old");
  NumberedSong(1);
  SaveAs(SaveSong, "tune");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"tune.vlo"});
  EXPECT_EQ(folder.Get("tune.vlo"), "1 10 s1\r\n");
}

TEST_F(SongSaveTest, ANameWithASlashIsRefusedAndNothingIsWritten) {
  std::filesystem::create_directory(folder / "sub");
  NumberedSong(2);
  // The slash is kept, unlike in the load command, and the file layer refuses it.
  for (std::string_view typed : {"/tmp/x", "sub/x", "../x"}) {
    SaveAs(SaveSong, typed);
    EXPECT_EQ(v.SongName, std::string(typed) + ".vlo");
    EXPECT_EQ(p.console.RowTrimmed(2), "Error in Making File " + std::string(typed) + ".vlo");
    EXPECT_EQ(v.Pitch, 1);
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"sub"});
  EXPECT_TRUE(std::filesystem::is_empty(folder / "sub"));
}

TEST_F(SongSaveTest, AFailedSaveSaysSoAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    Files::Fault fault;
  } cases[] = {
      {"create refused", [](Op op, auto, auto) { return op == Op::Create ? 5 : 0; }},
      {"disk full in the second line",
       [](Op op, auto, uint64_t at) { return op == Op::Write && at >= 12 ? 101 : 0; }},
      {"close fails", [](Op op, auto, auto) { return op == Op::Close ? 101 : 0; }},
  };
  for (const Case& c : cases) {
    for (const Variant& s : kSaves) {
      folder.Put("tune.vlo", "old song\r\n");
      NumberedSong(5);
      v.Pitch = 9;
      p.files.SetFault(c.fault);
      SaveAs(s.save, "tune");
      p.files.SetFault(nullptr);
      EXPECT_EQ(p.console.RowTrimmed(1), "Eight Character Song name without extension :tune")
          << c.what << " " << s.what;
      EXPECT_EQ(p.console.RowTrimmed(2), "Error in Making File tune.vlo")
          << c.what << " " << s.what;
      // Shown for two seconds of real time before the stave comes back.
      ASSERT_EQ(p.holds.size(), 1u) << c.what << " " << s.what;
      EXPECT_GE(p.holds[0].ms, 2000) << c.what << " " << s.what;
      EXPECT_EQ(p.holds[0].rows[1], "Error in Making File tune.vlo") << c.what << " " << s.what;
      EXPECT_EQ(v.SongName, "tune.vlo") << c.what << " " << s.what;
      p.holds.clear();
      EXPECT_EQ(folder.Get("tune.vlo"), "old song\r\n") << c.what << " " << s.what;
      EXPECT_EQ(folder.Names(), std::vector<std::string>{"tune.vlo"}) << c.what << " " << s.what;
      EXPECT_EQ(v.Pitch, 1);
      EXPECT_EQ(v.SongLength, 5);
      EXPECT_EQ(p.files.Pending(), 0);
    }
  }
}

TEST_F(SongSaveTest, AReadOnlyFileIsNotReplaced) {
  folder.Put("ro.vlo", "old");
  std::filesystem::permissions(folder / "ro.vlo", std::filesystem::perms(0444));
  NumberedSong(2);
  SaveAs(SaveSongEvenOdd, "ro");
  EXPECT_EQ(p.console.RowTrimmed(2), "Error in Making File ro.vlo");
  ASSERT_EQ(p.holds.size(), 1u);
  EXPECT_GE(p.holds[0].ms, 2000);
  EXPECT_EQ(p.holds[0].rows[1], "Error in Making File ro.vlo");
  EXPECT_EQ(folder.Get("ro.vlo"), "old");
}

TEST_F(SongSaveTest, LoadingASavedSongGivesOneMoreSlotAndOneMoreBlank) {
  v.Song[1] = SongSlot{27, 400, SyllableText(" Hap")};
  v.Song[2] = SongSlot{-1, 70, SyllableText("")};
  v.Song[3] = SongSlot{31, 800, SyllableText("abcdefghijkl")};
  v.SongLength = 3;
  SaveAs(SaveSong, "round");
  TextIn file(p.files);
  file.Open("round.vlo");
  LoadSlots(v, file);
  EXPECT_EQ(v.SongLength, 4);
  EXPECT_EQ(v.Song[1].Note, 27);
  EXPECT_EQ(v.Song[1].Duration, 400);
  EXPECT_EQ(v.Song[1].Syllable, "  Hap");
  EXPECT_EQ(v.Song[2].Note, -1);
  EXPECT_EQ(v.Song[2].Syllable, " ");
  EXPECT_EQ(v.Song[3].Syllable, " abcdefghijk");
}

}  // namespace
}  // namespace varlo
