// The longest a conversion plays: three hours are about 1 GB of WAV, and
// far beyond any tune. A song or a melody that plays longer is refused
// before any work that grows with its length.
#pragma once

#include <cstdint>

namespace varlo::convert {

inline constexpr int64_t kLongestNs = 3LL * 3600 * 1'000'000'000;
inline constexpr double kLongestUs = static_cast<double>(kLongestNs) / 1000;

}  // namespace varlo::convert
