// The settings file "tempo.cfg": Tempo, InterNote and QuarterNote.
#pragma once

#include "core/Varlo.h"

namespace varlo {

// Reads the settings, or, when the file does not exist, sets the defaults and
// writes the demo songs and then the file. A file that exists but cannot be
// opened stops the program with a report that names it.
void GetConfig(Varlo& v);
void PutConfig(Varlo& v);

}  // namespace varlo
