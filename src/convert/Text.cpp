/*
 * Converts text between UTF-8 and code page 437, and words counts for messages. One strict decoder
 * serves both the validity test, which drops its code points, and Utf8ToCp437, which takes each
 * byte as a character of its own when decoding fails.
 */
#include "convert/Text.h"

#include <string>
#include <vector>

#include "platform/Cp437.h"

namespace varlo::convert {

namespace {

// The code points of valid UTF-8, or nothing.
bool DecodeUtf8(std::string_view s, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // The last byte of the sequence must lie within the text: a lone C3 at the end is refused.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return false;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(s[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      c = (c << 6) | (n & 0x3F);
    }
    // The least value for each length refuses overlong forms: C0 80 decodes to 0, below 0x80.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  std::vector<char32_t> chars;
  return DecodeUtf8(text, chars);
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (char b : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(b)));
  return out;
}

std::string LyricText(std::string_view cp437) {
  std::string out;
  for (char b : cp437) AppendUtf8(out, b == '\t' ? U' ' : Cp437ToUnicode(static_cast<uint8_t>(b)));
  return out;
}

std::string Utf8ToCp437(std::string_view text) {
  std::vector<char32_t> chars;
  if (!DecodeUtf8(text, chars)) {
    // Drops the characters decoded before the failure.
    chars.clear();
    for (char b : text) chars.push_back(static_cast<unsigned char>(b));
  }
  std::string out;
  for (char32_t c : chars) {
    if (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0)) continue;
    const auto b = UnicodeToCp437(c);
    // These bytes would act as line ends or an end-of-file mark, so their characters become '?'.
    const bool ends = b && (*b == 10 || *b == 13 || *b == 26);
    out.push_back(b && !ends ? static_cast<char>(*b) : '?');
  }
  return out;
}

std::string Counted(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace varlo::convert
