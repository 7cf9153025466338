/*
 * Loads the terminal description for a short while, to test for cursor placement or to let a
 * callback read capabilities, and frees it again before returning.
 */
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
  // tigetstr returns -1 for a name that is no string capability and null for an absent one.
  return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0';
}

}  // namespace

bool CanPlaceCursor(std::string& error) {
  // An unknown TERM is left to curses, which says so in its own words.
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return true;
  bool can = HasString("cup");
  del_curterm(cur_term);
  // del_curterm has freed what this points to.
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

}  // namespace varlo
