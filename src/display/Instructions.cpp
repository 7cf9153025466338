#include "display/Instructions.h"

namespace varlo {

void ShowInstructions(Varlo&) {}

}  // namespace varlo
