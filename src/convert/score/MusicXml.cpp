#include "convert/score/MusicXml.h"

#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "convert/score/Beat.h"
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

// The slots up to the last note: the rests after it only fill the last bar,
// whatever their values.
std::size_t SoundingSlots(const Score& s) {
  std::size_t n = s.slots.size();
  while (n > 0 && s.slots[n - 1].key < 0) --n;
  return n;
}

// Durations per quarter note as the score counts them: the fewest that
// write every value (FitsGrid), else 64th notes and rounding.
int64_t DivisionsOf(const Score& s) {
  int64_t d = 1;
  auto fits = [&](int64_t value) { return FitsGrid(value, s.quarter, d); };
  const auto end = s.slots.begin() + static_cast<std::ptrdiff_t>(SoundingSlots(s));
  while (d < kFinestDivisions &&
         !(fits(s.pickup) &&
           std::all_of(s.slots.begin(), end, [&](const WrittenSlot& w) { return fits(w.value); })))
    d *= 2;
  // A bar of eighths needs at least two divisions to the quarter, and so on.
  return std::max<int64_t>(d, s.time.beatType / 4);
}

struct TempoMark {
  const char* unit;
  int64_t perMinute;
};

// Quarter notes a minute as a metronome mark: the quarter's when it is a
// whole number, else an eighth's or a half's that is, else the nearest
// whole number of quarters.
TempoMark TempoMarkOf(double quarters) {
  constexpr double kExact = 0.005;
  const struct {
    const char* unit;
    double per;
  } units[] = {{"quarter", 1}, {"eighth", 2}, {"half", 0.5}};
  for (const auto& u : units) {
    const double n = quarters * u.per;
    if (n >= 1 && std::abs(n - std::round(n)) < kExact)
      return {u.unit, static_cast<int64_t>(std::llround(n))};
  }
  return {"quarter", std::max<int64_t>(1, std::llround(quarters))};
}

class Writer {
 public:
  explicit Writer(const Score& s) : s_(s), divisions_(DivisionsOf(s)) {
    bar_ = s.time.beats * 4 * divisions_ / s.time.beatType;
    length_ = bar_;
    const int64_t pickup = Divisions(s.pickup);
    if (!FitsGrid(s.pickup, s.quarter, 16)) ++offGrid_;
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
    // The mark a musician writes, in whole beats a minute. The sound's tempo
    // is whole too: LilyPond takes no other (a MIDI file keeps the exact one).
    const double quarters = 60e6 / static_cast<double>(s_.quarterUs);
    const TempoMark mark = TempoMarkOf(quarters);
    Open("direction");
    p_.PushAttribute("placement", "above");
    Open("direction-type");
    Open("metronome");
    Leaf("beat-unit", mark.unit);
    Leaf("per-minute", mark.perMinute);
    Close();
    Close();
    Open("sound");
    p_.PushAttribute("tempo", std::to_string(std::max<int64_t>(1, std::llround(quarters))).c_str());
    Close();
    Close();
  }

  // A head in its bar: at `at` divisions from the start of a full bar, with
  // its beams from the first (eighths) to the fourth (64ths).
  struct Placed {
    const WrittenSlot* w;
    struct Head h;
    bool tieStop, tieStart, lyric;
    int64_t at;
    std::array<const char*, 4> beams;
  };

  void StartMeasure() {
    Open("measure");
    p_.PushAttribute("number", measure_);
    if (implicit_ && measure_ == 0) p_.PushAttribute("implicit", "yes");
    if (first_) Attributes();
    first_ = false;
    if (shortTime_) {
      Open("attributes");
      Open("time");
      Leaf("beats", shortTime_->beats);
      Leaf("beat-type", shortTime_->beatType);
      Close();
      Close();
    }
  }

  // The time signature of a bar of `length` divisions: the song's beat or a
  // shorter one (1.5 quarter notes are 3/8).
  TimeSignature TimeOf(int64_t length) const {
    int type = s_.time.beatType;
    while (type < 64 && length * type % (4 * divisions_) != 0) type *= 2;
    return {static_cast<int>(length * type / (4 * divisions_)), type};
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
    left_ = length_ = bar_;
  }

  // One note head (or rest) of `length` divisions.
  void Head(const Placed& p) {
    const WrittenSlot& w = *p.w;
    const struct Head& h = p.h;
    const bool tieStop = p.tieStop, tieStart = p.tieStart;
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
    for (int level = 0; level < 4 && p.beams[level]; ++level) {
      Open("beam");
      p_.PushAttribute("number", level + 1);
      p_.PushText(p.beams[level]);
      Close();
    }
    if (tieStop || tieStart) {
      Open("notations");
      if (tieStop) Tie("tied", "stop");
      if (tieStart) Tie("tied", "start");
      Close();
    }
    if (p.lyric) Lyric(w);
    Close();
  }

  void Tie(const char* name, const char* type) {
    Open(name);
    p_.PushAttribute("type", type);
    Close();
  }

  void Lyric(const WrittenSlot& w) {
    const std::string& words = w.words;
    const std::string text(ScoreText(words));
    Syllabic syllabic = SyllabicOf(goesOn_, words);
    if (&w == lastWords_) syllabic = goesOn_ ? Syllabic::kEnd : Syllabic::kSingle;
    goesOn_ = GoesOn(words);
    if (text.empty()) return;
    Open("lyric");
    p_.PushAttribute("number", "1");
    Leaf("syllabic", SyllabicName(syllabic));
    Leaf("text", text);
    Close();
  }

  // One head of the slot at a time, gathered bar by bar; a full bar is
  // written with its beams, and the bar that ends the piece gets the closing
  // bar line.
  void Put(const WrittenSlot& w, const struct Head& h, bool tieStop, bool tieStart, bool lyric) {
    barHeads_.push_back({&w, h, tieStop, tieStart, lyric, length_ - left_, {}});
    left_ -= h.length;
    total_ -= h.length;
    if (left_ == 0) {
      Beam(barHeads_);
      StartMeasure();
      for (const Placed& p : barHeads_) Head(p);
      barHeads_.clear();
      EndMeasure(total_ == 0);
    }
  }

  // Eighths and shorter beamed within a beat (eighths alone within half a
  // bar of 4/4, as MuseScore and LilyPond group them), a rest or a longer
  // note breaking the beam; a shorter note's further beams join its
  // neighbours' of the same value, else hook towards the group.
  void Beam(std::vector<Placed>& heads) const {
    auto beams = [](const Placed& p) {
      if (p.w->key < 0) return 0;
      const int sixtyFourths = p.h.type->sixtyFourths;
      return sixtyFourths <= 1   ? 4
             : sixtyFourths <= 2 ? 3
             : sixtyFourths <= 4 ? 2
             : sixtyFourths <= 8 ? 1
                                 : 0;
    };
    // The end of the beamable run from `i` within a group of `span`.
    auto run = [&](std::size_t i, int64_t span) {
      std::size_t j = i;
      const int64_t group = heads[i].at / span;
      while (j < heads.size() && beams(heads[j]) > 0 && heads[j].at / span == group &&
             heads[j].at + heads[j].h.length <= (group + 1) * span)
        ++j;
      return j;
    };
    const bool common = s_.time.beats == 4 && s_.time.beatType == 4;
    for (std::size_t i = 0; i < heads.size();) {
      std::size_t j = run(i, BeatLength());
      if (common) {
        const std::size_t half = run(i, 2 * BeatLength());
        if (std::all_of(heads.begin() + static_cast<std::ptrdiff_t>(i),
                        heads.begin() + static_cast<std::ptrdiff_t>(half),
                        [&](const Placed& p) { return beams(p) == 1; }))
          j = std::max(j, half);
      }
      if (j - i >= 2) {
        for (int level = 1; level <= 4; ++level) {
          for (std::size_t k = i; k < j; ++k) {
            if (beams(heads[k]) < level) continue;
            const bool before = k > i && beams(heads[k - 1]) >= level;
            const bool after = k + 1 < j && beams(heads[k + 1]) >= level;
            heads[k].beams[level - 1] = before && after ? "continue"
                                        : after         ? "begin"
                                        : before        ? "end"
                                        : k == i        ? "forward hook"
                                                        : "backward hook";
          }
        }
      }
      i = std::max(j, i + 1);
    }
  }

  // The divisions of a beat: a dotted quarter in 6/8, 9/8 and 12/8.
  int64_t BeatLength() const {
    const int64_t note = 4 * divisions_ / s_.time.beatType;
    const bool compound = s_.time.beatType >= 8 && s_.time.beats > 3 && s_.time.beats % 3 == 0;
    return std::max<int64_t>(1, compound ? 3 * note : note);
  }

  // The next rest of a silence as a copyist writes it: within a beat, the
  // longest part of the beat its place is a multiple of (a sixteenth, then
  // an eighth); from a beat on, whole beats at once, else what is left. In
  // a bar of an even number of beats, only a rest from its start crosses
  // its middle.
  int64_t RestPiece(int64_t length) const {
    const int64_t beat = BeatLength();
    const int64_t at = length_ - left_;
    const int64_t into = at % beat;
    if (into == 0) {
      int64_t piece = std::min(left_, length >= beat ? length / beat * beat : length);
      const int64_t middle = bar_ / 2;
      if (bar_ / beat % 2 == 0 && at > 0 && at < middle && at + piece > middle) piece = middle - at;
      return piece;
    }
    const int64_t room = std::min(length, beat - into);
    for (int64_t part = beat; part >= 1; part /= 2)
      if (into % part == 0 && part <= room) return part;
    return room;
  }

  // The slot as heads tied across bar lines and within bars.
  void Slot(const WrittenSlot& w, int64_t length) {
    const bool note = w.key >= 0;
    for (bool first = true; length > 0; first = false) {
      // A repeating song's last bar lasts what is left of the pass, in a
      // time of its own, so that the repeat adds no silence.
      if (s_.repeats && !first_ && barHeads_.empty() && left_ == bar_ && total_ < bar_) {
        left_ = length_ = total_;
        shortTime_ = TimeOf(total_);
      }
      const struct Head h =
          LongestHead(note ? std::min(length, left_) : RestPiece(length), divisions_);
      length -= h.length;
      Put(w, h, note && !first, note && length > 0, first && !w.words.empty());
    }
  }

  void Notes() {
    measure_ = implicit_ ? 0 : 1;
    int64_t units = 0;
    // The slots that last a division or more, each with its length.
    std::vector<std::pair<const WrittenSlot*, int64_t>> slots;
    const std::size_t sounding = SoundingSlots(s_);
    for (const WrittenSlot& w : s_.slots) {
      const int64_t from = Divisions(units);
      units += w.value;
      const int64_t length = Divisions(units) - from;
      if (&w - s_.slots.data() < static_cast<std::ptrdiff_t>(sounding) &&
          !FitsGrid(w.value, s_.quarter, 16))
        ++offGrid_;
      if (length > 0) {
        // A silence of many rest slots is written as one.
        if (w.key < 0 && !slots.empty() && slots.back().first->key < 0) {
          slots.back().second += length;
        } else {
          slots.emplace_back(&w, length);
        }
        total_ += length;
      } else if (w.key >= 0) {
        ++empty_;
      }
    }
    // The silence after the last note only fills its bar, unless the song
    // repeats: then it is part of every pass. The last bar is filled with
    // rests.
    if (!s_.repeats && !slots.empty() && slots.back().first->key < 0) {
      total_ -= slots.back().second;
      slots.pop_back();
    }
    int64_t fill = total_ <= left_ ? left_ - total_ : (bar_ - (total_ - left_) % bar_) % bar_;
    if (s_.repeats && total_ > left_) fill = 0;
    if (fill > 0) {
      if (!slots.empty() && slots.back().first->key < 0) {
        slots.back().second += fill;
      } else {
        slots.emplace_back(&rest_, fill);
      }
      total_ += fill;
    }
    // A word that goes on past the last syllable ends there.
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
      if (!it->first->words.empty()) {
        lastWords_ = it->first;
        break;
      }
    for (const auto& [w, length] : slots) Slot(*w, length);
  }

  const Score& s_;
  int64_t divisions_;
  int64_t bar_ = 0;
  int64_t left_ = 0;  // divisions left in the bar
  bool implicit_ = false;
  bool first_ = true;
  std::vector<Placed> barHeads_;
  bool goesOn_ = false;
  int measure_ = 1;
  int64_t total_ = 0;  // divisions still to write
  int offGrid_ = 0, empty_ = 0;
  std::size_t unfit_ = 0;  // characters left out of the text
  const WrittenSlot rest_;
  const WrittenSlot* lastWords_ = nullptr;
  int64_t length_ = 0;                      // of the bar being written
  std::optional<TimeSignature> shortTime_;  // of a repeating song's short last bar
  tinyxml2::XMLPrinter p_;
};

}  // namespace

MusicXml WriteMusicXml(const Score& score) {
  return Writer(score).Write();
}

}  // namespace varlo::convert
