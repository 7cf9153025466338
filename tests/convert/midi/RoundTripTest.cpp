// Song to MIDI to song gives back the notes and durations of the demo songs,
// and of willcirc up to its restart marker, in either timing; a grid file
// gives back the syllables too.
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

TEST_F(ConvertTest, DemoSongsComeBackThroughMidi) {
  for (const char* timing : {"grid", "exact"}) {
    for (int gap : {100, 0}) {
      for (const char* song : {"Oratel", "Sanctiva", "Birthday", "Spangled", "willcirc"}) {
        SCOPED_TRACE(std::string(song) + " with InterNote " + std::to_string(gap) + ", " + timing);
        const std::string name = song;
        const bool grid = timing == std::string("grid");
        dir.Put("tempo.cfg", "30 (t)\r\n" + std::to_string(gap) + " (g)\r\n400 (q)\r\n");
        ASSERT_EQ(Convert({"--timing", timing, name + ".vlo", name + ".mid"}), 0) << err;
        ASSERT_EQ(Convert({name + ".mid", "back.vlo"}), 0) << err;
        EXPECT_EQ(err, "");
        std::vector<Line> want = Slots(Read(name + ".vlo"), grid);
        for (std::size_t i = 0; i < want.size(); ++i)
          if (want[i].note == -1) want.resize(i);
        EXPECT_EQ(Slots(Read("back.vlo"), grid), want);
      }
    }
  }
}

}  // namespace
}  // namespace varlo::test
