/*
 * Reads ringtone strings into notes with a pitch in semitones and a length in microseconds.
 * RtttlLines cuts a file into numbered lines that are not blank, and ReadRtttl parses one of them
 * in a single pass from left to right: name, control pairs, notes. These steps share one position
 * and the defaults for duration, octave and beats, so the controls must be read before the notes
 * that fall back on them. Malformed text throws a ConvertError with its line and column.
 */
#include "convert/devices/RtttlRead.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "convert/song/ConvertError.h"

namespace varlo::convert {

namespace {

// The defaults of a string that leaves its control pairs out.
constexpr int kDefaultDuration = 4, kDefaultOctave = 6, kDefaultBeats = 63;
// More digits than any value the grammar allows: a longer number is refused
// before it can overflow.
constexpr int kMaxDigits = 6;

// Holds references to the line and path, which must outlive it. One Reader serves one Read, since
// the defaults are not reset.
class Reader {
 public:
  Reader(const RtttlLine& line, const std::string& path) : line_(line), path_(path) {}

  RtttlTune Read() {
    RtttlTune tune;
    tune.line = line_.number;
    const std::size_t colon = text().find(':');
    if (colon == std::string_view::npos) Fail(text().size(), "no \":\" after the name");
    tune.name = std::string(Trim(text().substr(0, colon)));
    at_ = colon + 1;
    Controls();
    Notes(tune);
    if (std::none_of(tune.notes.begin(), tune.notes.end(),
                     [](const RtttlNote& n) { return n.semitone >= 0; }))
      Fail(at_, tune.notes.empty() ? "no notes" : "no notes, only rests");
    return tune;
  }

 private:
  std::string_view text() const { return line_.text; }

  // `at` is a byte offset from 0 and the column counts from 1, so text().size() points just past
  // the end, where something is missing.
  [[noreturn]] void Fail(std::size_t at, const std::string& what) const {
    throw ConvertError{1, path_ + ": line " + std::to_string(line_.number) + ", column " +
                              std::to_string(at + 1) + ": " + what};
  }
  static bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
    return s;
  }
  // The next character that is not a blank, in lower case; '\0' at the end
  // (a byte 0 in the text is unexpected, as any other control byte).
  char Peek() {
    while (at_ < text().size() && Blank(text()[at_])) ++at_;
    if (at_ == text().size()) return '\0';
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text()[at_])));
    return c == '\0' ? '\x01' : c;
  }
  // The character at `at` for a message: itself where it is printable.
  std::string Unexpected(std::size_t at) const {
    const unsigned char c = static_cast<unsigned char>(text()[at]);
    if (c > 32 && c < 127) return std::string("unexpected \"") + static_cast<char>(c) + "\"";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", c);
    return std::string("unexpected byte ") + hex;
  }
  // -1 when no digit comes.
  int Number() {
    // Peek passes over blanks before the number, but its digits must touch: "1 6" is read as 1.
    if (!std::isdigit(static_cast<unsigned char>(Peek()))) return -1;
    const std::size_t from = at_;
    int n = 0;
    while (at_ < text().size() && std::isdigit(static_cast<unsigned char>(text()[at_]))) {
      // The seventh digit is refused, leading zeros included, so n stays at or below 999999.
      if (at_ - from == kMaxDigits) Fail(from, "a number too long");
      n = n * 10 + (text()[at_++] - '0');
    }
    return n;
  }
  int Duration(int n, std::size_t from) const {
    if (n != 1 && n != 2 && n != 4 && n != 8 && n != 16 && n != 32)
      Fail(from, "duration " + std::to_string(n) + " is none of 1, 2, 4, 8, 16, 32");
    return n;
  }
  int Octave(int n, std::size_t from) const {
    if (n < 4 || n > 7) Fail(from, "octave " + std::to_string(n) + " is outside 4 to 7");
    return n;
  }

  // "d=4,o=5,b=100", each pair optional, unknown names passed over, up to
  // the colon before the notes.
  void Controls() {
    // Commas are simply passed over, so empty pairs do no harm. A pair given twice takes its last
    // value.
    while (true) {
      const char c = Peek();
      if (c == ':') {
        ++at_;
        return;
      }
      if (c == '\0') Fail(at_, "no \":\" before the notes");
      if (c == ',') {
        ++at_;
        continue;
      }
      std::string name;
      while (at_ < text().size() && std::isalpha(static_cast<unsigned char>(text()[at_])))
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(text()[at_++])));
      if (name.empty()) Fail(at_, Unexpected(at_));
      if (Peek() != '=') Fail(at_, "no \"=\" after \"" + name + "\"");
      ++at_;
      // Peek is called for its side effect: it moves at_ past blanks, so that a report points at
      // the value itself.
      const std::size_t valueAt = (Peek(), at_);
      if (name != "d" && name != "o" && name != "b") {
        while (at_ < text().size() && text()[at_] != ',' && text()[at_] != ':') ++at_;
        continue;
      }
      const int n = Number();
      if (n < 0) Fail(valueAt, "no number after \"" + name + "=\"");
      if (name == "d") duration_ = Duration(n, valueAt);
      if (name == "o") octave_ = Octave(n, valueAt);
      if (name == "b") {
        // Notes divides by beats_, so it must not be 0.
        if (n < 1) Fail(valueAt, "b=0: no beats per minute");
        beats_ = n;
      }
    }
  }

  void Notes(RtttlTune& tune) {
    while (Peek() != '\0') {
      if (Peek() == ',') {
        ++at_;
        continue;
      }
      const std::size_t noteAt = at_;
      int denominator = duration_;
      // Kept in a local, so a note's own duration leaves the default for the next one alone.
      if (const int n = Number(); n >= 0) denominator = Duration(n, noteAt);
      // A letter's index is its semitone above C, the spaces standing for black keys: c is 0, e 4,
      // f 5, b 11. H would give 12 and is handled apart.
      static constexpr std::string_view kLetters = "c d ef g a bh";
      const char letter = Peek();
      const std::size_t letterAt = at_;
      int semitone = -1;
      if (letter == 'p') {
        ++at_;
      } else if (letter != '\0' && letter != ' ' &&
                 kLetters.find(letter) != std::string_view::npos) {
        // H is B, as in the original grammar.
        semitone = letter == 'h' ? 11 : static_cast<int>(kLetters.find(letter));
        ++at_;
        if (Peek() == '#') {
          // E# and B# are no keys of their own: the string means another note.
          if (semitone == 4 || semitone == 11) Fail(at_, "no sharp on e or b");
          ++semitone;
          ++at_;
        }
      } else {
        Fail(letterAt,
             letter == '\0' ? std::string("a duration without a note") : Unexpected(letterAt));
      }
      bool dotted = false;
      if (Peek() == '.') {
        dotted = true;
        ++at_;
      }
      int octave = octave_;
      const std::size_t octaveAt = (Peek(), at_);
      if (const int n = Number(); n >= 0) {
        if (semitone < 0) Fail(octaveAt, "an octave on a rest");
        octave = Octave(n, octaveAt);
      }
      // The dot may stand before or after the octave, but not in both places: the second is then
      // refused as unexpected.
      if (!dotted && Peek() == '.') {
        dotted = true;
        ++at_;
      }
      if (Peek() != ',' && Peek() != '\0') Fail(at_, Unexpected(at_));
      RtttlNote note;
      // Counted from the C of octave 4: a# in octave 5 is 12 + 10 = 22. A rest keeps the note's
      // initial semitone, which Read needs to be negative.
      if (semitone >= 0) note.semitone = (octave - 4) * 12 + semitone;
      // 60e6 / beats_ is a quarter note, and four of them the whole note that the denominator
      // divides. With b=120 a dotted eighth lasts 500000 * 4 / 8 * 1.5 = 375000. The double
      // constant keeps the divisions from truncating.
      note.us = 60e6 / beats_ * 4 / denominator * (dotted ? 1.5 : 1);
      tune.us += note.us;
      tune.notes.push_back(note);
    }
  }

  const RtttlLine& line_;
  const std::string& path_;
  std::size_t at_ = 0;
  int duration_ = kDefaultDuration, octave_ = kDefaultOctave, beats_ = kDefaultBeats;
};

}  // namespace

std::vector<RtttlLine> RtttlLines(std::string_view bytes, const std::string& path) {
  // A UTF-8 byte order mark would otherwise become part of the first tune's name.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<RtttlLine> lines;
  int number = 0;
  while (!bytes.empty()) {
    // Blank lines are counted though not returned, so reports give the line's place in the file.
    ++number;
    const std::size_t end = bytes.find('\n');
    const std::string_view text = bytes.substr(0, end);
    if (text.size() > kMaxRtttlLine)
      throw ConvertError{1, path + ": line " + std::to_string(number) + ", column " +
                                std::to_string(kMaxRtttlLine + 1) +
                                ": a line longer than 64 KiB, too long for a ringtone"};
    // The '\r' of a CRLF line end counts as blank, so an empty line of such a file is left out
    // too.
    if (text.find_first_not_of(" \t\r") != std::string_view::npos) lines.push_back({number, text});
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return lines;
}

RtttlTune ReadRtttl(const RtttlLine& line, const std::string& path) {
  return Reader(line, path).Read();
}

}  // namespace varlo::convert
