#include <gtest/gtest.h>

#include "core/Init.h"
#include "platform/fake/FakePlatform.h"
#include "playback/Playback.h"

namespace varlo {
namespace {

using Tone = FakePlatform::Tone;

class PlaybackTest : public ::testing::Test {
 protected:
  PlaybackTest() {
    init(v);
    v.Tempo = 2;
    v.InterNote = 10;
  }
  void Song(std::initializer_list<std::pair<int16_t, int16_t>> slots) {
    int i = 1;
    for (auto [note, duration] : slots) {
      v.Song[i].Note = note;
      v.Song[i].Duration = duration;
      ++i;
    }
    v.SongLength = static_cast<int16_t>(slots.size());
  }
  // The key that dismisses the instructions screen, typed long after the song.
  void DismissLater(std::string_view key = "x") { p.TypeAt(1'000'000, key); }
  // Plays, and gives the clock time at which the instructions screen appeared.
  static uint64_t PlayTimed(Varlo& w, FakePlatform& f) {
    uint64_t shown = 0;
    f.onPresent = [&](FakePlatform& g) {
      if (!shown && g.console.RowTrimmed(1).ends_with("Instructions")) shown = g.now;
    };
    Play(w);
    return shown;
  }
  FakePlatform p;
  Varlo v{p};
};

TEST_F(PlaybackTest, HoldsGapsAndRestsInWaitUnits) {
  Song({{36, 100}, {0, 50}, {27, 30}});
  DismissLater();
  uint64_t end = PlayTimed(v, p);
  // Each note: Tempo x Duration, then InterNote of silence; a rest is silence.
  EXPECT_EQ(p.tones, (std::vector<Tone>{{440, 0, 200}, {262, 320, 380}}));
  EXPECT_EQ(end, 390u);
  EXPECT_EQ(v.NotePos, 3);
  EXPECT_EQ(v.Pitch, 27);
  EXPECT_EQ(v.LastKey, 'x');
  EXPECT_EQ(p.console.RowTrimmed(1).substr(49), "Instructions");
}

TEST_F(PlaybackTest, RestDoesNotTouchTheScreen) {
  Song({{36, 100}, {0, 50}});
  v.Song[2].Syllable = "rest";
  std::vector<std::string> screens;
  p.onPresent = [&](FakePlatform& f) { screens.push_back(f.console.Row(7)); };
  DismissLater();
  Play(v);
  // Every frame during the rest shows the A marker of the note before it.
  ASSERT_GE(screens.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(screens[i].substr(24, 10), "  \xDC\xDD  A   ") << i;
}

TEST_F(PlaybackTest, RestartMarkerLoopsUntilTheBackquote) {
  Song({{36, 10}, {38, 10}, {-1, 10}, {40, 10}});
  // Slots take 30 units each (Tempo 2 x 10 + 10). The backquote arrives during
  // the fifth slot played: 1 2 1 2 1.
  p.TypeAt(125, "`");
  p.TypeAt(126, "y");
  Play(v);
  std::vector<int> heard;
  for (const Tone& t : p.tones) heard.push_back(t.hz);
  EXPECT_EQ(heard, (std::vector<int>{440, 494, 440, 494, 440}));
  EXPECT_EQ(v.NotePos, v.SongLength);
  EXPECT_EQ(v.LastKey, 'y');
}

TEST_F(PlaybackTest, TildeAndOtherKeysDoNotStop) {
  Song({{36, 10}, {38, 10}, {0, 10}});
  p.TypeAt(0, "~a");
  p.TypeAt(1'000'000, "z");
  Play(v);
  EXPECT_EQ(p.tones.size(), 2u);
  EXPECT_EQ(v.NotePos, 3);
  EXPECT_EQ(v.LastKey, 'z');
}

// With no hold a note still sounds: 2 ms (60 units), ended sooner only by
// the next note; nothing else on the timeline moves.
TEST_F(PlaybackTest, ANoteWithNoHoldSoundsTwoMilliseconds) {
  const struct {
    const char* what;
    int16_t tempo, interNote;
    std::vector<SongSlot> song;
    std::vector<Tone> tones;
    uint64_t end;
  } cases[] = {
      {"Tempo 0", 0, 7, {{36, 500, {}}, {0, 500, {}}}, {{440, 0, 60}}, 14},
      {"Tempo below 0", -5, 7, {{36, 500, {}}, {0, 500, {}}}, {{440, 0, 60}}, 14},
      {"Tempo 0, the next note sooner",
       0,
       25,
       {{36, 9, {}}, {38, 9, {}}, {40, 9, {}}},
       {{440, 0, 25}, {494, 25, 50}, {554, 50, 110}},
       75},
      {"Duration 0 at Tempo 1",
       1,
       100,
       {{36, 0, {}}, {38, 100, {}}},
       {{440, 0, 60}, {494, 100, 200}},
       300},
  };
  for (const auto& c : cases) {
    FakePlatform f;
    Varlo w(f);
    init(w);
    w.Tempo = c.tempo;
    w.InterNote = c.interNote;
    for (size_t i = 0; i < c.song.size(); ++i) w.Song[static_cast<int>(i) + 1] = c.song[i];
    w.SongLength = static_cast<int16_t>(c.song.size());
    f.TypeAt(1'000'000, "x");
    uint64_t end = PlayTimed(w, f);
    EXPECT_EQ(f.tones, c.tones) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
  }
}

TEST_F(PlaybackTest, EmptySongPlaysNothingAndLeavesNotePosZero) {
  for (int16_t length : {0, -1}) {
    v.SongLength = length;
    p.Type("x");
    Play(v);
    EXPECT_TRUE(p.tones.empty());
    EXPECT_EQ(v.NotePos, 0);
    EXPECT_EQ(v.LastKey, 'x');
  }
}

TEST_F(PlaybackTest, TheStoreAfterInitIsOneSilentRest) {
  v.Tempo = 30;
  v.InterNote = 100;
  DismissLater();
  uint64_t end = PlayTimed(v, p);
  EXPECT_TRUE(p.tones.empty());
  EXPECT_EQ(end, 30u * 100 + 100);
}

TEST_F(PlaybackTest, NegativeDurationIsHeldAsItsUnsignedCount) {
  Song({{36, -1}});
  v.Tempo = 1;
  DismissLater();
  Play(v);
  EXPECT_EQ(p.tones, (std::vector<Tone>{{440, 0, 65535}}));
}

TEST_F(PlaybackTest, KeyWaitingWhenTheSongEndsDismissesTheInstructions) {
  // The first key is taken after the slot (one per slot); the second is
  // still waiting and dismisses the screen.
  Song({{36, 10}});
  p.Type("a2");
  Play(v);
  EXPECT_EQ(v.LastKey, '2');
  EXPECT_EQ(p.KeysLeft(), 0u);
}

TEST_F(PlaybackTest, DoSoundStartsOrStopsAndRedraws) {
  DoSound(v, 440);
  EXPECT_EQ(p.tones, (std::vector<Tone>{{440, 0, FakePlatform::kSounding}}));
  EXPECT_EQ(p.console.Row(7).substr(24, 10), "  \xDC\xDD  A   ");
  DoSound(v, 0);
  EXPECT_EQ(p.tones.back().end, 60u);  // its shortest 2 ms
  p.Wait(5);
  DoSound(v, 262);
  SoundOff(v);
  EXPECT_EQ(p.tones, (std::vector<Tone>{{440, 0, 5}, {262, 5, 65}}));
}

}  // namespace
}  // namespace varlo
