// Tone changes on their way from the program's thread to the audio thread:
// a lock-free ring with one producer and one consumer, and the render that
// applies each change at its own sample, through the shortest-tone rule.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/sound/ShortestTone.h"
#include "platform/sound/Synth.h"

namespace varlo {

struct ToneChange {
  int64_t sample;  // on the program clock: SampleAt(time - start)
  int hz;
  // Made by a key with nothing scheduled behind it: it lands on the first
  // sample rendered once the changes before it have landed, and the changes
  // after it are placed from there.
  bool live = false;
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

// The synthesiser with the shortest-tone rule in front of it, the rule's
// times in output samples.
struct Voice {
  Synth synth;
  ShortestTone rule{ShortestToneIn(1e9 / kSampleRate)};
};

// Where a change landed: output sample `sample`, `frame` samples into the
// buffer being rendered.
using Landed = void (*)(void* context, const ToneChange& change, int64_t frame);

// Renders the next out.size() samples of `voice`, the first of which is
// output sample `position`. A queued change lands on output sample
// change.sample + `offset`, or on the first sample rendered if that has gone;
// a live change lands on the first sample rendered after the changes before
// it and sets `offset` so that the changes after it keep their distances to it. `landed` (if given)
// hears of every change taken from the queue.
void RenderQueued(Voice& voice, ChangeQueue& queue, int64_t position, int64_t& offset,
                  std::span<float> out, Landed landed = nullptr, void* context = nullptr);

}  // namespace varlo
