// Text from outside (a name on the command line, a file name, a title, a
// setting) as a message for the terminal: every control character, C0, DEL
// and C1 (as UTF-8 or as a byte alone), shows as "?", so that no name can
// move the cursor, retitle the window or ring the bell. Letters of any
// script and bytes that are not UTF-8 otherwise stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace varlo {

// One line: a line end in it is a control character too.
std::string Printable(std::string_view text);
// Lines: the line ends between them stay.
std::string PrintableLines(std::string_view text);

}  // namespace varlo
