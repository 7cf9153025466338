// Typed bytes in a locale's character set reach the key decoder as UTF-8.
#include <gtest/gtest.h>

#include "platform/real/LocaleInput.h"

namespace varlo {
namespace {

TEST(LocaleInput, TypedBytesAreTakenInTheLocalesSet) {
  const struct {
    const char* set;
    std::vector<std::string> reads;
    std::string utf8;
  } cases[] = {
      // Keys and escape sequences pass; é, £, ° and ¾ are one byte each.
      {"ISO-8859-1",
       {"caf\xE9\x1b[A", "x\xE9\xA3\xB0\xBEy"},
       "caf\xC3\xA9\x1b[Ax\xC3\xA9\xC2\xA3\xC2\xB0\xC2\xBEy"},
      // The 8-bit CSI stays a C1 control, which the decoder knows.
      {"ISO-8859-1",
       {"\x9b"
        "A"},
       "\xC2\x9B"
       "A"},
      {"ISO-8859-15", {"\xA4"}, "\xE2\x82\xAC"},
      // A character cut between two reads waits for its rest; a byte that
      // is none is dropped.
      {"EUC-JP", {"a\xA4", "\xA2z"}, "a\xE3\x81\x82z"},
      {"EUC-JP", {"\xFF\xA4\xA2"}, "\xE3\x81\x82"},
      {"UTF-8", {"caf\xC3", "\xA9"}, "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    LocaleInput input;
    input.Start(c.set);
    std::string got;
    for (const std::string& read : c.reads) got += input.ToUtf8(read);
    EXPECT_EQ(got, c.utf8) << c.set << " " << c.reads[0];
  }
}

}  // namespace
}  // namespace varlo
