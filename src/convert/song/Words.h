// Syllables as words: a syllable that ends in "-" goes on into the next one,
// any other ends its word.
#pragma once

#include <string_view>

namespace varlo::convert {

// The syllable without the leading blanks that space it on its line.
std::string_view Trimmed(std::string_view syllable);
bool GoesOn(std::string_view syllable);

}  // namespace varlo::convert
