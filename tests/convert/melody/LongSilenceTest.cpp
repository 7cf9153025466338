// A silence of any length costs no more than a note: a melody longer than the
// converter's 3 hours is refused before anything is built, and a long one
// within them becomes its rests in one step, at any hold however fine.
#include <ctime>

#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

std::string VarLen(uint32_t v) {
  std::string bytes(1, static_cast<char>(v & 0x7F));
  while (v >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  return bytes;
}

// Format 0 at `division` and one tempo: before each note a silence of the
// next of `gaps` ticks, each note one tick of middle C.
std::string SilentMidi(uint16_t division, uint32_t tempoUs, const std::vector<uint32_t>& gaps) {
  std::string track = std::string("\x00\xFF\x51\x03", 4);
  track += {static_cast<char>(tempoUs >> 16), static_cast<char>(tempoUs >> 8),
            static_cast<char>(tempoUs)};
  for (uint32_t gap : gaps) track += VarLen(gap) + "\x90\x3C\x40" + VarLen(1) + "\x80\x3C\x40";
  track += std::string("\x00\xFF\x2F\x00", 4);
  auto be = [](uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  return "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(division, 2) + "MTrk" +
         be(static_cast<uint32_t>(track.size()), 4) + track;
}

TEST_F(ConvertTest, ASilenceOfAnyLengthCostsNoMoreThanANote) {
  const std::string tooLong = ": the melody plays longer than 3 hours; too long for a song\n";
  // 1 tick = 1 ms at a division of 1000 and a second a quarter.
  constexpr uint32_t kHour = 3'600'000;
  const std::vector<std::string> exact = {"--timing", "exact"};
  const std::vector<std::string> finest = {"--wait-unit-us", "1e-300"};
  const std::vector<std::string> finestExact = {"--wait-unit-us", "1e-300", "--timing", "exact"};
  const std::string within = SilentMidi(1000, 1'000'000, {0, 3 * kHour - 60'000});
  const struct {
    const char* what;
    std::string midi;
    std::vector<std::string> options;
    int status;
    std::string says;  // the whole of stderr for a refusal, else a line of it
  } cases[] = {
      // The slowest tempo at one tick a quarter: each gap is 142 years.
      {"16 gaps of 2^28 ticks",
       SilentMidi(1, 0xFFFFFF, std::vector<uint32_t>(16, 0x0FFFFFFF)),
       {},
       1,
       tooLong},
      {"16 gaps of 2^28 ticks, as it sounds",
       SilentMidi(1, 0xFFFFFF, std::vector<uint32_t>(16, 0x0FFFFFFF)), exact, 1, tooLong},
      {"a second past the bound", SilentMidi(1000, 1'000'000, {3 * kHour}), {}, 1, tooLong},
      {"a minute within it", within, {}, 0, ""},
      {"a minute within it, as it sounds", within, exact, 0, ""},
      // Some 1e304 rests of the longest Duration as it sounds.
      {"a minute within it at the finest holds", within, finest, 0, ""},
      {"a minute within it at the finest holds, as it sounds", within, finestExact, 0,
       ": the song cut to 499 lines (1.09e+304 more left out)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Put("long.mid", c.midi);
    std::filesystem::remove(dir / "long.vlo");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"long.mid", "long.vlo"});
    const std::clock_t start = std::clock();
    EXPECT_EQ(Convert(args), c.status);
    // A rest at a time took seconds for one such gap.
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 0.5);
    const std::string said = "varlo-convert: " + dir.path() + "/long.mid" + c.says;
    if (c.status != 0) {
      EXPECT_EQ(err, said);
    } else if (!c.says.empty()) {
      EXPECT_NE(err.find(said), std::string::npos) << err;
    }
    EXPECT_EQ(dir.Has("long.vlo"), c.status == 0);
  }
  // As it sounds, at the defaults (a unit of 33.333 us, a hold of 30 units, a
  // gap of 100) the silence is 327 rests of 32767 holds and their gaps, 32770.006 ms
  // each, then the remainder: the second note starts on time.
  ASSERT_EQ(Convert({"--timing", "exact", "long.mid", "long.vlo"}), 0) << err;
  std::string want = "27 1 \r\n";
  for (int i = 0; i < 327; ++i) want += "0 32767 \r\n";
  EXPECT_EQ(Read("long.vlo"), want + "0 24202 \r\n27 1 \r\n");
}

}  // namespace
}  // namespace varlo::test
