/*
 * Converts song text between code page 437 and UTF-8, one character at a time.
 */
#include "convert/song/Utf8Text.h"

#include <string>
#include <vector>

#include "platform/Cp437.h"

namespace varlo::convert {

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
  if (IsUtf8(text)) {
    for (std::size_t at = 0; at < text.size();) chars.push_back(NextUtf8(text, at));
  } else {
    // Latin-1 bytes equal their code points; without the unsigned step 0xE9 could widen as a
    // negative number.
    for (char b : text) chars.push_back(static_cast<unsigned char>(b));
  }
  std::string out;
  for (char32_t c : chars) {
    if (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0)) continue;
    const auto b = UnicodeToCp437(c);
    // Some printable characters pass the filter above yet have these bytes as their glyphs:
    // U+266A, a note, is 13 in code page 437.
    const bool ends = b && (*b == 10 || *b == 13 || *b == 26);
    out.push_back(b && !ends ? static_cast<char>(*b) : '?');
  }
  return out;
}

}  // namespace varlo::convert
