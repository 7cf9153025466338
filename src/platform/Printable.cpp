#include "platform/Printable.h"

#include "platform/Cp437.h"

namespace varlo {

std::string Printable(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    const std::optional<char32_t> ch = ReadUtf8(text, at);
    // A byte that is no UTF-8 is C1 from 0x80 to 0x9F in an 8-bit locale.
    const char32_t c = ch ? *ch : static_cast<unsigned char>(text[from]);
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      out += '?';
    } else {
      out.append(text.substr(from, at - from));
    }
  }
  return out;
}

std::string PrintableLines(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    out += Printable(text.substr(at, end - at));
    if (end < text.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

}  // namespace varlo
