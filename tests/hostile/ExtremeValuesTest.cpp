// Every 16-bit value where a song can carry it: each Note played and shown,
// each frequency shown, durations and Tempo at both ends, and song lengths
// at the limits through playback and the saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "compose/Compose.h"
#include "core/Init.h"
#include "platform/fake/FakePlatform.h"
#include "playback/Playback.h"
#include "store/SongFile.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

using Tone = FakePlatform::Tone;

class ExtremeValuesTest : public ::testing::Test {
 protected:
  ExtremeValuesTest() {
    p.files.SetFolder(folder.path());
    init(v);
  }
  // Plays with the instructions dismissed by a key long after the song.
  void PlayToTheEnd() {
    p.TypeAt(p.now + (uint64_t{1} << 40), "x");
    Compose(v, 4);
  }
  // Saves forward under `name` and loads the file back into `w`.
  void SaveAndLoad(Varlo& w, std::string_view name) {
    p.Type(std::string(name) + "\r");
    Compose(v, 5);
    ASSERT_EQ(p.console.RowTrimmed(2), "");
    TextIn file(w.files());
    file.Open(std::string(name) + ".vlo");
    ASSERT_EQ(w.files().Pending(), 0);
    LoadSlots(w, file);
  }
  bool MarkerRowOnTheStave() const { return v.MarkerRow >= 1 && v.MarkerRow <= Console::kRows; }
  test::TempFolder folder;
  FakePlatform p;
  Varlo v{p};
};

// Songs of 500 slots that together hold every Note value but the restart
// marker, which gets a song of its own below. Every tone is audible or none
// is started, and the marker stays on the stave.
TEST_F(ExtremeValuesTest, EveryNoteValueIsPlayedAndShown) {
  v.Tempo = 1;
  v.InterNote = 0;
  int next = -32768;
  while (next <= 32767) {
    int16_t length = 0;
    while (length < kSlots && next <= 32767) {
      if (next != -1) v.Song[++length] = SongSlot{static_cast<int16_t>(next), 1, {}};
      ++next;
    }
    v.SongLength = length;
    p.tones.clear();
    PlayToTheEnd();
    ASSERT_EQ(v.NotePos, length);
    ASSERT_TRUE(MarkerRowOnTheStave()) << v.MarkerRow;
    for (const Tone& t : p.tones) {
      ASSERT_GT(t.hz, 0) << "up to note " << next;
      ASSERT_LE(t.hz, 20000) << "up to note " << next;
    }
  }
  // -1 in slot 1 plays slot 1 itself as index -1, and the song ends.
  v.Song[1] = SongSlot{-1, 1, {}};
  v.SongLength = 1;
  PlayToTheEnd();
  EXPECT_EQ(v.NotePos, 1);
}

TEST_F(ExtremeValuesTest, EveryFrequencyIsSoundedAndShown) {
  for (int hz = -32768; hz <= 32767; ++hz) {
    DoSound(v, static_cast<int16_t>(hz));
    const bool sounding = !p.tones.empty() && p.tones.back().end == FakePlatform::kSounding;
    ASSERT_EQ(sounding, hz > 0) << hz;
    if (hz > 0) {
      ASSERT_EQ(p.tones.back().hz, hz);
    }
    ASSERT_TRUE(MarkerRowOnTheStave()) << hz << " row " << v.MarkerRow;
    ASSERT_EQ(p.console.CursorCol(), 1) << hz;
  }
}

// A duration is waited as its unsigned 16-bit count, Tempo times; a Tempo
// below 1 holds nothing, and each tone sounds its shortest 2 ms (60 units).
TEST_F(ExtremeValuesTest, DurationsAndTempoAtBothEnds) {
  v.Song[1] = SongSlot{36, -32768, {}};
  v.Song[2] = SongSlot{38, 32767, {}};
  v.Song[3] = SongSlot{39, -1, {}};
  v.SongLength = 3;
  v.InterNote = -1;
  const struct {
    int16_t tempo;
    std::vector<Tone> tones;
  } cases[] = {
      {2, {{440, 0, 65536}, {494, 131071, 196605}, {523, 262140, 393210}}},
      {0, {{440, 0, 60}, {494, 65535, 65595}, {523, 131070, 131130}}},
      {-32768, {{440, 0, 60}, {494, 65535, 65595}, {523, 131070, 131130}}},
  };
  for (const auto& c : cases) {
    FakePlatform f;
    Varlo w{f};
    init(w);
    w.Song = v.Song;
    w.SongLength = v.SongLength;
    w.InterNote = v.InterNote;
    w.Tempo = c.tempo;
    f.TypeAt(uint64_t{1} << 40, "x");
    Compose(w, 4);
    EXPECT_EQ(f.tones, c.tones) << c.tempo;
  }
}

// The extremes are written in decimal and read back as they were.
TEST_F(ExtremeValuesTest, ExtremesSurviveASaveAndALoad) {
  const SongSlot slots[] = {
      {-32768, 32767, SyllableText("lo")},
      {32767, -32768, SyllableText("hi")},
      {-1, 0, {}},
      {0, -1, SyllableText("\x1b[0m\x07")},
  };
  for (std::size_t i = 0; i < std::size(slots); ++i) v.Song[i + 1] = slots[i];
  v.SongLength = std::size(slots);
  FakePlatform f;
  Varlo w{f};
  f.files.SetFolder(folder.path());
  init(w);
  SaveAndLoad(w, "extremes");
  EXPECT_EQ(folder.Get("extremes.vlo"),
            "-32768 32767 lo\r\n32767 -32768 hi\r\n-1 0 \r\n0 -1 \x1b[0m\x07\r\n");
  ASSERT_EQ(w.SongLength, 5);
  for (std::size_t i = 0; i < std::size(slots); ++i) {
    EXPECT_EQ(w.Song[i + 1].Note, slots[i].Note) << i;
    EXPECT_EQ(w.Song[i + 1].Duration, slots[i].Duration) << i;
    EXPECT_EQ(w.Song[i + 1].Syllable, " " + slots[i].Syllable.str()) << i;
  }
}

// Playback and the saves cover slots 1 to SongLength and no other.
TEST_F(ExtremeValuesTest, SongLengthAtTheLimitsInPlaybackAndTheSaves) {
  for (int i = 0; i <= kSlots; ++i) v.Song[i] = SongSlot{static_cast<int16_t>(i % 60 + 1), 1, {}};
  v.Song[0] = SongSlot{};
  v.Tempo = 1;
  v.InterNote = 0;
  const struct {
    int16_t length;
    std::size_t tones;
    int16_t notePos;
  } cases[] = {{0, 0, 0}, {-1, 0, 0}, {500, 500, 500}};
  for (const auto& c : cases) {
    v.SongLength = c.length;
    p.tones.clear();
    PlayToTheEnd();
    EXPECT_EQ(p.tones.size(), c.tones) << c.length;
    EXPECT_EQ(v.NotePos, c.notePos) << c.length;
    for (int16_t code : {5, 22, 23}) {
      p.Type("limits\r");
      Compose(v, code);
      const std::string file = folder.Get("limits.vlo");
      EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), c.length > 0 ? c.length : 0)
          << code << " " << c.length;
      EXPECT_EQ(v.SongLength, c.length);
    }
    EXPECT_EQ(v.Song[0].Note, 0);
    EXPECT_EQ(v.Song[0].Duration, 100);
  }
}

}  // namespace
}  // namespace varlo
