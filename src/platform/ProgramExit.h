// The one way the program ends early: a run-time error, an exit code of its
// own, a signal, or the normal end after the exit text. main catches it,
// restores the terminal and exits with `status`.
#pragma once

#include <string>
#include <string_view>

namespace varlo {

struct ProgramExit {
  int status = 0;
  // Written on the console by main unless already shown there, and repeated on
  // stderr once the terminal is restored, so it stays visible in the shell.
  // Lines are separated by "\n".
  std::string report;
  bool reportShown = false;
};

// "Runtime error 106 at LoadSlots." for a failed checked operation.
ProgramExit RunError(int number, std::string_view place);

}  // namespace varlo
