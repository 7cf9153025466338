#include "Analysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace wavcheck {

namespace {

constexpr double kRampMs = 1.0;     // Varlo's start and stop ramps
constexpr double kBridgeMs = 0.3;   // the dips at a square's edges are shorter
constexpr double kMaxStep = 1.05;   // of the level
constexpr double kMinRampMs = 0.2;  // from a tenth to nine tenths of the level
constexpr double kGapNoise = 0.01;  // of the level
constexpr double kSameHalf = 0.02;  // half periods this close (and 0.3 samples) are one tone
constexpr size_t kMaxReports = 20;

struct Stretch {
  size_t first, last;  // inclusive
};

double Level(const std::vector<float>& x) {
  float peak = 0;
  for (float v : x) peak = std::max(peak, std::abs(v));
  if (peak < 1e-4f) return 0;
  std::vector<float> loud;
  for (float v : x) {
    if (std::abs(v) > peak / 4) loud.push_back(std::abs(v));
  }
  std::nth_element(loud.begin(), loud.begin() + loud.size() / 2, loud.end());
  return loud[loud.size() / 2];
}

// Stretches where |x| >= threshold, bridging dips of up to `bridge` samples;
// with `below`, the stretches where |x| < threshold lasting `bridge` or more.
std::vector<Stretch> Stretches(const std::vector<float>& x, double threshold, size_t bridge,
                               bool below) {
  std::vector<Stretch> runs;
  for (size_t n = 0; n < x.size(); ++n) {
    if ((std::abs(x[n]) < threshold) != below) continue;
    if (!runs.empty() && n - runs.back().last <= (below ? 1 : bridge)) {
      runs.back().last = n;
    } else {
      runs.push_back({n, n});
    }
  }
  if (below) std::erase_if(runs, [&](const Stretch& r) { return r.last - r.first + 1 < bridge; });
  return runs;
}

std::string At(const char* what, double ms, double value) {
  char text[96];
  std::snprintf(text, sizeof text, "%s at %.3f ms (%.3f of the level)", what, ms, value);
  return text;
}

class Analyser {
 public:
  explicit Analyser(const Audio& audio) : x_(audio.samples), rate_(audio.rate) {}

  Analysis Analyse() {
    Analysis a;
    a.level = level_ = Level(x_);
    if (level_ == 0) return a;
    const auto tones = Stretches(x_, level_ / 2, Samples(kBridgeMs), false);
    for (const auto& run : tones) Split(run, a.segments);
    Steps();
    Ramps();
    Gaps(tones);
    a.clicks = std::move(clicks_);
    if (dropped_ > 0) a.clicks.push_back("and " + std::to_string(dropped_) + " more");
    return a;
  }

 private:
  size_t Samples(double ms) const { return static_cast<size_t>(std::lround(ms * rate_ / 1000)); }
  double Ms(double samples) const { return samples * 1000 / rate_; }
  void Report(std::string text) {
    if (clicks_.size() < kMaxReports) {
      clicks_.push_back(std::move(text));
    } else {
      ++dropped_;
    }
  }

  // Near a zero crossing of the square (a sample before it, four after, while
  // the speaker's low-pass settles) the amplitude says nothing about the
  // envelope.
  bool NearEdge(ptrdiff_t n) const {
    const auto size = static_cast<ptrdiff_t>(x_.size());
    for (ptrdiff_t k = std::max<ptrdiff_t>(n - 3, 1); k <= n + 1 && k < size; ++k) {
      const bool flip = (x_[k - 1] < 0) != (x_[k] < 0);
      if (flip && std::max(std::abs(x_[k - 1]), std::abs(x_[k])) > level_ / 10) return true;
    }
    return false;
  }

  // Where the envelope crosses half the level between sample `in` (at or
  // above it) and its neighbour `out` (below), to a fraction of a sample:
  // interpolated between the nearest samples on either side away from edges.
  double Crossing(ptrdiff_t in, ptrdiff_t out) const {
    const auto size = static_cast<ptrdiff_t>(x_.size());
    if (out < 0 || out >= size) return static_cast<double>(in);  // the file's start or end
    const ptrdiff_t dir = out - in;
    ptrdiff_t a = in, b = out;
    for (int k = 0; k < 8 && NearEdge(a) && a - dir >= 0 && a - dir < size; ++k) a -= dir;
    for (int k = 0; k < 8 && NearEdge(b) && b + dir >= 0 && b + dir < size; ++k) b += dir;
    const double half = level_ / 2, va = std::abs(x_[a]), vb = std::abs(x_[b]);
    if (va < half || vb >= half) return (in + out) / 2.0;
    return a + (va - half) / (va - vb) * static_cast<double>(b - a);
  }

  // One sounding stretch, cut where the frequency changes.
  void Split(const Stretch& run, std::vector<Segment>& out) const {
    std::vector<double> at;  // zero crossings, to a fraction of a sample
    for (size_t n = run.first + 1; n <= run.last; ++n) {
      if ((x_[n - 1] < 0) != (x_[n] < 0)) at.push_back(n - 1 + x_[n - 1] / (x_[n - 1] - x_[n]));
    }
    struct Group {
      size_t from;  // the crossing where it begins
      double sum;
      int count;
    };
    std::vector<Group> groups;
    for (size_t j = 0; j + 1 < at.size(); ++j) {
      const double d = at[j + 1] - at[j];
      if (!groups.empty()) {
        Group& g = groups.back();
        const double mean = g.sum / g.count;
        if (std::abs(d - mean) <= kSameHalf * mean + 0.3) {
          g.sum += d;
          ++g.count;
          continue;
        }
      }
      groups.push_back({j, d, 1});
    }
    const auto first = static_cast<ptrdiff_t>(run.first), last = static_cast<ptrdiff_t>(run.last);
    const double start = Ms(Crossing(first, first - 1)) - kRampMs / 2;
    const double end = Ms(Crossing(last, last + 1)) - kRampMs / 2;
    if (groups.empty()) {
      out.push_back({start, end, 0});
      return;
    }
    for (size_t g = 0; g < groups.size(); ++g) {
      out.push_back({g == 0 ? start : Ms(at[groups[g].from]),
                     g + 1 == groups.size() ? end : Ms(at[groups[g + 1].from]),
                     rate_ * groups[g].count / (2 * groups[g].sum)});
    }
  }

  void Steps() {
    for (size_t n = 1; n < x_.size(); ++n) {
      const double step = std::abs(x_[n] - x_[n - 1]) / level_;
      if (step > kMaxStep) Report(At("a step", Ms(n), step));
    }
  }

  // Every start from silence and every stop into it must take a ramp's time.
  void Ramps() {
    const size_t limit = Samples(5), shortest = Samples(kMinRampMs);
    const double low = level_ / 10, high = level_ * 0.9;
    for (const auto& quiet : Stretches(x_, low, Samples(kBridgeMs), true)) {
      if (quiet.first > 0) {
        const size_t j10 = quiet.first - 1;
        for (size_t j = j10, k = 0; k < limit && j > 0; --j, ++k) {
          if (std::abs(x_[j]) < high) continue;
          if (j10 - j < shortest) Report(At("an abrupt stop", Ms(j10), std::abs(x_[j10]) / level_));
          break;
        }
      }
      if (quiet.last + 1 < x_.size()) {
        const size_t i10 = quiet.last + 1;
        for (size_t i = i10; i < x_.size() && i - i10 < limit; ++i) {
          if (std::abs(x_[i]) < high) continue;
          if (i - i10 < shortest) Report(At("an abrupt start", Ms(i10), std::abs(x_[i]) / level_));
          break;
        }
      }
    }
  }

  // Between tones, away from their ramps, nothing but silence.
  void Gaps(const std::vector<Stretch>& tones) {
    const size_t margin = Samples(1.5);
    size_t from = 0;
    for (size_t t = 0; t <= tones.size(); ++t) {
      const size_t to = t < tones.size() ? tones[t].first : x_.size() + margin;
      float loudest = 0;
      size_t where = 0;
      for (size_t n = from; n + margin < to; ++n) {
        if (std::abs(x_[n]) > loudest) {
          loudest = std::abs(x_[n]);
          where = n;
        }
      }
      if (loudest > kGapNoise * level_) Report(At("sound in a gap", Ms(where), loudest / level_));
      if (t < tones.size()) from = tones[t].last + margin;
    }
  }

  const std::vector<float>& x_;
  const int rate_;
  double level_ = 0;
  std::vector<std::string> clicks_;
  size_t dropped_ = 0;
};

}  // namespace

Analysis Analyse(const Audio& audio) {
  return Analyser(audio).Analyse();
}

}  // namespace wavcheck
