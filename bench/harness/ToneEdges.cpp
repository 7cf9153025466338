#include "harness/ToneEdges.h"

#include <cmath>
#include <limits>
#include <span>

#include "platform/sound/Synth.h"

namespace varlo::bench {

namespace {

// Zero samples inside a tone are a square's edge at most a few samples long.
constexpr int kMinSilence = 8;
// How far before its last non-zero sample a tone may have been switched
// off: the stop ramp and the low-pass tail.
constexpr int64_t kSearchBefore = Synth::kRampSamples + 48;
constexpr int64_t kSearchAfter = 4;

double SquaredDifference(std::span<const float> got, std::span<const float> want) {
  double sum = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    double d = static_cast<double>(got[i]) - want[i];
    sum += d * d;
  }
  return sum;
}

}  // namespace

std::vector<Tone> RoughTones(const Audio& a) {
  std::vector<Tone> tones;
  int64_t quiet = kMinSilence;
  for (std::size_t i = 0; i < a.samples.size(); ++i) {
    if (a.samples[i] == 0.0f) {
      ++quiet;
      continue;
    }
    auto at = static_cast<int64_t>(i);
    if (quiet >= kMinSilence || tones.empty()) {
      tones.push_back(Tone{at, at + 1});
    } else {
      tones.back().end = at + 1;
    }
    quiet = 0;
  }
  return tones;
}

std::vector<Switched> SwitchingSamples(const Audio& a, const std::vector<Tone>& rough,
                                       const std::vector<int>& hz) {
  std::vector<Switched> out;
  const std::span<const float> samples(a.samples);
  for (std::size_t t = 0; t < rough.size(); ++t) {
    // The first sample after a switch-on is silent (the ramp starts at 0).
    const int64_t on = rough[t].start - 1;
    const int64_t lastLoud = rough[t].end - 1;
    const int64_t from = std::max(on + 1, lastLoud - kSearchBefore);
    const int64_t to = lastLoud + kSearchAfter;
    // Up to the silence after the tone, short of the next one.
    const int64_t compareEnd =
        std::min<int64_t>(rough[t].end + kMinSilence, static_cast<int64_t>(a.samples.size()));
    if (on < 0 || compareEnd <= from) continue;

    Synth synth;
    synth.SetTone(hz[t]);
    std::vector<float> head(static_cast<std::size_t>(from - on));
    synth.Render(head);
    Switched best{on, from, std::numeric_limits<double>::infinity()};
    std::vector<float> tail(static_cast<std::size_t>(compareEnd - from));
    for (int64_t off = from; off <= to; ++off) {
      Synth s = synth;
      const auto sounding = static_cast<std::size_t>(off - from);
      s.Render(std::span(tail).first(sounding));
      s.SetTone(0);
      s.Render(std::span(tail).subspan(sounding));
      double d =
          SquaredDifference(samples.subspan(static_cast<std::size_t>(from), tail.size()), tail);
      if (d < best.residual) best = Switched{on, off, d};
    }
    best.residual = std::sqrt(best.residual / static_cast<double>(tail.size()));
    out.push_back(best);
  }
  return out;
}

}  // namespace varlo::bench
