#include "platform/sound/ChangeQueue.h"

namespace varlo {

bool ChangeQueue::Push(const ToneChange& change) {
  const size_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) == kCapacity) return false;
  ring_[tail % kCapacity] = change;
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

const ToneChange* ChangeQueue::Front() const {
  const size_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return nullptr;
  return &ring_[head % kCapacity];
}

void ChangeQueue::Pop() {
  head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void RenderQueued(Synth& synth, ChangeQueue& queue, int64_t position, int64_t offset,
                  std::span<float> out) {
  const auto size = static_cast<int64_t>(out.size());
  int64_t done = 0;
  while (const ToneChange* change = queue.Front()) {
    const int64_t at = change->sample + offset - position;
    if (at >= size) break;
    if (at > done) {
      synth.Render(out.subspan(done, at - done));
      done = at;
    }
    synth.SetTone(change->hz);
    queue.Pop();
  }
  synth.Render(out.subspan(done));
}

}  // namespace varlo
