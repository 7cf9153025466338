// Turns what curses reads (a key code or a typed character) into the key
// characters the program reads: CP437 bytes, and 0 followed by a code for a
// key without a character.
#pragma once

#include <cstdint>
#include <string>

namespace varlo {

struct DecodedKey {
  enum Kind {
    kIgnored,    // nothing for the program: a character CP437 lacks, a mouse event
    kBytes,      // `bytes` for ReadKeyChar, one or two of them
    kInterrupt,  // Ctrl-C: the program ends as on SIGINT
    kResize,     // the terminal changed size
  };
  Kind kind = kIgnored;
  std::string bytes;
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// `isKeyCode` is true when get_wch returned KEY_CODE_YES, so `value` is a
// curses key code; otherwise `value` is a typed character.
DecodedKey DecodeKey(bool isKeyCode, uint32_t value);

}  // namespace varlo
