#include "platform/sound/Synth.h"

#include <array>
#include <cmath>
#include <numbers>

namespace varlo {

namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
// A small speaker's treble roll-off: one pole at 7 kHz.
const float kLowpass = static_cast<float>(1 - std::exp(-2 * std::numbers::pi * 7000 / kSampleRate));

float Envelope(int ramp) {
  return 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * ramp / Synth::kRampSamples);
}

// A cosine per sample was most of a long render's time; the table holds the
// same values.
const std::array<float, Synth::kRampSamples + 1> kEnvelope = [] {
  std::array<float, Synth::kRampSamples + 1> table{};
  for (int i = 0; i <= Synth::kRampSamples; ++i) table[i] = Envelope(i);
  return table;
}();

double HalfPeriod(int hz) {
  return kSampleRate / (2.0 * hz);
}

}  // namespace

int64_t SampleAt(int64_t ns) {
  if (ns <= 0) return 0;
  // Whole seconds apart so that a long run cannot overflow.
  return ns / kNsPerSecond * kSampleRate +
         ((ns % kNsPerSecond) * kSampleRate + kNsPerSecond / 2) / kNsPerSecond;
}

int64_t NsAt(int64_t sample) {
  return sample / kSampleRate * kNsPerSecond + (sample % kSampleRate) * kNsPerSecond / kSampleRate;
}

void Synth::SetTone(int hz) {
  if (hz <= 0 || hz >= kMaxHz) {
    gate_ = false;
    return;
  }
  if (Silent()) {
    // A fresh start: the square begins high, its first edge half a period on.
    half_ = HalfPeriod(hz);
    pendingHz_ = 0;
    toEdge_ = half_;
    level_ = 1;
    carry_ = 0;
  } else {
    pendingHz_ = hz;
  }
  gate_ = true;
}

void Synth::Render(std::span<float> out) {
  // The state lives in locals here: stores to `out` could alias the members,
  // which kept every one of them in memory, sample after sample.
  bool gate = gate_;
  int ramp = ramp_;
  int pendingHz = pendingHz_;
  double half = half_;
  double toEdge = toEdge_;
  float level = level_;
  float carry = carry_;
  float lowpass = lowpass_;
  for (float& sample : out) {
    float y = 0;
    if (ramp > 0 || gate) {
      const float envelope = kEnvelope[ramp];
      if (gate && ramp < kRampSamples) ++ramp;
      if (!gate && ramp > 0) --ramp;
      // Each edge in [n, n+1) is a step smoothed by a two-sample polynomial
      // (PolyBLEP): part lands on this sample, the rest on the next.
      float square = level + carry;
      carry = 0;
      while (toEdge < 1) {
        const auto t = static_cast<float>(toEdge);
        const float halfStep = -level;
        square += halfStep * (1 - t) * (1 - t);
        carry -= halfStep * t * t;
        level = -level;
        if (pendingHz != 0) {
          half = HalfPeriod(pendingHz);
          pendingHz = 0;
        }
        toEdge += half;
      }
      toEdge -= 1;
      y = envelope * square;
    } else if (lowpass == 0) {
      sample = 0;
      continue;
    }
    lowpass += kLowpass * (y - lowpass);
    if (!gate && ramp == 0 && std::abs(lowpass) < 1e-7f) lowpass = 0;
    sample = kLevel * lowpass;
  }
  ramp_ = ramp;
  pendingHz_ = pendingHz;
  half_ = half;
  toEdge_ = toEdge;
  level_ = level;
  carry_ = carry;
  lowpass_ = lowpass;
}

}  // namespace varlo
