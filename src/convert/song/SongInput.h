// Reading a song and its settings for a conversion, through the program's own
// readers, without writing anything: a missing tempo.cfg means the defaults
// here, never a new settings file and demo songs.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "convert/song/Place.h"
#include "core/Varlo.h"

namespace varlo::convert {

// The lines a load reads.
inline constexpr int kMaxLines = kSlots - 1;

// Loads the song file into the store as "?" loads it; a failure throws
// ConvertError (an invalid number with its line, status 2). Gives the
// letters of a UTF-8 song that code page 437 has not (read as "?").
std::size_t LoadSong(Varlo& v, const Place& song);
// Loads a song given as its bytes (standard input), as LoadSong does; its
// reports name it "-".
std::size_t LoadSongBytes(Varlo& v, std::string_view bytes);
// Standard input, read whole: at most `max` + 1 bytes, so that a longer one
// shows as one byte too many.
std::string ReadStandardInput(std::istream& in, std::size_t max);

// Tempo, InterNote and QuarterNote from tempo.cfg in `folder` as Varlo reads
// them, or the defaults when there is none; one that cannot be read throws
// ConvertError (status 1, the file and the reason, as Varlo says them).
void ReadSettings(Varlo& v, const std::string& folder);

}  // namespace varlo::convert
