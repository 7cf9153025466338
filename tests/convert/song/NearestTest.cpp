// Rounding to the nearest, as the grid's ticks and the score's divisions use
// it: exact quotients stay, halves go away from zero, the rest to the nearer.
#include <gtest/gtest.h>

#include "convert/song/Nearest.h"

namespace varlo::convert {
namespace {

TEST(Nearest, ExactHalvesAndTheRest) {
  struct Case {
    int64_t numerator, denominator, nearest;
  } cases[] = {
      // Exact quotients.
      {0, 7, 0},
      {1200, 400, 3},
      {-1200, 400, -3},
      {1, 1, 1},
      // Halves, away from zero.
      {200, 400, 1},
      {600, 400, 2},
      {-200, 400, -1},
      {-600, 400, -2},
      {1, 2, 1},
      {-1, 2, -1},
      // Either side of a half.
      {199, 400, 0},
      {201, 400, 1},
      {-199, 400, 0},
      {-201, 400, -1},
      {599, 400, 1},
      {601, 400, 2},
      // An odd denominator, and the ticks of the longest song.
      {5, 3, 2},
      {4, 3, 1},
      {960LL * 65535 * 499, 400, 960LL * 65535 * 499 / 400},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Nearest(c.numerator, c.denominator), c.nearest)
        << c.numerator << " / " << c.denominator;
}

}  // namespace
}  // namespace varlo::convert
