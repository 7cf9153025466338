#include "platform/real/KeyDecoder.h"

#include <curses.h>

#include "platform/Cp437.h"
#include "platform/KeyBytes.h"

namespace varlo {

namespace {

DecodedKey Bytes(std::string b) {
  return DecodedKey{DecodedKey::kBytes, std::move(b)};
}

// A key without a character: 0, then its code.
DecodedKey Special(uint8_t code) {
  return Bytes(std::string{static_cast<char>(keys::kPrefix), static_cast<char>(code)});
}

// The arrows give the codes the key table knows. Every other key gets its PC
// scan code plus 128: never a character of the key table, so an editing or
// function key cannot fire a command.
uint8_t ScanCode(uint32_t key) {
  constexpr uint8_t kHigh = keys::kHighCode;
  if (key >= KEY_F(1) && key <= KEY_F(10))
    return static_cast<uint8_t>(kHigh | (0x3B + key - KEY_F(1)));
  switch (key) {
    case KEY_F(11):
      return kHigh | 0x85;
    case KEY_F(12):
      return kHigh | 0x86;
    case KEY_HOME:
      return kHigh | 0x47;
    case KEY_PPAGE:
      return kHigh | 0x49;
    case KEY_END:
      return kHigh | 0x4F;
    case KEY_NPAGE:
      return kHigh | 0x51;
    case KEY_IC:
      return kHigh | 0x52;
    case KEY_DC:
      return kHigh | 0x53;
    case KEY_BTAB:
      return kHigh | 0x0F;
    default:
      return keys::kUnknownCode;
  }
}

DecodedKey DecodeKeyCode(uint32_t key) {
  switch (key) {
    case KEY_UP:
      return Special(keys::kUp);
    case KEY_DOWN:
      return Special(keys::kDown);
    case KEY_RIGHT:
      return Special(keys::kRight);
    case KEY_LEFT:
      return Special(keys::kLeft);
    case KEY_BACKSPACE:
      return Bytes(std::string(1, keys::kBackspace));
    case KEY_ENTER:
      return Bytes(std::string(1, keys::kEnter));
    case KEY_RESIZE:
      return DecodedKey{DecodedKey::kResize, {}};
    case KEY_MOUSE:
      return DecodedKey{};
    default:
      return Special(ScanCode(key));
  }
}

DecodedKey DecodeChar(uint32_t ch) {
  if (ch == keys::kCtrlC) return DecodedKey{DecodedKey::kInterrupt, {}};
  if (ch == keys::kLineFeed || ch == keys::kEnter) return Bytes(std::string(1, keys::kEnter));
  if (ch == keys::kDelete || ch == keys::kBackspace) return Bytes(std::string(1, keys::kBackspace));
  // A typed NUL (Ctrl-Space) would read as the start of a key without a
  // character and swallow the next key: it is one itself.
  if (ch == 0) return Special(keys::kHighCode | 0x03);
  if (ch < 0x80) return Bytes(std::string(1, static_cast<char>(ch)));
  if (auto byte = UnicodeToCp437(static_cast<char32_t>(ch))) {
    return Bytes(std::string(1, static_cast<char>(*byte)));
  }
  return DecodedKey{};
}

}  // namespace

DecodedKey DecodeKey(bool isKeyCode, uint32_t value) {
  return isKeyCode ? DecodeKeyCode(value) : DecodeChar(value);
}

}  // namespace varlo
