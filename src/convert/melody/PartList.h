// The parts of a MIDI file as a table for the user (varlo-convert --list).
#pragma once

#include <string>

#include "convert/melody/Parts.h"

namespace varlo::convert {

// A heading and one line per part, in UTF-8; the melody marked.
std::string ListParts(const PartChoice& parts);

}  // namespace varlo::convert
