// A song as one web page: the stave screen with the marker and syllable of
// each note, and the speaker's voice in Web Audio, both from the timeline;
// one file that fetches nothing.
#pragma once

#include <string>

#include "convert/song/Timeline.h"
#include "core/Varlo.h"

namespace varlo::convert {

// The page of the song in `v` (its name shown), played through `ns` (one
// pass, in ns). Draws the stave on v's console.
std::string WriteHtml(Varlo& v, const Timeline& ns);

}  // namespace varlo::convert
