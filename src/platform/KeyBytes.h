// The key characters the program reads from ReadKeyChar: CP437 bytes, and for
// a key without a character the prefix 0 followed by a code. The terminal's
// decoder, the line input, the fake platform and the keyboard loop all speak
// this protocol.
#pragma once

#include <cstdint>

namespace varlo::keys {

// A key without a character: this byte, then its code.
inline constexpr uint8_t kPrefix = 0;
// The codes of the four arrows after the prefix; the key table also takes
// them as the letters they are.
inline constexpr uint8_t kUp = 'H';
inline constexpr uint8_t kDown = 'P';
inline constexpr uint8_t kRight = 'M';
inline constexpr uint8_t kLeft = 'K';
// Every other key without a character: its PC scan code plus this bit, so
// that no function or editing key matches a command key.
inline constexpr uint8_t kHighCode = 0x80;
// The code of a key that has no scan code of its own.
inline constexpr uint8_t kUnknownCode = 0xFF;

inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kLineFeed = 10;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kDelete = 127;
inline constexpr uint8_t kCtrlC = 3;

}  // namespace varlo::keys
