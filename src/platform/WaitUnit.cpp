/*
 * Parses the wait unit strictly as microseconds, with a default for refused text, and turns
 * repeated waits into capped nanoseconds.
 */
#include "platform/WaitUnit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/Text.h"

namespace varlo {

bool ReadWaitUnitUs(const char* text, double& us) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // The end pointer must reach the terminator, so 20ms is refused.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0 || v > kMaxWaitUnitUs) return false;
  us = v;
  return true;
}

double ParseWaitUnitUs(const char* text) {
  double us = kDefaultWaitUnitUs;
  // Refused text leaves the default in place.
  ReadWaitUnitUs(text, us);
  return us;
}

std::string WaitUnitWarning(const char* text) {
  double us = 0;
  if (text == nullptr || *text == '\0' || ReadWaitUnitUs(text, us)) return {};
  return "VARLO_WAIT_UNIT_US \"" + ShownAscii(text) +
         "\" is not a number of microseconds above 0 and up to 1e9; 33.333 is used";
}

int64_t WaitsNs(int times, uint16_t n, double unitNs) {
  // One wait is at most 65535 units of 1e12 ns: it fits, the product may not.
  const int64_t each = std::llround(n * unitNs);
  const int64_t count = std::max(times, 0);
  // Dividing the cap finds an overflow before the product is formed; testing `each` first avoids a
  // division by zero.
  return each > 0 && count > kMaxWaitNs / each ? kMaxWaitNs : each * count;
}

}  // namespace varlo
