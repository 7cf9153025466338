// The key characters read from the terminal and not yet taken: bounded as a
// terminal's own input buffer is, so keys typed while a long note plays
// cannot grow it without end.
#pragma once

#include <cstddef>
#include <string>

namespace varlo {

// As many key characters as the queue keeps: the 4 KiB of a Linux
// terminal's input buffer.
inline constexpr std::size_t kKeyQueueMax = 4096;

// Cuts the keys added to `keys` from `from` (where a key begins) back to
// whole keys within `max` characters in all: the oldest stay, the newest
// go, and a key without a character (prefix and code) goes whole.
void KeepOldestKeys(std::string& keys, std::size_t from, std::size_t max = kKeyQueueMax);

}  // namespace varlo
