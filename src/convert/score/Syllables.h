// Syllables as words: a syllable that ends in "-" goes on into the next one,
// any other ends its word.
#pragma once

#include <string>
#include <string_view>

namespace varlo::convert {

// The syllable without the leading blanks that space it on its line.
std::string_view Trimmed(std::string_view syllable);
bool GoesOn(std::string_view syllable);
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
