// The main sequence from start to exit, and the shutdown.
#pragma once

#include <string_view>

#include "core/Varlo.h"

namespace varlo {

// Writes the settings, shows the exit text and scrolls it away; ends the run.
[[noreturn]] void Callexit(Varlo& v);
void Roll(Varlo& v);
// Start-up, greeting, the load of `song` (CP437, without ".vlo") when one is
// named, the keyboard loop and the shutdown; ends by throwing ProgramExit
// (status 0 after a normal quit).
[[noreturn]] void RunVarlo(Varlo& v, std::string_view song = {});

}  // namespace varlo
