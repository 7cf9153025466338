// The stave screen: the grand stave picture, the key legend, the status line.
#pragma once

#include <array>
#include <string>

#include "core/Varlo.h"

namespace varlo {

// The 23 rows of 40 columns of the stave picture, in CP437.
const std::array<std::string, 23>& StavePicture();
void DrawStave(Varlo& v);

}  // namespace varlo
