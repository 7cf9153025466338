// Song to MIDI to song gives back the notes and durations of the demo songs,
// and of willcirc up to its restart marker.
#include "ConvertFixture.h"

namespace varlo::test {
namespace {

std::vector<std::pair<int, int>> Slots(const std::string& text) {
  std::vector<std::pair<int, int>> slots;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, '\r');) {
    std::istringstream words(line);
    int note, duration;
    if (words >> note >> duration) slots.emplace_back(note, duration);
    in.ignore(1);  // the LF
  }
  return slots;
}

TEST_F(ConvertTest, DemoSongsComeBackThroughMidi) {
  for (int gap : {100, 0}) {
    for (const char* song : {"Oratel", "Sanctiva", "Birthday", "Spangled", "willcirc"}) {
      SCOPED_TRACE(std::string(song) + " with InterNote " + std::to_string(gap));
      const std::string name = song;
      dir.Put("tempo.cfg", "30 (t)\r\n" + std::to_string(gap) + " (g)\r\n400 (q)\r\n");
      ASSERT_EQ(Convert({name + ".vlo", name + ".mid"}), 0) << err;
      ASSERT_EQ(Convert({name + ".mid", "back.vlo"}), 0) << err;
      EXPECT_EQ(err, "");
      std::vector<std::pair<int, int>> want = Slots(Read(name + ".vlo"));
      for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i].first == -1) want.resize(i);
      EXPECT_EQ(Slots(Read("back.vlo")), want);
    }
  }
}

}  // namespace
}  // namespace varlo::test
