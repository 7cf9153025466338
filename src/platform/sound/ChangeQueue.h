// Tone changes on their way from the program's thread to the audio thread:
// a lock-free ring with one producer and one consumer, and the render that
// applies each change at its own sample.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/sound/Synth.h"

namespace varlo {

struct ToneChange {
  int64_t sample;  // on the program clock: SampleAt(time - start)
  int hz;
};

class ChangeQueue {
 public:
  // Producer side. False when the ring is full.
  bool Push(const ToneChange& change);
  // Consumer side: the oldest change, or nullptr when there is none.
  const ToneChange* Front() const;
  void Pop();

 private:
  static constexpr size_t kCapacity = 4096;
  std::array<ToneChange, kCapacity> ring_{};
  alignas(64) std::atomic<size_t> head_{0};  // next to read, owned by the consumer
  alignas(64) std::atomic<size_t> tail_{0};  // next to write, owned by the producer
};

// Renders the next out.size() samples of `synth`, the first of which is
// output sample `position`. A queued change lands on output sample
// change.sample + `offset`, or on the first sample rendered if that has gone.
void RenderQueued(Synth& synth, ChangeQueue& queue, int64_t position, int64_t offset,
                  std::span<float> out);

}  // namespace varlo
