#include "app/Startup.h"

#include "platform/ProgramExit.h"

namespace varlo {

void init(Varlo&) {}
void Callexit(Varlo&) { throw ProgramExit{}; }
void Roll(Varlo&) {}
void RunVarlo(Varlo& v) { Callexit(v); }

}  // namespace varlo
