// Which terminals cannot show the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/real/TerminalKind.h"

namespace varlo {
namespace {

// CanPlaceCursor takes no terminal name, so each case passes one through TERM; an unknown name
// counts as able.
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
  // Copied before the loop, since setenv may overwrite or free the string getenv returned.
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
  // The pointer is only compared with null here: a TERM that was set but empty goes back to empty,
  // not unset.
  if (old != nullptr) {
    setenv("TERM", saved.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

}  // namespace
}  // namespace varlo
