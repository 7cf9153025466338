/*
 * Finds the cut by stepping forward key by key through the added ones.
 */
#include "platform/real/KeyQueue.h"

#include <cstdint>

#include "platform/KeyBytes.h"

namespace varlo {

void KeepOldestKeys(std::string& keys, std::size_t from, std::size_t max) {
  if (keys.size() <= max) return;
  std::size_t end = from;
  while (end < keys.size()) {
    const std::size_t next = end + (static_cast<uint8_t>(keys[end]) == keys::kPrefix ? 2 : 1);
    // With max 4096 and end 4095, a prefixed key would reach 4097, so the cut stays at 4095.
    if (next > max) break;
    end = next;
  }
  keys.resize(end);
}

}  // namespace varlo
