// Songs to MIDI files at the speaker's exact timing (--timing exact), read
// back by python3-mido and midicsv.
#include <cmath>

#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

struct Heard {
  double onsetMs, lengthMs;
  int key;
  std::string lyric;  // empty: none at this note
};

std::vector<Heard> Notes(const std::string& mido) {
  std::vector<Heard> notes;
  std::istringstream in(mido);
  std::string lyric;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (second == "lyric") {
      std::getline(words >> std::ws, lyric);
    } else if (first != "end") {
      Heard h{std::stod(first), std::stod(second), 0, lyric};
      words >> h.key;
      notes.push_back(h);
      lyric.clear();
    }
  }
  return notes;
}

TEST_F(ConvertTest, BirthdayAsMidiHasItsKeysOnsetsLengthsAndLyrics) {
  ASSERT_EQ(Convert({"--timing", "exact", "Birthday.vlo", "Birthday.mid"}), 0) << err;
  const std::vector<Heard> notes = Notes(Shell(std::string(kMidoNotes) + " Birthday.mid"));
  // Tempo 30 x Duration units of 33.333 us, then a gap of 100 units (3.333
  // ms) after every slot; the rest "0 400" is 403.3 ms of silence.
  const std::vector<Heard> first = {
      {0.0, 200.0, 53, "Hap "},    {203.3, 200.0, 53, "py "},  {406.7, 400.0, 55, "birth "},
      {810.0, 400.0, 53, "day "},  {1213.3, 400.0, 58, "to "}, {1616.7, 800.0, 57, "you "},
      {2823.3, 200.0, 53, "Hap "},
  };
  ASSERT_EQ(notes.size(), 25u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(notes[i].onsetMs, first[i].onsetMs, 0.5);
    EXPECT_NEAR(notes[i].lengthMs, first[i].lengthMs, 0.5);
    EXPECT_EQ(notes[i].key, first[i].key);
    EXPECT_EQ(notes[i].lyric, first[i].lyric);
  }
  // The end of the track is the end of playback: 393000 units, the empty
  // slot a load adds included.
  const std::string dump = Shell(std::string(kMidoNotes) + " Birthday.mid | tail -1");
  EXPECT_NEAR(std::stod(dump.substr(4)), 13099.869, 0.5) << dump;

  const std::string csv = Shell("midicsv Birthday.mid");
  EXPECT_NE(csv.find("0, 0, Header, 0, 1, 960"), std::string::npos) << csv;
  EXPECT_NE(csv.find("1, 0, Title_t, \"Birthday\""), std::string::npos) << csv;
}

TEST_F(ConvertTest, MidiLyricsAreUtf8WithoutLeadingBlanksAndSilentNotesHaveNone) {
  // Byte 130 is e-acute and 14 the double note in code page 437; index 61
  // sounds (1865 Hz, key 94), 200 is beyond hearing and silent. The keys are
  // written out (A 440 Hz is key 69), not derived from the writer's offset.
  dir.Put("words.vlo",
          "36 100   caf\x82\r\n61 100 top\r\n200 100 gone\r\n0 100 rest\r\n27 100 \x0e\r\n");
  ASSERT_EQ(Convert({"--timing", "exact", "words.vlo", "words.mid"}), 0) << err;
  const std::vector<Heard> notes = Notes(Shell(std::string(kMidoNotes) + " words.mid"));
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].key, 69);
  EXPECT_EQ(notes[0].lyric, "caf\xC3\xA9 ");
  EXPECT_EQ(notes[1].key, 94);
  EXPECT_EQ(notes[1].lyric, "top ");
  EXPECT_EQ(notes[2].key, 60);
  EXPECT_EQ(notes[2].lyric, "\xE2\x99\xAB ");
  // Two slots of silence (the silent note and the rest) before the last note.
  EXPECT_NEAR(notes[2].onsetMs, 4 * (3000 + 100) * 0.033333, 0.5);
}

TEST_F(ConvertTest, RestartMarkerPlaysTheGivenNumberOfTimesThenEnds) {
  dir.Put("loop.vlo", "36 300 a\r\n40 300 b\r\n-1 100\r\n48 300 never\r\n");
  // A slot is 30 x 300 + 100 units: 303.3 ms.
  for (int loops : {1, 3}) {
    SCOPED_TRACE(loops);
    ASSERT_EQ(
        Convert({"--timing", "exact", "--loops", std::to_string(loops), "loop.vlo", "loop.mid"}), 0)
        << err;
    const std::string dump = Shell(std::string(kMidoNotes) + " loop.mid");
    const std::vector<Heard> notes = Notes(dump);
    ASSERT_EQ(notes.size(), 2u * loops) << dump;
    for (const Heard& h : notes) EXPECT_NE(h.key, 81);
    EXPECT_NEAR(notes.back().onsetMs, (2 * loops - 1) * 303.333, 0.5);
    const std::string last = dump.substr(dump.rfind("end ") + 4);
    EXPECT_NEAR(std::stod(last), 2 * loops * 303.333, 0.5);
  }
}

TEST_F(ConvertTest, ToneWithoutHoldSoundsTheShortestTone) {
  // Tempo 0: no hold, so each tone would end as it starts; it sounds 2 ms.
  dir.Put("flash.vlo", "36 400\r\n48 400\r\n");
  ASSERT_EQ(Convert({"--timing", "exact", "--tempo", "0", "flash.vlo", "flash.mid"}), 0) << err;
  const std::vector<Heard> notes = Notes(Shell(std::string(kMidoNotes) + " flash.mid"));
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NEAR(notes[0].lengthMs, 2.0, 0.5);
  EXPECT_NEAR(notes[1].onsetMs, 3.333, 0.5);
}

}  // namespace
}  // namespace varlo::test
