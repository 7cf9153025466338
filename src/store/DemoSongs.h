// The five demo songs written on a run without a settings file.
#pragma once

#include <string_view>
#include <vector>

#include "core/Varlo.h"

namespace varlo {

struct DemoSong {
  std::string_view name;
  std::vector<std::string_view> lines;  // each written with CR LF
};

const std::vector<DemoSong>& DemoSongs();
// Writes the five files in order, each only where no song file of that name
// (in any case) exists; a failure says "Error in Opening File " and the name,
// and ends the program with exit status 4.
void MakeDummy(Varlo& v);

}  // namespace varlo
