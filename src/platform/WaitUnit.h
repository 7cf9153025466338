// The length of a Wait unit (VARLO_WAIT_UNIT_US, and varlo-convert's
// --wait-unit-us) and of a run of waits, for every platform and the converter.
#pragma once

#include <cstdint>
#include <string>

namespace varlo {

// The length of a Wait unit unless the platform is told otherwise: one
// thirtieth of a millisecond, so that the default Tempo of 30 plays
// durations as milliseconds.
inline constexpr double kDefaultWaitUnitUs = 33.333;
// 65535 units of this length still fit an int64 count of nanoseconds many
// times over.
inline constexpr double kMaxWaitUnitUs = 1e9;
// About 30 years: far beyond any run, far from the end of an int64. Longer
// runs of waits are counted as this long.
inline constexpr int64_t kMaxWaitNs = int64_t{1'000'000'000} * 1'000'000'000;

// True, with `us` set, when `text` is a number of microseconds above 0 and
// at most kMaxWaitUnitUs; false (and `us` untouched) for anything else.
bool ReadWaitUnitUs(const char* text, double& us);
// VARLO_WAIT_UNIT_US as the program takes it: a value it cannot use, or
// none, gives the default.
double ParseWaitUnitUs(const char* text);
// What to say of a VARLO_WAIT_UNIT_US of `text` that the programs cannot use
// (without a program's prefix); empty when it is unset, empty or good.
std::string WaitUnitWarning(const char* text);

// `times` waits of `n` units of `unitNs` one after the other, each rounded
// to whole nanoseconds on its own as one Wait is; at most kMaxWaitNs, so
// that no Tempo, Duration and unit can overflow the count.
int64_t WaitsNs(int times, uint16_t n, double unitNs);
// `a` + `b` of those, at most kMaxWaitNs.
inline int64_t AddWaitNs(int64_t a, int64_t b) {
  return b > kMaxWaitNs - a ? kMaxWaitNs : a + b;
}

}  // namespace varlo
