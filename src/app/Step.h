// The keyboard command loop.
#pragma once

#include "Varlo.h"

namespace varlo {

// Returns when a pass ends with "Q" or "q".
void Step(Varlo& v);

}  // namespace varlo
