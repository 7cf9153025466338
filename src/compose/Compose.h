// The command executor: every song command runs through Compose(code).
#pragma once

#include <cstdint>

#include "Varlo.h"

namespace varlo {

void Compose(Varlo& v, int16_t code);

}  // namespace varlo
