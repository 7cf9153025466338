// The two options every command-line user tries first. They print their text
// and end the program before the screen starts or the folder is touched;
// every other argument is ignored.
#pragma once

#include <cstdio>
#include <optional>

namespace varlo {

// For --help or --version (the first one given wins): prints its text on
// `out` and gives the status to exit with (0, or 1 when the text could not
// be written). Nothing for any other command line: the program goes on.
std::optional<int> RunCommandLine(int argc, const char* const* argv, std::FILE* out);

}  // namespace varlo
