// A score as MusicXML (partwise, version 3.1, so that the score editors of
// today and of some years ago read it): one part, the song's values in
// divisions of the quarter note, tied across bar lines, its syllables as
// lyrics, spelt by the key.
#pragma once

#include <string>
#include <vector>

#include "convert/score/Score.h"

namespace varlo::convert {

struct MusicXml {
  std::string bytes;
  std::vector<std::string> notices;  // what had to change, one line each
};

MusicXml WriteMusicXml(const Score& score);

}  // namespace varlo::convert
