#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <span>
#include <vector>

#include "platform/sound/Synth.h"

namespace varlo {
namespace {

// The synthesiser as it was before it was made faster, one sample at a time
// with a cosine each: the faster one must sound the same.
class ReferenceSynth {
 public:
  void SetTone(int hz) {
    if (hz <= 0 || hz >= Synth::kMaxHz) {
      gate_ = false;
      return;
    }
    if (Silent()) {
      half_ = kSampleRate / (2.0 * hz);
      pendingHz_ = 0;
      toEdge_ = half_;
      level_ = 1;
      carry_ = 0;
    } else {
      pendingHz_ = hz;
    }
    gate_ = true;
  }

  float Next() {
    float y = 0;
    if (ramp_ > 0 || gate_) {
      const float envelope =
          0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * ramp_ / Synth::kRampSamples);
      if (gate_ && ramp_ < Synth::kRampSamples) ++ramp_;
      if (!gate_ && ramp_ > 0) --ramp_;
      float square = level_ + carry_;
      carry_ = 0;
      while (toEdge_ < 1) {
        const auto t = static_cast<float>(toEdge_);
        const float halfStep = -level_;
        square += halfStep * (1 - t) * (1 - t);
        carry_ -= halfStep * t * t;
        level_ = -level_;
        if (pendingHz_ != 0) {
          half_ = kSampleRate / (2.0 * pendingHz_);
          pendingHz_ = 0;
        }
        toEdge_ += half_;
      }
      toEdge_ -= 1;
      y = envelope * square;
    }
    lowpass_ += kLowpass * (y - lowpass_);
    if (Silent() && std::abs(lowpass_) < 1e-7f) lowpass_ = 0;
    return Synth::kLevel * lowpass_;
  }

 private:
  bool Silent() const { return !gate_ && ramp_ == 0; }

  const float kLowpass =
      static_cast<float>(1 - std::exp(-2 * std::numbers::pi * 7000 / kSampleRate));
  bool gate_ = false;
  int ramp_ = 0;
  int pendingHz_ = 0;
  double half_ = 0;
  double toEdge_ = 0;
  float level_ = 1;
  float carry_ = 0;
  float lowpass_ = 0;
};

TEST(SynthReferenceTest, GivesTheSamplesOfTheOldSynthesiser) {
  // Starts, retunes across the range, stops inside a ramp and restarts, and
  // silences long enough for the low-pass to settle, in uneven chunks.
  struct Change {
    int64_t at;
    int hz;
  };
  const std::vector<Change> song = {{0, 440},      {20, 0},    {40, 262},     {9000, 19999},
                                    {9500, 58},    {30000, 0}, {30030, 1000}, {60000, 4000},
                                    {60001, 1760}, {90000, 0}, {140000, 330}, {200000, 0}};
  const int64_t end = 260000;
  Synth fast;
  ReferenceSynth old;
  std::vector<float> chunk;
  int64_t at = 0;
  size_t next = 0;
  float worst = 0;
  for (size_t size = 1; at < end; size = size * 7 % 4093 + 1) {
    while (next < song.size() && song[next].at <= at) {
      fast.SetTone(song[next].hz);
      old.SetTone(song[next].hz);
      ++next;
    }
    int64_t until = at + static_cast<int64_t>(size);
    if (next < song.size()) until = std::min(until, song[next].at);
    chunk.resize(static_cast<size_t>(until - at));
    fast.Render(chunk);
    for (float sample : chunk) worst = std::max(worst, std::abs(sample - old.Next()));
    at = until;
  }
  // The low-pass in blocks rounds otherwise, by a few units of the last place:
  // 1e-6 is a thirtieth of a 16-bit step.
  EXPECT_LT(worst, 1e-6f);
  std::printf("worst difference %g\n", worst);
}

TEST(SynthReferenceTest, TheSamplesOfASongDoNotDependOnTheSilenceBeforeIt) {
  // An output starts its synthesiser whenever it opens: the same song after
  // any length of silence must give the same samples.
  auto render = [](size_t silence) {
    Synth synth;
    std::vector<float> lead(silence);
    synth.Render(lead);
    std::vector<float> out(6000);
    synth.SetTone(440);
    synth.Render(std::span(out).first(2000));
    synth.SetTone(0);
    synth.Render(std::span(out).subspan(2000, 1500));
    synth.SetTone(1760);
    synth.Render(std::span(out).subspan(3500));
    return out;
  };
  const auto first = render(0);
  for (size_t silence : {1, 3, 7, 100}) EXPECT_EQ(render(silence), first) << silence;
}

}  // namespace
}  // namespace varlo
