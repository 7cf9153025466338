#include "platform/sound/Synth.h"

#include <algorithm>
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

// The filter as y += kLowpass * (x - y), written y = kKeep * y + kLowpass * x;
// kKeepPowers[j] is kKeep to the power j + 1.
const float kKeep = 1 - kLowpass;
const std::array<float, Synth::kBlock> kKeepPowers = [] {
  std::array<float, Synth::kBlock> powers{};
  double p = 1;
  for (float& power : powers) power = static_cast<float>(p *= kKeep);
  return powers;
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
  const bool gate = gate_;
  int ramp = ramp_;
  int pendingHz = pendingHz_;
  double half = half_;
  double toEdge = toEdge_;
  float level = level_;
  float carry = carry_;
  const size_t n = out.size();
  // First the square with its envelope; from `quiet` on the stop ramp is over.
  size_t quiet = n;
  for (size_t i = 0; i < n; ++i) {
    if (gate && ramp == kRampSamples && toEdge >= 1) {
      // A steady tone up to its next edge: the same sample again. Taking
      // whole samples off toEdge, which is under 2^52, is exact.
      const size_t run = std::min(n - i, static_cast<size_t>(toEdge));
      const float envelope = kEnvelope[kRampSamples];
      out[i] = envelope * (level + carry);
      carry = 0;
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(i + 1),
                out.begin() + static_cast<std::ptrdiff_t>(i + run), envelope * level);
      toEdge -= static_cast<double>(run);
      i += run - 1;
      continue;
    }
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
    }
    out[i] = y;
    if (!gate && ramp == 0 && quiet == n) quiet = i;
  }
  ramp_ = ramp;
  pendingHz_ = pendingHz;
  half_ = half;
  toEdge_ = toEdge;
  level_ = level;
  carry_ = carry;

  // Then the low-pass. Sample after sample it is a chain of dependent
  // operations, the render's bottleneck; in blocks of kBlock samples, the same
  // whatever the chunks, each block's own part is worked out
  // apart from the block before, and one multiply and add carries it on.
  float start = blockStart_;
  float own = blockOwn_;
  size_t at = blockAt_;
  for (size_t i = 0; i < n; ++i) {
    // Between blocks, silence coming into a filter at rest holds the count:
    // the blocks start on the first sound, wherever the output started.
    if (at == 0 && start == 0 && out[i] == 0) continue;
    if (at == 0 && i + kBlock <= quiet) {
      // A whole block: the same operations as below, in a loop of its own.
      std::array<float, kBlock> part;
      for (size_t j = 0; j < kBlock; ++j) part[j] = own = kKeep * own + kLowpass * out[i + j];
      for (size_t j = 0; j < kBlock; ++j) out[i + j] = kLevel * (kKeepPowers[j] * start + part[j]);
      start = kKeepPowers[kBlock - 1] * start + own;
      own = 0;
      i += kBlock - 1;
      continue;
    }
    own = kKeep * own + kLowpass * out[i];
    float y = kKeepPowers[at] * start + own;
    // Past the stop ramp the tail dies out to an exact zero.
    if (i >= quiet && std::abs(y) < 1e-7f) start = own = y = 0;
    out[i] = kLevel * y;
    if (++at == kBlock) {
      start = kKeepPowers[kBlock - 1] * start + own;
      own = 0;
      at = 0;
    }
  }
  blockStart_ = start;
  blockOwn_ = own;
  blockAt_ = at;
}

}  // namespace varlo
