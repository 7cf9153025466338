/*
 * Holds the registered actions in a fixed table of atomic slots, where null marks a free one.
 */
#include "platform/LastWords.h"

#include <array>
#include <atomic>

namespace varlo {

namespace {

constexpr int kMaxWords = 8;
std::array<std::atomic<LastWord>, kMaxWords> words{};

}  // namespace

void AddLastWord(LastWord word) {
  for (auto& slot : words)
    if (slot.load() == word) return;
  for (auto& slot : words) {
    LastWord empty = nullptr;
    // The exchange succeeds only while the slot is still null, so two threads cannot claim the
    // same one.
    if (slot.compare_exchange_strong(empty, word)) return;
  }
}

void RemoveLastWord(LastWord word) {
  for (auto& slot : words) {
    LastWord expected = word;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

void SayLastWords() {
  for (int i = kMaxWords - 1; i >= 0; --i)
    if (LastWord word = words[i].load()) word();
}

}  // namespace varlo
