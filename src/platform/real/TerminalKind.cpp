#include "platform/real/TerminalKind.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace varlo {

namespace {

std::string TermName() {
  const char* term = std::getenv("TERM");
  return term != nullptr ? term : "";
}

bool HasString(const char* cap) {
  const char* s = tigetstr(cap);
  return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0';
}

}  // namespace

bool CanPlaceCursor(std::string& error) {
  // An unknown TERM is left to curses, which says so in its own words.
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return true;
  bool can = HasString("cup");
  del_curterm(cur_term);
  cur_term = nullptr;
  if (!can) error = "varlo: this terminal cannot place the cursor (TERM=" + TermName() + ")";
  return can;
}

void WithTerminalDescription(const std::function<void()>& use) {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return;
  use();
  del_curterm(cur_term);
  cur_term = nullptr;
}

bool XtermCompatible() {
  if (cur_term != nullptr && (tigetflag("XT") > 0 || HasString("BE"))) return true;
  return NamesXtermCompatible(TermName());
}

bool NamesXtermCompatible(std::string_view term) {
  // Families whose every member speaks xterm's title and paste controls;
  // a name is one of them or starts with it and a "-" or ".".
  static constexpr std::string_view kFamilies[] = {
      "xterm",   "rxvt",      "urxvt",  "screen",  "tmux",   "vte",   "gnome",
      "konsole", "alacritty", "kitty",  "foot",    "st",     "putty", "mlterm",
      "wezterm", "iterm",     "iterm2", "contour", "mintty",
  };
  for (std::string_view family : kFamilies) {
    if (!term.starts_with(family)) continue;
    if (term.size() == family.size() || term[family.size()] == '-' || term[family.size()] == '.')
      return true;
  }
  return false;
}

}  // namespace varlo
