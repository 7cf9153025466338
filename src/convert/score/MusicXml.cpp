#include "convert/score/MusicXml.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdio>
#include <numeric>

#include "convert/score/Syllables.h"
#include "convert/song/Counted.h"
#include "convert/song/Nearest.h"
#include "convert/song/XmlText.h"

#ifndef VARLO_VERSION
#define VARLO_VERSION "unknown"
#endif

namespace varlo::convert {

namespace {

// The shortest value written is a 64th note.
constexpr int64_t kFinestDivisions = 16;

struct NoteType {
  const char* name;
  int sixtyFourths;  // of a quarter note: 16 for the quarter itself
};
constexpr NoteType kTypes[] = {{"breve", 128}, {"whole", 64}, {"half", 32}, {"quarter", 16},
                               {"eighth", 8},  {"16th", 4},   {"32nd", 2},  {"64th", 1}};

// A length one note head shows: a type and its dots.
struct Head {
  const NoteType* type;
  int dots;
  int64_t length;  // in divisions
};

// The longest head that fits in `length` divisions (`divisions` a quarter).
Head LongestHead(int64_t length, int64_t divisions) {
  for (const NoteType& t : kTypes) {
    if (t.sixtyFourths * divisions % 16 != 0) continue;
    const int64_t base = t.sixtyFourths * divisions / 16;
    for (int dots = 2; dots >= 0; --dots) {
      if (base % (1 << dots) != 0) continue;
      const int64_t with = base * 2 - base / (1 << dots);
      if (with <= length) return {&t, dots, with};
    }
  }
  return {&kTypes[std::size(kTypes) - 1], 0, length};  // not reached: a 64th is 1 at most
}

// Durations per quarter note as the score counts them: exact where every
// value is a whole number of 64th notes, else 64th notes and rounding.
int64_t DivisionsOf(const Score& s) {
  int64_t g = s.quarter;
  for (const WrittenSlot& w : s.slots) g = std::gcd(g, w.value);
  g = std::gcd<int64_t>(g, s.pickup);
  int64_t d = s.quarter / g;
  if (kFinestDivisions % d != 0) d = kFinestDivisions;
  // A bar of eighths needs at least two divisions to the quarter, and so on.
  return std::max<int64_t>(d, s.time.beatType / 4);
}

std::string Decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

class Writer {
 public:
  explicit Writer(const Score& s) : s_(s), divisions_(DivisionsOf(s)) {
    bar_ = s.time.beats * 4 * divisions_ / s.time.beatType;
    const int64_t pickup = Divisions(s.pickup);
    if (s.pickup * divisions_ % s.quarter != 0) ++offGrid_;
    left_ = pickup > 0 && pickup < bar_ ? pickup : bar_;
    implicit_ = left_ != bar_;
  }

  MusicXml Write() {
    p_.PushHeader(false, true);
    p_.PushUnknown(
        "DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\"");
    Open("score-partwise");
    p_.PushAttribute("version", "3.1");
    Open("work");
    Leaf("work-title", s_.title);
    Close();
    Open("identification");
    Open("encoding");
    Leaf("software", std::string("varlo-convert ") + VARLO_VERSION);
    Close();
    Close();
    PartList();
    Open("part");
    p_.PushAttribute("id", "P1");
    Notes();
    Close();
    Close();
    MusicXml out{p_.CStr(), {}};
    if (offGrid_)
      out.notices.push_back(std::to_string(offGrid_) +
                            " durations that are no whole number of 64th notes (a quarter of " +
                            std::to_string(s_.quarter) + ") written to the nearest");
    if (empty_)
      out.notices.push_back(std::to_string(empty_) + " notes shorter than a 64th left out");
    if (unfit_)
      out.notices.push_back(Counted(unfit_, "character") +
                            " that XML cannot hold (control characters, noncharacters) left out");
    return out;
  }

 private:
  void Open(const char* name) { p_.OpenElement(name); }
  void Close() { p_.CloseElement(); }
  void Leaf(const char* name, const std::string& text) {
    Open(name);
    p_.PushText(XmlText(text, &unfit_).c_str());
    Close();
  }
  void Leaf(const char* name, int64_t value) { Leaf(name, std::to_string(value)); }
  void Empty(const char* name) {
    Open(name);
    Close();
  }

  int64_t Divisions(int64_t units) const { return Nearest(units * divisions_, s_.quarter); }

  void PartList() {
    Open("part-list");
    Open("score-part");
    p_.PushAttribute("id", "P1");
    Leaf("part-name", "Melody");
    Open("score-instrument");
    p_.PushAttribute("id", "P1-I1");
    Leaf("instrument-name", "Square Lead");
    Close();
    Open("midi-instrument");
    p_.PushAttribute("id", "P1-I1");
    Leaf("midi-channel", 1);
    Leaf("midi-program", 81);  // Lead 1 (square), the speaker's timbre
    Close();
    Close();
    Close();
  }

  void Attributes() {
    Open("attributes");
    Leaf("divisions", divisions_);
    if (s_.key) {
      Open("key");
      Leaf("fifths", s_.key->fifths);
      Leaf("mode", s_.key->minor ? "minor" : "major");
      Close();
    }
    Open("time");
    Leaf("beats", s_.time.beats);
    Leaf("beat-type", s_.time.beatType);
    Close();
    // The bass clef for a tune that lies mostly below middle C.
    int64_t keys = 0, notes = 0;
    for (const WrittenSlot& w : s_.slots)
      if (w.key >= 0) keys += w.key, ++notes;
    const bool bass = notes > 0 && keys < 60 * notes;
    Open("clef");
    Leaf("sign", bass ? "F" : "G");
    Leaf("line", bass ? 4 : 2);
    Close();
    Close();
    const std::string bpm = Decimal(60e6 / static_cast<double>(s_.quarterUs));
    Open("direction");
    p_.PushAttribute("placement", "above");
    Open("direction-type");
    Open("metronome");
    Leaf("beat-unit", "quarter");
    Leaf("per-minute", bpm);
    Close();
    Close();
    Open("sound");
    p_.PushAttribute("tempo", bpm.c_str());
    Close();
    Close();
  }

  void StartMeasure() {
    Open("measure");
    p_.PushAttribute("number", measure_);
    if (implicit_ && measure_ == 0) p_.PushAttribute("implicit", "yes");
    if (first_) Attributes();
    first_ = false;
  }

  void EndMeasure(bool last) {
    if (last) {
      Open("barline");
      p_.PushAttribute("location", "right");
      Leaf("bar-style", "light-heavy");
      if (s_.repeats) {
        Open("repeat");
        p_.PushAttribute("direction", "backward");
        Close();
      }
      Close();
    }
    Close();
    ++measure_;
    left_ = bar_;
  }

  // One note head (or rest) of `length` divisions.
  void Head(const WrittenSlot& w, const struct Head& h, bool tieStop, bool tieStart, bool lyric) {
    Open("note");
    if (w.key < 0) {
      Empty("rest");
    } else {
      const Spelling sp = Spell(w.key, s_.key);
      Open("pitch");
      Leaf("step", std::string(1, sp.step));
      if (sp.alter != 0) Leaf("alter", sp.alter);
      Leaf("octave", sp.octave);
      Close();
    }
    Leaf("duration", h.length);
    if (tieStop) Tie("tie", "stop");
    if (tieStart) Tie("tie", "start");
    Leaf("voice", 1);
    Leaf("type", h.type->name);
    for (int i = 0; i < h.dots; ++i) Empty("dot");
    if (tieStop || tieStart) {
      Open("notations");
      if (tieStop) Tie("tied", "stop");
      if (tieStart) Tie("tied", "start");
      Close();
    }
    if (lyric) Lyric(w.words);
    Close();
  }

  void Tie(const char* name, const char* type) {
    Open(name);
    p_.PushAttribute("type", type);
    Close();
  }

  void Lyric(const std::string& words) {
    const std::string text(ScoreText(words));
    const Syllabic syllabic = SyllabicOf(goesOn_, words);
    goesOn_ = GoesOn(words);
    if (text.empty()) return;
    Open("lyric");
    p_.PushAttribute("number", "1");
    Leaf("syllabic", SyllabicName(syllabic));
    Leaf("text", text);
    Close();
  }

  // One head of the slot at a time, in bars opened as needed; the bar that
  // ends the piece gets the closing bar line.
  void Put(const WrittenSlot& w, const struct Head& h, bool tieStop, bool tieStart, bool lyric) {
    if (!opened_) StartMeasure();
    opened_ = true;
    Head(w, h, tieStop, tieStart, lyric);
    left_ -= h.length;
    total_ -= h.length;
    if (left_ == 0) {
      EndMeasure(total_ == 0);
      opened_ = false;
    }
  }

  // The slot as heads tied across bar lines and within bars.
  void Slot(const WrittenSlot& w, int64_t length) {
    const bool note = w.key >= 0;
    for (bool first = true; length > 0; first = false) {
      const struct Head h = LongestHead(std::min(length, left_), divisions_);
      length -= h.length;
      Put(w, h, note && !first, note && length > 0, first && !w.words.empty());
    }
  }

  void Notes() {
    measure_ = implicit_ ? 0 : 1;
    int64_t units = 0;
    // The slots that last a division or more, each with its length.
    std::vector<std::pair<const WrittenSlot*, int64_t>> slots;
    for (const WrittenSlot& w : s_.slots) {
      const int64_t from = Divisions(units);
      units += w.value;
      const int64_t length = Divisions(units) - from;
      if (w.value * divisions_ % s_.quarter != 0) ++offGrid_;
      if (length > 0) {
        slots.emplace_back(&w, length);
        total_ += length;
      } else if (w.key >= 0) {
        ++empty_;
      }
    }
    // The last bar is filled with rests.
    const int64_t fill = total_ <= left_ ? left_ - total_ : (bar_ - (total_ - left_) % bar_) % bar_;
    if (fill > 0) {
      slots.emplace_back(&rest_, fill);
      total_ += fill;
    }
    for (const auto& [w, length] : slots) Slot(*w, length);
  }

  const Score& s_;
  int64_t divisions_;
  int64_t bar_ = 0;
  int64_t left_ = 0;  // divisions left in the bar
  bool implicit_ = false;
  bool first_ = true;
  bool opened_ = false;
  bool goesOn_ = false;
  int measure_ = 1;
  int64_t total_ = 0;  // divisions still to write
  int offGrid_ = 0, empty_ = 0;
  std::size_t unfit_ = 0;  // characters left out of the text
  const WrittenSlot rest_;
  tinyxml2::XMLPrinter p_;
};

}  // namespace

MusicXml WriteMusicXml(const Score& score) {
  return Writer(score).Write();
}

}  // namespace varlo::convert
