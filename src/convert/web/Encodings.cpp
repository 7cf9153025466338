/*
 * Turns texts and bytes into forms that can stand inside an HTML page: JSON strings, deflated
 * data, base64 and escaped text. AppendJson adds to the caller's string, while the others return a
 * new one. PageData passes its files through Deflated and then Base64, since compressed bytes are
 * not text.
 */
#include "convert/web/Encodings.h"

#include <zlib.h>

#include <cstdint>

#include "convert/song/XmlText.h"

namespace varlo::convert {

namespace {

void AppendJsonChar(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (c == '"' || c == '\\') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c < 0x20 || c == '<') {
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

void AppendJson(std::string& out, std::string_view utf8) {
  out += '"';
  for (const char ch : utf8) AppendJsonChar(out, static_cast<unsigned char>(ch));
  out += '"';
}

// zlib's own format, the one a browser's DecompressionStream("deflate")
// reads; the smallest it makes.
std::string Deflated(std::string_view bytes) {
  // The bound is the most the result can need; compress2 then sets size to the length written, and
  // the string is cut to it.
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes make four digits of 6 bits: "M" alone gives n = 0x4D0000, digits 19 and 16, so
    // "TQ==".
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

std::string HtmlText(std::string_view utf8) {
  std::string out;
  for (const char ch : XmlText(utf8)) {
    if (ch == '&') {
      out += "&amp;";
    } else if (ch == '<') {
      out += "&lt;";
    } else if (ch == '>') {
      out += "&gt;";
    } else if (ch == '"') {
      out += "&quot;";
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace varlo::convert
