// A file of the program's folder read as it is, and the place in a text file
// where a read failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Files.h"

namespace varlo {

// The whole of the file `name` stands for (found as TextIn finds it), its
// bytes as they are: no line ends, no byte 26. At most `max` + 1 bytes are
// read, so a longer file shows as one byte too many. Empty with the error
// pending on failure.
std::string ReadBytes(Files& files, std::string_view name, std::size_t max);

// Where a read that failed stood in the text file `name`: the token that
// ends `end` bytes into it (TextIn::Consumed after the read) and its line,
// from 1, as an editor shows it (a CR, a CR LF or a lone LF ends one).
struct TokenPlace {
  long line = 1;
  std::string token;
};
TokenPlace TokenEndingAt(Files& files, std::string_view name, uint64_t end);

}  // namespace varlo
