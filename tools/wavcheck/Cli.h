// wavcheck's command line, callable from tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace wavcheck {

// Exit status: 0 when the file has no click and matches the expected list
// (if one is given), 1 when it does not, 2 on a usage or read error.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace wavcheck
