// What varlo-convert leaves when a signal ends it: nothing but the old
// files. Its temporary files say whose they are, and the signals it can
// catch remove the one of a write under way.
#pragma once

namespace varlo::convert {

// ".varlo-convert-" and six letters or digits, beside the output.
inline constexpr const char* kTemporaryPrefix = ".varlo-convert-";

// From now on SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporary file
// of a write under way, then end the program as they would have.
void RemoveTemporariesOnEndingSignals();

}  // namespace varlo::convert
