// What a message shows of a name from outside: control characters of every
// kind as "?", everything else as it was.
#include <gtest/gtest.h>

#include "platform/Printable.h"

namespace varlo {
namespace {

TEST(Printable, ControlCharactersShowAsQuestionMarks) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"tune.vlo", "tune.vlo"},
      {"\x1b]0;pwn\x07.vlo", "?]0;pwn?.vlo"},  // a window title
      {"a\tb\nc\rd", "a?b?c?d"},
      {std::string("nul\0", 4), "nul?"},
      {"del\x7f", "del?"},
      {"csi\xc2\x9b"
       "2J",
       "csi?2J"},  // C1 as UTF-8
      {"csi\x9b"
       "2J",
       "csi?2J"},  // C1 as a byte of an 8-bit locale
      {"caf\xc3\xa9 \xe2\x82\xac \xe6\x9b\xb2", "caf\xc3\xa9 \xe2\x82\xac \xe6\x9b\xb2"},
      {"latin-1 caf\xe9", "latin-1 caf\xe9"},  // not UTF-8, and no control
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.text;
  EXPECT_EQ(PrintableLines("one\x1b\ntwo\n\n"), "one?\ntwo\n\n");
}

}  // namespace
}  // namespace varlo
