#include "convert/song/XmlText.h"

#include "platform/Cp437.h"

namespace varlo::convert {

bool FitsXml(char32_t ch) {
  if (ch < 0x20) return ch == '\t';
  // The 32 of U+FDD0 to U+FDEF and the last two of every plane.
  return !(ch >= 0xFDD0 && ch <= 0xFDEF) && (ch & 0xFFFE) != 0xFFFE;
}

std::string XmlText(std::string_view utf8, std::size_t* dropped) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t ch = NextUtf8(utf8, at);
    if (FitsXml(ch)) {
      AppendUtf8(out, ch);
    } else if (dropped) {
      ++*dropped;
    }
  }
  return out;
}

}  // namespace varlo::convert
