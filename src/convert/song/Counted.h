// "1 note", "2 notes": a count and its noun, for the notices.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varlo::convert {

inline std::string Counted(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace varlo::convert
