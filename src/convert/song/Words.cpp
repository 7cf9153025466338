/*
 * Cuts leading blanks from a syllable without copying it, and tests its last byte for a hyphen.
 */
#include "convert/song/Words.h"

namespace varlo::convert {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

bool GoesOn(std::string_view syllable) {
  return !syllable.empty() && syllable.back() == '-';
}

}  // namespace varlo::convert
