#include "convert/score/Beat.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "convert/song/Nearest.h"

namespace varlo::convert {

namespace {

int OnSixteenths(std::span<const int64_t> durations, int64_t quarter) {
  return static_cast<int>(std::count_if(durations.begin(), durations.end(),
                                        [&](int64_t d) { return FitsGrid(d, quarter, 4); }));
}

}  // namespace

bool FitsGrid(int64_t duration, int64_t quarter, int64_t parts) {
  const int64_t off = std::abs(duration * parts - Nearest(duration * parts, quarter) * quarter);
  return off * 500 <= parts * std::max<int64_t>(500, duration);
}

int RoundedAt(std::span<const int64_t> durations, int quarter) {
  return static_cast<int>(std::count_if(durations.begin(), durations.end(),
                                        [&](int64_t d) { return !FitsGrid(d, quarter, 16); }));
}

Beat SongBeat(std::span<const int64_t> durations, int preferred) {
  Beat best{preferred, RoundedAt(durations, preferred), false};
  // A tune with a triplet here and there is still written in its own beat,
  // as long as half its values are sixteenths of it.
  if (best.rounded == 0 ||
      (best.rounded * 2 < static_cast<int>(durations.size()) &&
       OnSixteenths(durations, preferred) * 2 >= static_cast<int>(durations.size())))
    return best;

  std::vector<int64_t> sounding;
  for (int64_t d : durations)
    if (d > 0) sounding.push_back(d);
  // A quarter note that makes the middle value shorter than a sixteenth or
  // longer than a whole note is no beat a musician would count.
  std::nth_element(sounding.begin(), sounding.begin() + sounding.size() / 2, sounding.end());
  const int64_t middle = sounding[sounding.size() / 2];
  std::set<int64_t> candidates;
  for (int64_t d : sounding) {
    candidates.insert(d);
    candidates.insert(d * 2);
    if (d % 2 == 0) candidates.insert(d / 2);
  }
  // The fewest values rounded, then the nearest to `preferred`: the
  // quarter note rather than its half or double.
  for (int64_t q : candidates) {
    if (q > INT16_MAX || middle * 4 < q || middle > q * 4) continue;
    const int rounded = RoundedAt(durations, static_cast<int>(q));
    const double distance = std::abs(std::log(static_cast<double>(q) / preferred));
    const double bestDistance = std::abs(std::log(static_cast<double>(best.quarter) / preferred));
    if (rounded < best.rounded ||
        (rounded == best.rounded && best.found && distance < bestDistance))
      best = {static_cast<int>(q), rounded, true};
  }
  return best;
}

}  // namespace varlo::convert
