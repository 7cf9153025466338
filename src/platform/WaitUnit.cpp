#include "platform/WaitUnit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace varlo {

bool ReadWaitUnitUs(const char* text, double& us) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0 || v > kMaxWaitUnitUs) return false;
  us = v;
  return true;
}

double ParseWaitUnitUs(const char* text) {
  double us = kDefaultWaitUnitUs;
  ReadWaitUnitUs(text, us);
  return us;
}

int64_t WaitsNs(int times, uint16_t n, double unitNs) {
  // One wait is at most 65535 units of 1e12 ns: it fits, the product may not.
  const int64_t each = std::llround(n * unitNs);
  const int64_t count = std::max(times, 0);
  return each > 0 && count > kMaxWaitNs / each ? kMaxWaitNs : each * count;
}

}  // namespace varlo
