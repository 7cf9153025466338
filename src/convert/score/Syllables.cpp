/*
 * GoesOn alone decides whether a word continues; from its answer come the closing blank, the place
 * in the word and the dropped hyphen.
 */
#include "convert/score/Syllables.h"

namespace varlo::convert {

std::string MidiLyric(std::string_view syllable) {
  std::string text(syllable);
  if (!GoesOn(syllable) && !text.empty() && text.back() != ' ') text += ' ';
  return text;
}

Syllabic SyllabicOf(bool afterGoingOn, std::string_view syllable) {
  if (GoesOn(syllable)) return afterGoingOn ? Syllabic::kMiddle : Syllabic::kBegin;
  return afterGoingOn ? Syllabic::kEnd : Syllabic::kSingle;
}

const char* SyllabicName(Syllabic s) {
  switch (s) {
    case Syllabic::kBegin:
      return "begin";
    case Syllabic::kMiddle:
      return "middle";
    case Syllabic::kEnd:
      return "end";
    case Syllabic::kSingle:
      break;
  }
  return "single";
}

std::string_view ScoreText(std::string_view syllable) {
  // The hyphen goes first, so that blanks in front of it are trimmed too.
  if (GoesOn(syllable)) syllable.remove_suffix(1);
  while (!syllable.empty() && syllable.back() == ' ') syllable.remove_suffix(1);
  // Still a view into the caller's text, which must outlive it.
  return syllable;
}

}  // namespace varlo::convert
