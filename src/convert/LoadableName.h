// A song's file name that Varlo's "?" can open: as long as a typed name can
// be, in characters Varlo can type.
#pragma once

#include "convert/song/Place.h"

namespace varlo::convert {

// Throws ConvertError (status kUsageStatus) when `song` (a .vlo name) is one
// that Varlo cannot load, with the limit and a shorter name that it can.
void CheckLoadable(const Place& song);

}  // namespace varlo::convert
