// Which terminals are sent xterm's controls, and which cannot show the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/real/TerminalKind.h"

namespace varlo {
namespace {

// A family name has to stand whole or be followed by "-" or ".": st-256color and
// screen.xterm-256color match, while stx and xtermish, which only begin like one, do not.
TEST(TerminalKind, XtermFamiliesByName) {
  const struct {
    const char* term;
    bool xterm;
  } cases[] = {
      {"xterm", true},         {"xterm-256color", true},
      {"screen", true},        {"screen.xterm-256color", true},
      {"tmux-256color", true}, {"rxvt-unicode", true},
      {"st-256color", true},   {"alacritty", true},
      {"foot", true},          {"linux", false},
      {"vt100", false},        {"vt220", false},
      {"dumb", false},         {"", false},
      {"stx", false},          {"xtermish", false},
      {"ansi", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesXtermCompatible(c.term), c.xterm) << c.term;
}

// CanPlaceCursor is given no name, so each case goes in through TERM. A name no terminal has is
// still expected to pass.
TEST(TerminalKind, CursorAddressing) {
  const struct {
    const char* term;
    bool can;
  } cases[] = {
      {"dumb", false},
      {"xterm", true},
      {"vt100", true},
      {"no-such-terminal", true},
  };
  const char* old = std::getenv("TERM");
  // Copied before the loop because setenv may invalidate the pointer from getenv; afterwards old
  // only tells whether TERM was set.
  std::string saved = old != nullptr ? old : "";
  for (const auto& c : cases) {
    setenv("TERM", c.term, 1);
    std::string error;
    EXPECT_EQ(CanPlaceCursor(error), c.can) << c.term;
    if (!c.can) {
      EXPECT_EQ(error,
                std::string("varlo: this terminal cannot place the cursor (TERM=") + c.term + ")");
    }
  }
  // A TERM that was unset is removed again, not left empty, so later tests in this process see the
  // environment they started with.
  if (old != nullptr) {
    setenv("TERM", saved.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

}  // namespace
}  // namespace varlo
