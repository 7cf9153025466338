// The instructions screen, waiting for a key other than "%".
#pragma once

#include "core/Varlo.h"

namespace varlo {

void ShowInstructions(Varlo& v);

}  // namespace varlo
