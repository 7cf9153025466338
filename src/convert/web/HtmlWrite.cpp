#include "convert/web/HtmlWrite.h"

#include <map>
#include <string_view>
#include <utility>

#include "convert/song/Utf8Text.h"
#include "convert/song/XmlText.h"
#include "convert/web/PageParts.h"
#include "display/Stave.h"
#include "platform/sound/ShortestTone.h"

namespace varlo::convert {

namespace {

// A JSON string; "<" is written as \u003c so that no "</script>" or "<!--"
// can end the data block the page keeps it in.
void AppendJson(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == '<') {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

// Text for an element's content: only the three characters that could start
// markup or a reference are written as references.
std::string HtmlText(std::string_view utf8) {
  std::string out;
  for (const char ch : XmlText(utf8)) {
    if (ch == '&') {
      out += "&amp;";
    } else if (ch == '<') {
      out += "&lt;";
    } else if (ch == '>') {
      out += "&gt;";
    } else {
      out += ch;
    }
  }
  return out;
}

// The SHA-256 a policy names is base64; the build gives it in hex.
std::string Base64OfHex(std::string_view hex) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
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

// The song's data: the stave screen, the distinct markers (row and text),
// each note shown (time, marker, syllable), the tone changes as the speaker
// sounds them, the end of the pass and whether it loops.
std::string SongJson(Varlo& v, const Timeline& ns) {
  DrawStave(v);
  std::string out = "{\"stave\":[";
  for (int row = 1; row <= Console::kRows; ++row) {
    if (row > 1) out += ',';
    AppendJson(out, Cp437ToUtf8(v.console().Row(row)));
  }
  std::map<std::pair<int, std::string>, int> marks;
  std::string markJson, shownJson;
  for (const Shown& s : ns.shown) {
    auto [at, fresh] = marks.try_emplace({s.row, s.marker}, static_cast<int>(marks.size()));
    if (fresh) {
      if (!markJson.empty()) markJson += ',';
      markJson += '[' + std::to_string(s.row) + ',';
      AppendJson(markJson, Cp437ToUtf8(s.marker));
      markJson += ']';
    }
    if (!shownJson.empty()) shownJson += ',';
    shownJson += '[' + std::to_string(s.time) + ',' + std::to_string(at->second) + ',';
    AppendJson(shownJson, LyricText(s.syllable));
    shownJson += ']';
  }
  out += "],\"marks\":[" + markJson + "],\"shown\":[" + shownJson + "],\"tones\":[";
  const Timeline heard = KeepShortestTone(ns, kShortestToneNs);
  bool first = true;
  for (const ToneChange& c : heard.changes) {
    if (!first) out += ',';
    first = false;
    out += '[' + std::to_string(c.time) + ',' + std::to_string(c.hz) + ']';
  }
  out += "],\"end\":" + std::to_string(ns.end);
  out += ",\"loop\":" + std::string(ns.endedAtMarker ? "true" : "false") + '}';
  return out;
}

}  // namespace

std::string WriteHtml(Varlo& v, const Timeline& ns) {
  const std::string name = Cp437ToUtf8(v.SongName);
  const std::pair<std::string_view, std::string> fills[] = {
      {"SCRIPT_HASH", Base64OfHex(web::kScriptSha256)},
      {"STYLE_HASH", Base64OfHex(web::kStyleSha256)},
      {"TITLE", HtmlText(name.empty() ? "Varlo" : "Varlo: " + name)},
      {"STYLE", std::string(web::Style())},
      {"SONG", SongJson(v, ns)},
      {"SCRIPT", std::string(web::Script())},
  };
  // Each @NAME@ of the skeleton once, in one pass: what is filled in is
  // never searched again.
  const std::string_view page = web::Skeleton();
  std::string out;
  std::size_t at = 0;
  while (at < page.size()) {
    const std::size_t open = page.find('@', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = page.find('@', open + 1);
    bool filled = false;
    if (close != std::string_view::npos) {
      for (const auto& [key, value] : fills) {
        if (page.substr(open + 1, close - open - 1) == key) {
          out.append(page.substr(at, open - at));
          out += value;
          at = close + 1;
          filled = true;
          break;
        }
      }
    }
    if (!filled) {
      out.append(page.substr(at, open + 1 - at));
      at = open + 1;
    }
  }
  out.append(page.substr(at));
  return out;
}

}  // namespace varlo::convert
