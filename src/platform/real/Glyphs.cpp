#include "platform/real/Glyphs.h"

#include <term.h>

#include <climits>
#include <cstdlib>

#include "platform/Cp437.h"

namespace varlo {

namespace {

// A glyph a character set may lack: its line-drawing character (the VT100
// alternate set as terminfo's acsc names it; 0 for none) and its ASCII
// stand-in.
struct StandIn {
  char32_t ch;
  char acs;
  char ascii;
};

// clang-format off
constexpr StandIn kStandIns[] = {
    // Lines: the double and mixed ones as the single line of their shape.
    {U'\u2500', 'q', '-'}, {U'\u2550', 'q', '='},
    {U'\u2502', 'x', '|'}, {U'\u2551', 'x', '|'},
    {U'\u250C', 'l', '+'}, {U'\u2554', 'l', '+'}, {U'\u2552', 'l', '+'}, {U'\u2553', 'l', '+'},
    {U'\u2510', 'k', '+'}, {U'\u2557', 'k', '+'}, {U'\u2555', 'k', '+'}, {U'\u2556', 'k', '+'},
    {U'\u2514', 'm', '+'}, {U'\u255A', 'm', '+'}, {U'\u2558', 'm', '+'}, {U'\u2559', 'm', '+'},
    {U'\u2518', 'j', '+'}, {U'\u255D', 'j', '+'}, {U'\u255B', 'j', '+'}, {U'\u255C', 'j', '+'},
    {U'\u251C', 't', '+'}, {U'\u2560', 't', '+'}, {U'\u255E', 't', '+'}, {U'\u255F', 't', '+'},
    {U'\u2524', 'u', '+'}, {U'\u2563', 'u', '+'}, {U'\u2561', 'u', '+'}, {U'\u2562', 'u', '+'},
    {U'\u252C', 'w', '+'}, {U'\u2566', 'w', '+'}, {U'\u2564', 'w', '+'}, {U'\u2565', 'w', '+'},
    {U'\u2534', 'v', '+'}, {U'\u2569', 'v', '+'}, {U'\u2567', 'v', '+'}, {U'\u2568', 'v', '+'},
    {U'\u253C', 'n', '+'}, {U'\u256C', 'n', '+'}, {U'\u256A', 'n', '+'}, {U'\u256B', 'n', '+'},
    // Blocks and shades: the stave's notes are drawn in them.
    {U'\u2588', '0', '#'}, {U'\u2584', '0', '#'}, {U'\u2580', '0', '#'}, {U'\u258C', '0', '#'},
    {U'\u2590', '0', '#'}, {U'\u25A0', '0', '#'},
    {U'\u2591', 'a', ':'}, {U'\u2592', 'a', '#'}, {U'\u2593', 'a', '#'},
    // Arrows and signs the line-drawing set has.
    {U'\u2191', '-', '^'}, {U'\u2193', '.', 'v'}, {U'\u2192', '+', '>'}, {U'\u2190', ',', '<'},
    {U'\u25B2', '-', '^'}, {U'\u25BC', '.', 'v'}, {U'\u25BA', '+', '>'}, {U'\u25C4', ',', '<'},
    {U'\u2666', '`', '*'}, {U'\u2022', '~', 'o'}, {U'\u2219', '~', '.'},
    {U'\u2264', 'y', '<'}, {U'\u2265', 'z', '>'}, {U'\u03C0', '{', 'p'},
    {U'\u00B0', 'f', 'o'}, {U'\u00B1', 'g', '+'}, {U'\u00A3', '}', 'L'}, {U'\u00B7', '~', '.'},
    // The rest by letters and signs of ASCII.
    {U'\u263A', 0, 'o'}, {U'\u263B', 0, 'O'}, {U'\u2665', 0, '*'}, {U'\u2663', 0, '*'},
    {U'\u2660', 0, '*'}, {U'\u25D8', 0, '#'}, {U'\u25CB', 0, 'o'}, {U'\u25D9', 0, '#'},
    {U'\u2642', 0, 'm'}, {U'\u2640', 0, 'f'}, {U'\u266A', 0, 'd'}, {U'\u266B', 0, 'd'},
    {U'\u263C', 0, '*'}, {U'\u2195', 0, '|'}, {U'\u203C', 0, '!'}, {U'\u25AC', 0, '='},
    {U'\u21A8', 0, '|'}, {U'\u221F', 0, 'L'}, {U'\u2194', 0, '-'}, {U'\u2302', 0, '^'},
    {U'\u20A7', 0, 'P'}, {U'\u0192', 0, 'f'}, {U'\u2310', 0, '-'}, {U'\u03B1', 0, 'a'},
    {U'\u0393', 0, 'G'}, {U'\u03A3', 0, 'S'}, {U'\u03C3', 0, 's'}, {U'\u03C4', 0, 't'},
    {U'\u03A6', 0, 'F'}, {U'\u0398', 0, 'O'}, {U'\u03A9', 0, 'W'}, {U'\u03B4', 0, 'd'},
    {U'\u221E', 0, '8'}, {U'\u03C6', 0, 'f'}, {U'\u03B5', 0, 'e'}, {U'\u2229', 0, 'n'},
    {U'\u2261', 0, '='}, {U'\u2320', 0, '('}, {U'\u2321', 0, ')'}, {U'\u2248', 0, '~'},
    {U'\u221A', 0, 'V'}, {U'\u207F', 0, 'n'}, {U'\u00A0', 0, ' '},
};
// clang-format on

bool InCharacterSet(char32_t ch) {
  char bytes[MB_LEN_MAX];
  return std::wctomb(bytes, static_cast<wchar_t>(ch)) > 0;
}

// Whether the terminal's line-drawing set has `acs`: its description lists
// it in acsc (curses would otherwise draw its own ASCII guess).
bool HasLineDrawing(char acs) {
  const char* pairs = tigetstr(const_cast<char*>("acsc"));
  if (pairs == nullptr || pairs == reinterpret_cast<char*>(-1)) return false;
  for (std::size_t i = 0; pairs[i] != '\0' && pairs[i + 1] != '\0'; i += 2)
    if (pairs[i] == acs) return true;
  return false;
}

Glyph StandInFor(char32_t ch) {
  for (const StandIn& s : kStandIns) {
    if (s.ch != ch) continue;
    if (s.acs != 0 && HasLineDrawing(s.acs)) {
      const chtype line = NCURSES_ACS(s.acs);
      return {static_cast<wchar_t>(line & A_CHARTEXT), A_ALTCHARSET};
    }
    return {static_cast<wchar_t>(s.ascii), A_NORMAL};
  }
  return {L'?', A_NORMAL};
}

}  // namespace

void GlyphTable::Build(bool utf8) {
  utf8_ = utf8;
  std::wctomb(nullptr, 0);  // no shift state left from before
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t ch = Cp437ToUnicode(static_cast<uint8_t>(byte));
    glyphs_[byte] = utf8 || ch < 0x80 || InCharacterSet(ch)
                        ? Glyph{static_cast<wchar_t>(ch), A_NORMAL}
                        : StandInFor(ch);
  }
}

std::string GlyphTable::Text(std::string_view utf8) const {
  if (utf8_) return std::string(utf8);
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t ch = NextUtf8(utf8, at);
    char bytes[MB_LEN_MAX];
    const int n = std::wctomb(bytes, static_cast<wchar_t>(ch));
    if (n > 0) {
      out.append(bytes, static_cast<std::size_t>(n));
    } else {
      out += '?';
    }
  }
  return out;
}

}  // namespace varlo
