#include <gtest/gtest.h>

#include <string>

#include "platform/real/KeyQueue.h"

namespace varlo {
namespace {

using std::string_literals::operator""s;

// The queue keeps its oldest keys whole: a key without a character that
// would straddle the bound goes with the rest.
TEST(KeyQueue, KeepsTheOldestWholeKeys) {
  const struct {
    const char* what;
    std::string keys;
    std::size_t from;
    std::string kept;
  } cases[] = {
      {"within the bound", "abcd", 2, "abcd"},
      {"the newest go", "abcdefg", 2, "abcde"},
      {"an arrow on the bound goes whole", "abcd\0H"s, 2, "abcd"},
      {"an arrow within the bound stays", "abc\0Hx"s, 2, "abc\0H"s},
      {"the keys before `from` stay even past the bound", "abcdefg", 6, "abcdef"},
  };
  for (const auto& c : cases) {
    std::string keys = c.keys;
    KeepOldestKeys(keys, c.from, 5);
    EXPECT_EQ(keys, c.kept) << c.what;
  }
}

}  // namespace
}  // namespace varlo
