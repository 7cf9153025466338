/*
 * Passes tone changes between two threads without a lock and turns them into samples. Push fills a
 * slot before publishing it through the tail; Front lends the oldest slot in place until Pop gives
 * it back. RenderQueued renders up to each change, then switches the tone.
 */
#include "platform/sound/ChangeQueue.h"

#include <algorithm>

namespace varlo {

bool ChangeQueue::Push(const ToneChange& change) {
  const size_t tail = tail_.load(std::memory_order_relaxed);
  // Both indices only grow and are wrapped on access, so equal means empty and a difference of
  // 4096 means full.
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

// Needs a change seen by Front: on an empty ring the head would pass the tail.
void ChangeQueue::Pop() {
  head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void RenderQueued(Voice& voice, ChangeQueue& queue, int64_t position, int64_t& offset,
                  std::span<float> out, Landed landed, void* context) {
  const auto size = static_cast<int64_t>(out.size());
  int64_t done = 0;
  auto renderTo = [&](int64_t at) {
    if (at <= done) return;
    voice.synth.Render(out.subspan(static_cast<size_t>(done), static_cast<size_t>(at - done)));
    done = at;
  };
  auto sound = [&](const SoundedChange& c) {
    renderTo(c.time - position);
    voice.synth.SetTone(c.hz);
  };
  while (const ToneChange* change = queue.Front()) {
    // A live change waits behind the changes queued before it, which keep
    // their samples: a key never cuts a note.
    if (change->live) offset = position + done - change->sample;
    // With position 1000 and offset and done 0, sample 1200 lands at 200, and a late 900 at 0.
    const int64_t at = std::max(change->sample + offset - position, done);
    if (at >= size) break;
    if (landed != nullptr) landed(context, *change, at);
    if (auto stop = voice.rule.TakeDue(position + at)) sound(*stop);
    if (auto now = voice.rule.Take(position + at, change->hz)) sound(*now);
    // Popped last, since `change` points into the slot that Push may then overwrite.
    queue.Pop();
  }
  if (auto held = voice.rule.HeldUntil(); held && *held < position + size) {
    sound(*voice.rule.TakeDue(*held));
  }
  renderTo(size);
}

}  // namespace varlo
