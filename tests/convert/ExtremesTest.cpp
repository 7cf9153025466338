// The converter at the edges of its options: every time is counted without
// overflow (the sanitizer build checks it), and a song too long for an audio
// file is refused, whatever makes it long.
#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

TEST_F(ConvertTest, OptionExtremesNeverOverflowAndLongAudioIsRefused) {
  // Long notes, a long gap, and a restart marker that --loops repeats.
  dir.Put("long.vlo", "36 32767 a\r\n-1 65535 \r\n40 -1 b\r\n");
  const std::string tooLong = "varlo-convert: " + dir.path() +
                              "/long.vlo: the song plays longer than 3 hours; too long for an "
                              "audio file\n";
  const struct {
    std::vector<std::string> options;
    const char* output;
    int status;
  } cases[] = {
      {{"--wait-unit-us", "1e9", "--tempo", "32767"}, "x.wav", 1},
      {{"--wait-unit-us", "1e9", "--tempo", "32767", "--gap", "-1", "--loops", "100"}, "x.wav", 1},
      {{"--wait-unit-us", "1e9", "--tempo", "-32768", "--gap", "32767"}, "x.wav", 1},
      {{"--wait-unit-us", "1", "--tempo", "32767", "--loops", "100"}, "x.wav", 1},
      // At the exact timing a wait of hours is too long for a MIDI delta; on
      // the grid the tempo is clamped and the values still fit.
      {{"--timing", "exact", "--wait-unit-us", "1e9", "--tempo", "32767", "--loops", "100"},
       "x.mid",
       1},
      {{"--wait-unit-us", "1e9", "--tempo", "32767", "--loops", "100"}, "x.mid", 0},
      {{"--wait-unit-us", "1e-300", "--tempo", "32767", "--loops", "100"}, "x.wav", 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back("long.vlo");
    args.push_back(c.output);
    SCOPED_TRACE(::testing::PrintToString(args));
    std::filesystem::remove(dir / c.output);
    EXPECT_EQ(Convert(args), c.status) << err;
    if (c.status == 0) {
      EXPECT_TRUE(dir.Has(c.output));
    } else {
      if (std::string(c.output) == "x.wav") {
        EXPECT_EQ(err, tooLong);
      }
      EXPECT_FALSE(dir.Has(c.output));
    }
  }
}

}  // namespace
}  // namespace varlo::test
