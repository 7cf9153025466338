// Syllables as the words of a score and of a MIDI file's lyrics.
#pragma once

#include <string>
#include <string_view>

#include "convert/song/Words.h"

namespace varlo::convert {

// A lyric event's text: a word's last syllable ends with a blank, so a
// player that joins the events shows the words apart.
std::string MidiLyric(std::string_view syllable);

enum class Syllabic { kSingle, kBegin, kMiddle, kEnd };
// Where a syllable stands in its word, given whether the one before went on.
Syllabic SyllabicOf(bool afterGoingOn, std::string_view syllable);
const char* SyllabicName(Syllabic s);
// The text a score shows under the note: without the joining hyphen.
std::string_view ScoreText(std::string_view syllable);

}  // namespace varlo::convert
