// A song as one web page: the stave screen with the marker and syllable of
// each note, and the speaker's voice in Web Audio, both from the timeline; a
// caption that says what it is, and the song to take away; one file that
// fetches nothing.
#pragma once

#include <string>

#include "convert/song/Timeline.h"
#include "core/Varlo.h"

namespace varlo::convert {

// What the page says and offers beside the screen and the voice.
struct PageExtras {
  std::string title;    // UTF-8, from --title; empty: the song's name
  std::string midi;     // the song's MIDI file, offered with it
  std::string version;  // Varlo's, said in the caption
};

// The page of the song in `v` (its name shown, its S save offered), played
// through `ns` (one pass, in ns). Draws the stave on v's console.
std::string WriteHtml(Varlo& v, const Timeline& ns, const PageExtras& extras);

}  // namespace varlo::convert
