// Text for XML and HTML documents: every character such a document may hold,
// and nothing else. The C0 controls but Tab and the noncharacters (U+FFFE,
// U+FFFF and the rest) are left out: a reader refuses the first and may
// refuse the second, and neither is text a title or a lyric needs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varlo::convert {

// Whether a document's text may hold `ch`.
bool FitsXml(char32_t ch);
// `utf8` without the characters that do not fit (and with U+FFFD for what
// is not UTF-8); `dropped`, when given, counts what was left out.
std::string XmlText(std::string_view utf8, std::size_t* dropped = nullptr);

}  // namespace varlo::convert
