// The quarter note found in a song's durations when QuarterNote does not fit
// them: kept where it writes every value, else the one the song was made on.
#include <gtest/gtest.h>

#include <vector>

#include "convert/score/Beat.h"

namespace varlo::convert {
namespace {

TEST(SongBeat, KeepsAFittingQuarterElseFindsTheSongsOwn) {
  struct Case {
    const char* what;
    std::vector<int64_t> durations;
    int preferred;
    int quarter, rounded;
    bool found;
  } cases[] = {
      {"every value a 64th of 400", {200, 400, 800, 50, 25, 0}, 400, 400, 0, false},
      // Birthday after "#": each Duration divided by 1.0594631 and rounded.
      {"quickened: 400 became 378", {189, 378, 94, 566, 755, 944, 1133, 378}, 400, 378, 0, true},
      {"imported: eighths of 208", {208, 208, 416, 624, 832, 208}, 400, 416, 0, true},
      {"a beat far from 400", {140, 140, 280, 560, 70}, 400, 560, 0, true},
      // A Duration of 1 fits every grid, but makes no beat of the tune.
      {"a stray short value", {377, 377, 754, 1}, 400, 377, 0, true},
      {"a triplet in a tune of 400", {400, 400, 133, 133, 134, 800, 400}, 400, 400, 3, false},
      {"one Duration off, and 0.2 % of a long one", {401, 2404, 3194}, 400, 400, 0, false},
      // Nine 64th notes of 400 within a Duration, but the eighths of 448.
      {"imported: eighths of 448", {224, 224, 224, 448, 56, 392, 224}, 400, 448, 0, true},
      {"nothing but silence", {0, 0}, 400, 400, 0, false},
  };
  for (const Case& c : cases) {
    const Beat b = SongBeat(c.durations, c.preferred);
    EXPECT_EQ(b.quarter, c.quarter) << c.what;
    EXPECT_EQ(b.rounded, c.rounded) << c.what;
    EXPECT_EQ(b.found, c.found) << c.what;
  }
}

}  // namespace
}  // namespace varlo::convert
