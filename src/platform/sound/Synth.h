// The speaker's voice: a square wave at 48 kHz with band-limited edges, a
// retune that waits for the next edge, 1 ms raised-cosine starts and stops and
// a gentle low-pass, at -12 dBFS. It knows samples, not time: the outputs turn
// clock times into sample indices with SampleAt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace varlo {

inline constexpr int kSampleRate = 48000;

// The sample at `ns` nanoseconds after an output's start, rounded to the
// nearest; times before the start give 0.
int64_t SampleAt(int64_t ns);
// The time of sample `sample`, in nanoseconds after the output's start.
int64_t NsAt(int64_t sample);

class Synth {
 public:
  static constexpr int kRampSamples = 48;  // 1 ms start and stop
  // A half period must span more than one sample: every note of the pitch
  // rule (up to 20 kHz) sounds.
  static constexpr int kMaxHz = kSampleRate / 2;
  static constexpr float kLevel = 0.25f;  // -12 dBFS
  static constexpr size_t kBlock = 8;     // the low-pass's block

  // From the next sample on: `hz` sounds, or silence for 0, a negative value
  // or a frequency of kMaxHz or more. A sounding tone keeps its phase and
  // takes the new frequency at its next edge.
  void SetTone(int hz);
  void Render(std::span<float> out);
  // True when nothing sounds and the stop ramp is over.
  bool Silent() const { return !gate_ && ramp_ == 0; }

 private:
  bool gate_ = false;  // a tone is wanted
  int ramp_ = 0;       // envelope position, 0 (closed) to kRampSamples (open)
  int pendingHz_ = 0;  // taken at the next edge; 0 when none
  double half_ = 0;    // half period in samples
  double toEdge_ = 0;  // from the current sample to the next edge, in samples
  float level_ = 1;    // the square before band-limiting: +1 or -1
  float carry_ = 0;    // the part of the last edge's correction due on the next sample
  // The low-pass in blocks (Synth.cpp): its value at the block's start, the
  // block's own part so far, the sample's place in the block.
  float blockStart_ = 0;
  float blockOwn_ = 0;
  size_t blockAt_ = 0;
};

}  // namespace varlo
