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
// Writes the five files in order, each where no file of that name (in any
// case) exists or where the one there holds no song; a failure says "Error in
// Opening File " and the name, then why, and ends the program with exit
// status 4.
void MakeDummy(Varlo& v);

}  // namespace varlo
