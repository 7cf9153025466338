// The fixed beeps with which commands announce themselves.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/Varlo.h"

namespace varlo {

struct BeepTone {
  int hz;
  uint16_t time;  // Wait units
};

// Each tone in turn for its time, then silence. The display is not touched
// and the keyboard is not read meanwhile.
void Beep(Varlo& v, std::initializer_list<BeepTone> tones);

}  // namespace varlo
