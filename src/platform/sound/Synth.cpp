#include "platform/sound/Synth.h"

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
    Retune(hz);
    pendingHz_ = 0;
    toEdge_ = half_;
    level_ = 1;
    carry_ = 0;
  } else {
    pendingHz_ = hz;
  }
  gate_ = true;
}

void Synth::Retune(int hz) {
  half_ = kSampleRate / (2.0 * hz);
}

void Synth::Render(std::span<float> out) {
  for (float& sample : out) sample = Next();
}

float Synth::Next() {
  float y = 0;
  if (ramp_ > 0 || gate_) {
    const float envelope = Envelope(ramp_);
    if (gate_ && ramp_ < kRampSamples) ++ramp_;
    if (!gate_ && ramp_ > 0) --ramp_;
    // Each edge in [n, n+1) is a step smoothed by a two-sample polynomial
    // (PolyBLEP): part lands on this sample, the rest on the next.
    float square = level_ + carry_;
    carry_ = 0;
    while (toEdge_ < 1) {
      const auto t = static_cast<float>(toEdge_);
      const float halfStep = -level_;
      square += halfStep * (1 - t) * (1 - t);
      carry_ -= halfStep * t * t;
      level_ = -level_;
      if (pendingHz_ != 0) {
        Retune(pendingHz_);
        pendingHz_ = 0;
      }
      toEdge_ += half_;
    }
    toEdge_ -= 1;
    y = envelope * square;
  }
  lowpass_ += kLowpass * (y - lowpass_);
  if (Silent() && std::abs(lowpass_) < 1e-7f) lowpass_ = 0;
  return kLevel * lowpass_;
}

}  // namespace varlo
