#include "app/Step.h"

namespace varlo {

void Step(Varlo&) {}

}  // namespace varlo
