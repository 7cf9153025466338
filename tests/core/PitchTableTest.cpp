/*
 * Checks the frequencies BuildPitchTable stores in PitchHz, and what Hz answers for indices inside
 * and outside that table.
 */
#include <gtest/gtest.h>

#include "core/PitchTable.h"
#include "platform/fake/FakePlatform.h"

namespace varlo {
namespace {

TEST(PitchTable, TellingRows) {
  FakePlatform p;
  Varlo v(p);
  BuildPitchTable(v);
  const std::pair<int, int> rows[] = {{1, 58},   {9, 92},    {12, 110}, {24, 220}, {26, 247},
                                      {27, 262}, {36, 440},  {39, 523}, {40, 554}, {46, 784},
                                      {48, 880}, {51, 1047}, {60, 1760}};
  for (auto [index, hz] : rows) EXPECT_EQ(v.PitchHz[index], hz) << index;
  // A strict rise also catches a bad entry between the rows listed above.
  for (int i = 2; i <= 60; ++i) EXPECT_GT(v.PitchHz[i], v.PitchHz[i - 1]);
}

TEST(PitchTable, RebuildingGivesTheSameTable) {
  FakePlatform p;
  Varlo v(p);
  BuildPitchTable(v);
  auto first = v.PitchHz;
  BuildPitchTable(v);
  EXPECT_EQ(v.PitchHz, first);
}

TEST(PitchTable, IndicesOutsideTheTableAreEqualTemperedOrSilent) {
  FakePlatform p;
  Varlo v(p);
  BuildPitchTable(v);
  // Index 36 is 440 Hz and twelve steps double it. Index 102 gives 440 x 2^(66/12), or 19912,
  // while 103 would be about 21096 and is silent; -17 rounds to 21, and -18, about 19.4, is
  // silent.
  const std::pair<int, int> cases[] = {
      {0, 55},   {-1, 52}, {61, 1865},   {62, 1976}, {63, 2093},  {-12, 28},
      {-17, 21}, {-18, 0}, {102, 19912}, {103, 0},   {-32768, 0}, {32767, 0},
  };
  for (auto [index, hz] : cases) EXPECT_EQ(Hz(v, index), hz) << index;
  EXPECT_EQ(Hz(v, 36), 440);
}

}  // namespace
}  // namespace varlo
