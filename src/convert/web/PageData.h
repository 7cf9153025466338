// The song as the page's script takes it: one JSON object that the page
// keeps in a data block.
#pragma once

#include <string>

#include "convert/song/Timeline.h"
#include "core/Varlo.h"

namespace varlo::convert {

// The stave screen, the distinct markers, each note shown with its syllable
// and the words that begin on it, the tone changes as the speaker sounds
// them, the end of the pass, whether it loops; and the files offered: the
// song as S saves it and `midi`, named `stem` and their extensions. Draws the
// stave on v's console.
std::string PageData(Varlo& v, const Timeline& ns, const std::string& stem,
                     const std::string& midi);

}  // namespace varlo::convert
