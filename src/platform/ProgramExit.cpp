/*
 * Builds a run-time error's exit value: number 5 is reported as 005, while the status keeps it
 * whole.
 */
#include "platform/ProgramExit.h"

#include <cstdio>

namespace varlo {

ProgramExit RunError(int number, std::string_view place) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", number % 1000);
  ProgramExit e;
  e.status = number;
  e.report = "Runtime error " + std::string(digits) + " at " + std::string(place) + ".";
  return e;
}

}  // namespace varlo
