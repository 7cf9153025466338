// varlo-convert's command line, callable from tests.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace varlo::convert {

// `args` without the program's name. Returns the exit status: 0 when the
// output is written, 2 for a song or settings file with an invalid number,
// 64 for a wrong command line, 1 for any other failure.
// "-" reads standard input (`in`) or writes standard output (`out`).
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err);

}  // namespace varlo::convert
