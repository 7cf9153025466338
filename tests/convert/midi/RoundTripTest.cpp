// Song to MIDI to song gives back every line of the demo songs and of songs
// made by hand, in either timing: notes, durations, rests (two in a row stay
// two), syllables (the blanks around them aside), the restart marker and
// the lines after it, which are never played.
#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

struct Line {
  int note, duration;
  std::string syllable;  // as loaded, without the blanks around it
  bool operator==(const Line&) const = default;
  friend std::ostream& operator<<(std::ostream& o, const Line& l) {
    return o << l.note << " " << l.duration << " \"" << l.syllable << "\"";
  }
};

std::vector<Line> Slots(const std::string& text, bool withSyllables) {
  std::vector<Line> slots;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, '\r');) {
    std::istringstream words(line);
    Line l;
    if (!(words >> l.note >> l.duration)) continue;
    if (withSyllables) {
      std::getline(words, l.syllable);
      l.syllable.resize(std::min<std::size_t>(l.syllable.size(), 12));
      l.syllable.erase(0, l.syllable.find_first_not_of(' '));
      l.syllable.erase(l.syllable.find_last_not_of(' ') + 1);
    }
    slots.push_back(l);
    in.ignore(1);  // the LF
  }
  return slots;
}

// A song as its file holds it: a syllable is 12 characters at most.
std::vector<Line> Loaded(const std::string& text) {
  std::vector<Line> slots = Slots(text, true);
  for (Line& l : slots) {
    l.syllable.resize(std::min<std::size_t>(l.syllable.size(), 12));
    l.syllable.erase(l.syllable.find_last_not_of(' ') + 1);
  }
  return slots;
}

TEST_F(ConvertTest, SongsComeBackThroughMidiLineForLine) {
  struct Song {
    std::string name, text;
    bool exact = true;  // also through a file at the exact timing
  };
  std::vector<Song> songs;
  for (const char* song : {"Oratel", "Sanctiva", "Birthday", "Spangled", "willcirc"})
    songs.push_back({song, Read(std::string(song) + ".vlo")});
  const Song made[] = {
      // "@" sounds a marker in slot 1 as pitch -1, which a file at the
      // exact timing holds as a key an import moves into the 60 pitches.
      {"markerFirst", "-1 100\r\n36 400 never\r\n0 200\r\n", false},
      {"markerMiddle", "36 400 a\r\n-1 50\r\n40 400 b\r\n0 0\r\n41 200 c-\r\n"},
      {"markerLast", "36 400 a\r\n38 200 b\r\n-1 100\r\n"},
      {"twoRests", "36 400 a\r\n0 400\r\n0 3200\r\n38 400 b\r\n"},
      {"restsFirstAndLast", "0 200\r\n0 200\r\n36 400 a\r\n0 800\r\n0 100\r\n"},
      // Without a gap a note of Duration 0 takes no time at the exact timing.
      {"zeroNote", "36 400 a\r\n40 0\r\n38 400 b\r\n", false},
      {"zeroRest", "36 400 a\r\n0 0\r\n38 400 b\r\n"},
      {"blanks", "36 400    lead\r\n38 400 trail   \r\n40 400  in mid \r\n"},
      {"words", "36 200 Hap-\r\n36 200 py\r\n38 400 birth-\r\n36 400 day\r\n"},
      {"longRest", "36 400 a\r\n0 32767\r\n0 32767\r\n36 400 b\r\n-1 0\r\n"},
  };
  songs.insert(songs.end(), std::begin(made), std::end(made));
  for (const char* timing : {"grid", "exact"}) {
    for (int gap : {100, 0}) {
      dir.Put("tempo.cfg", "30 (t)\r\n" + std::to_string(gap) + " (g)\r\n400 (q)\r\n");
      for (const Song& song : songs) {
        if (!song.exact && timing == std::string("exact")) continue;
        SCOPED_TRACE(song.name + " with InterNote " + std::to_string(gap) + ", " + timing);
        dir.Put(song.name + ".vlo", song.text);
        ASSERT_EQ(Convert({"--timing", timing, "--quarter", "400", song.name + ".vlo",
                           song.name + ".mid"}),
                  0)
            << err;
        ASSERT_EQ(Convert({song.name + ".mid", "back.vlo"}), 0) << err;
        EXPECT_EQ(err, "");
        EXPECT_EQ(Loaded(Read("back.vlo")), Loaded(song.text));
      }
    }
  }
}

}  // namespace
}  // namespace varlo::test
