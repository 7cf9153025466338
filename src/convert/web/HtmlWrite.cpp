/*
 * Builds the page by filling the named places of a fixed skeleton with texts, styles, script and
 * song data. WriteHtml prepares every value first, then copies the skeleton from left to right and
 * puts each value in where its name stands. The small functions before it make single values: a
 * hash in base64, a file stem and a playing time.
 */
#include "convert/web/HtmlWrite.h"

#include <string_view>
#include <utility>

#include "convert/song/Utf8Text.h"
#include "convert/web/Encodings.h"
#include "convert/web/PageData.h"
#include "convert/web/PageParts.h"

namespace varlo::convert {

namespace {

// The SHA-256 a policy names is base64; the build gives it in hex.
std::string Base64OfHex(std::string_view hex) {
  // Setting bit 0x20 makes a capital small, so "4D" and "4d" both give the byte 0x4D.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
  return Base64(bytes);
}

// The files offered are named after the song: its name without ".vlo".
std::string StemOf(const std::string& name) {
  std::string stem = name;
  // A name that is only ".vlo" stays whole, as nothing would be left of it.
  if (stem.size() > 4) {
    std::string ext = stem.substr(stem.size() - 4);
    for (char& c : ext) c = static_cast<char>(c | 0x20);
    if (ext == ".vlo") stem.resize(stem.size() - 4);
  }
  // A song from standard input is named "-", which would make a poor file name.
  return stem.empty() || stem == "-" ? "song" : stem;
}

// How long one pass plays, as a clock shows it (m:ss, or h:mm:ss).
std::string Duration(int64_t ns) {
  // Rounded to the nearest second, so 59.6 s shows as 1:00; a song of 0.3 s shows 0:01 rather than
  // nothing.
  int64_t s = (ns + 500'000'000) / 1'000'000'000;
  if (s == 0 && ns > 0) s = 1;
  auto two = [](int64_t n) {
    std::string t = std::to_string(n);
    if (n < 10) t.insert(t.begin(), '0');
    return t;
  };
  if (s >= 3600) return std::to_string(s / 3600) + ':' + two(s / 60 % 60) + ':' + two(s % 60);
  return std::to_string(s / 60) + ':' + two(s % 60);
}

}  // namespace

std::string WriteHtml(Varlo& v, const Timeline& ns, const PageExtras& extras) {
  const std::string songName = Cp437ToUtf8(v.SongName);
  const std::string name = !extras.title.empty() ? extras.title : songName;
  // Taken from the song's name even when a title is given: the title changes what the page says,
  // not what its files are called.
  const std::string stem = StemOf(songName);
  const std::string length = ns.endedAtMarker
                                 ? "Plays " + Duration(ns.end) + ", then again until stopped."
                                 : "Plays for " + Duration(ns.end) + ".";
  // Texts are escaped here, but style, script and JSON go in as they are: HTML does not decode
  // references inside style and script elements.
  const std::pair<std::string_view, std::string> fills[] = {
      {"SCRIPT_HASH", Base64OfHex(web::kScriptSha256)},
      {"STYLE_HASH", Base64OfHex(web::kStyleSha256)},
      {"TITLE", HtmlText(name.empty() ? "Varlo" : "Varlo: " + name)},
      {"NAME", HtmlText(name.empty() ? "A song" : name)},
      {"LENGTH", length},
      {"VERSION", HtmlText(extras.version)},
      {"FILE", HtmlText(stem)},
      {"STYLE", std::string(web::Style())},
      {"SONG", PageData(v, ns, stem, extras.midi)},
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
    // An "@" that opens no known name is copied alone, so the next "@" can still open one: in
    // "a@b@NAME@" the first stays and NAME is filled.
    if (!filled) {
      out.append(page.substr(at, open + 1 - at));
      at = open + 1;
    }
  }
  out.append(page.substr(at));
  return out;
}

}  // namespace varlo::convert
