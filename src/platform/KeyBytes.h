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

// The PC scan codes of the other keys without a character.
namespace scan {
inline constexpr uint8_t kNul = 0x03;  // a typed NUL (Ctrl-Space)
inline constexpr uint8_t kShiftTab = 0x0F;
inline constexpr uint8_t kF1 = 0x3B;  // F1 to F10 follow on
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kPageUp = 0x49;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kPageDown = 0x51;
inline constexpr uint8_t kInsert = 0x52;
inline constexpr uint8_t kDeleteKey = 0x53;
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;
}  // namespace scan

// The Escape key alone (the decoder has waited out the start of a sequence):
// it leaves a prompt.
inline constexpr uint8_t kEscape = 27;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kLineFeed = 10;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kDelete = 127;

}  // namespace varlo::keys
