// The settings file "tempo.cfg": Tempo, InterNote and QuarterNote.
#pragma once

#include "core/Varlo.h"

namespace varlo {

// Reads the settings, or sets the defaults and writes them and the demo
// songs when the file cannot be opened.
void GetConfig(Varlo& v);
void PutConfig(Varlo& v);

}  // namespace varlo
