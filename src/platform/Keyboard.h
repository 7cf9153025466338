// Line input from the keyboard and the reads built on it: a typed line, a
// typed integer, a typed text. Shared by every platform, on top of
// ReadKeyChar and the console.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace varlo {

constexpr std::size_t kMaxLine = 126;

// One line: typed characters echoed at the cursor, Backspace (8 or 127)
// deletes, Enter (13 or 10) ends it and moves the cursor to the next row.
// Escape leaves the prompt: nothing then, and the echo stays for the caller
// to clear. Every other character is text, control bytes 1 to 31 included; a
// key without a character types nothing. At most 126 characters.
std::optional<std::string> ReadLine(Platform& p);

// An integer answer: leading blanks are passed over, the first token is the
// number, ended by a blank or a control byte, and the rest of its line is
// dropped. A line of blanks only is not a number either; what follows is the
// caller's rule.
struct IntAnswer {
  enum Kind { kNumber, kNotANumber, kLeft } kind;
  int16_t value = 0;
};
IntAnswer ReadIntAnswer(Platform& p);

}  // namespace varlo
