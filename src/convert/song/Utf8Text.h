// CP437 texts of songs as UTF-8 for other programs, and back.
#pragma once

#include <string>
#include <string_view>

namespace varlo::convert {

std::string Cp437ToUtf8(std::string_view cp437);
// A syllable as words for other programs: UTF-8, a Tab as the blank it
// stands for (the stave shows it as a glyph).
std::string LyricText(std::string_view cp437);
// UTF-8 (or, where the bytes are not UTF-8, Latin-1) as CP437, for a song
// line: characters code page 437 lacks become "?", control characters are
// dropped, and no byte that ends a line or the text (10, 13, 26) can result.
std::string Utf8ToCp437(std::string_view text);

}  // namespace varlo::convert
