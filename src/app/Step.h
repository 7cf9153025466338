// The keyboard command loop.
#pragma once

#include "core/Varlo.h"

namespace varlo {

// Returns when a pass ends with "Q" or "q".
void Step(Varlo& v);

}  // namespace varlo
