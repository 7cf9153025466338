// The settings file "tempo.cfg": Tempo, InterNote and QuarterNote.
#pragma once

#include <cstdint>

#include "core/Varlo.h"

namespace varlo {

// The settings file, in the files' folder.
inline constexpr const char* kSettingsFile = "tempo.cfg";

// Tempo, InterNote and QuarterNote from the settings file. False, with the
// defaults set, when there is no such file. A file that cannot be opened or
// read, or that holds something other than a number, stops with a run-time
// error at GetConfig that names the file where the file layer can; `stoppedAt`,
// when given, receives the bytes read before the read that failed ended.
bool ReadConfig(Varlo& v, uint64_t* stoppedAt = nullptr);

// Reads the settings, or, when the file does not exist, sets the defaults and
// writes the demo songs and then the file. A file that exists but cannot be
// opened stops the program with a report that names it.
void GetConfig(Varlo& v);
void PutConfig(Varlo& v);

}  // namespace varlo
