#include "convert/melody/SongBuild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "convert/song/ConvertError.h"
#include "convert/song/Counted.h"
#include "convert/song/Longest.h"
#include "convert/song/SongInput.h"
#include "convert/song/Utf8Text.h"
#include "core/PitchTable.h"

namespace varlo::convert {

namespace {

constexpr int kLowest = 1, kHighest = 60;
constexpr int kMaxValue = 32767;
// What a load adds after the last line: an empty slot, played as a rest.
constexpr int kEmptyDuration = 100;

struct Counts {
  int moved = 0;
  std::vector<int> capped;  // the lines of notes longer than a Duration holds
  // Lines past the last: a silence of hours at the finest holds is more
  // rests than any integer counts.
  double cut = 0;
};

class Builder {
 public:
  Builder(Varlo& v, double unitUs)
      : v_(v), holdUs_(v.Tempo * unitUs), gapUs_(static_cast<uint16_t>(v.InterNote) * unitUs) {}

  // A slot of `note` whose hold ends as near `endUs` as a Duration can bring
  // it; the song's time then moves on by the hold and the gap.
  void Add(int note, double endUs, std::string_view words) {
    const int duration = DurationFor(endUs - now_);
    if (duration == kMaxValue && note != 0 && length_ < kMaxLines &&
        std::round((endUs - now_) / holdUs_) > kMaxValue)
      counts.capped.push_back(length_ + 1);
    // Past the last line the time still moves, so the silences that follow
    // stay silences, not rests.
    now_ += holdUs_ * duration + gapUs_;
    if (length_ >= kMaxLines) {
      ++counts.cut;
      return;
    }
    SongSlot& s = v_.Song[++length_];
    s.Note = static_cast<int16_t>(note);
    s.Duration = static_cast<int16_t>(duration);
    std::string syllable = Utf8ToCp437(words);
    syllable.erase(0, syllable.find_first_not_of(' ') == std::string::npos
                          ? syllable.size()
                          : syllable.find_first_not_of(' '));
    s.Syllable = syllable;
  }
  // `count` rests of the longest Duration, in one step whatever the count:
  // past the last line only the time and the count move.
  void AddLongestRests(double count) {
    const int lines = static_cast<int>(std::min(count, static_cast<double>(kMaxLines - length_)));
    for (int i = 0; i < lines; ++i) {
      SongSlot& s = v_.Song[++length_];
      s = SongSlot{};
      s.Note = 0;
      s.Duration = kMaxValue;
    }
    counts.cut += count - lines;
    now_ += count * (holdUs_ * kMaxValue + gapUs_);
  }
  double Now() const { return now_; }
  double GapUs() const { return gapUs_; }
  double HoldUs() const { return holdUs_; }
  int Length() const { return length_; }
  Counts counts;

 private:
  int DurationFor(double us) {
    if (holdUs_ <= 0 || us <= 0) return 0;
    return static_cast<int>(std::min<double>(std::round(us / holdUs_), kMaxValue));
  }
  Varlo& v_;
  double holdUs_, gapUs_;
  double now_ = 0;
  int length_ = 0;
};

int MovedIntoRange(int key, Counts& counts) {
  int index = key - kMidiKeyOffset;
  if (index >= kLowest && index <= kHighest) return index;
  ++counts.moved;
  while (index < kLowest) index += 12;
  while (index > kHighest) index -= 12;
  return index;
}

}  // namespace

void CheckPlayingTime(const Melody& melody) {
  const double lastUs =
      std::max(melody.endUs, melody.notes.empty() ? 0 : melody.notes.back().offUs);
  if (lastUs > kLongestUs)
    throw ConvertError{1, "the melody plays longer than 3 hours; too long for a song"};
}

std::vector<std::string> BuildSong(Varlo& v, const Melody& melody, double unitUs) {
  // Checked before anything is built, so that the work stays bounded by the
  // notes, never by the length of a silence.
  CheckPlayingTime(melody);
  Builder b(v, unitUs);
  Counts moves;
  const auto& notes = melody.notes;
  // A silence becomes a rest when it is closer to one than to none: the gap
  // after the slot before covers the rest. One longer than a Duration holds
  // is as many rests as it takes, each with its gap, the last the remainder.
  const double longestRest = b.HoldUs() * kMaxValue + b.GapUs();
  auto rest = [&](double untilUs) {
    const double past = untilUs - b.Now() - (longestRest + b.GapUs() / 2 + b.HoldUs() / 2);
    if (b.HoldUs() > 0 && past > 0) b.AddLongestRests(std::ceil(past / longestRest));
    if (untilUs - b.Now() > b.GapUs() / 2 + b.HoldUs() / 2) b.Add(0, untilUs - b.GapUs(), {});
  };
  // A file of Varlo's own marks where each rest starts, so that two in a row
  // stay two and one of no length stays; a rest lasts up to the next mark.
  // Marks sit on ticks: within half a Duration of a time they are at it.
  std::size_t marked = 0;
  const std::vector<double>& marks = melody.restsUs;
  auto rests = [&](double untilUs, double slackUs) {
    auto before = [&](std::size_t k) { return k < marks.size() && marks[k] < untilUs + slackUs; };
    for (; before(marked); ++marked) {
      rest(marks[marked]);
      b.Add(0, (before(marked + 1) ? marks[marked + 1] : untilUs) - b.GapUs(), {});
    }
    rest(untilUs);
  };
  for (std::size_t i = 0; i < notes.size(); ++i) {
    rests(notes[i].onUs, b.HoldUs() / 2);
    // A note followed too soon for its gap gives up the time: onsets keep
    // their places.
    double end = notes[i].offUs;
    if (i + 1 < notes.size()) end = std::min(end, notes[i + 1].onUs - b.GapUs());
    b.Add(MovedIntoRange(notes[i].key, moves), end, notes[i].words);
  }
  // A load adds an empty slot, played as a rest at the end: a trailing
  // silence holds it, unless the song was played up to its restart marker.
  const double empty = b.HoldUs() * kEmptyDuration + b.GapUs();
  rests(melody.endsAtRestart ? melody.endUs : melody.endUs - empty, -b.HoldUs() / 2);
  v.SongLength = static_cast<int16_t>(b.Length());

  std::vector<std::string> notices;
  if (v.Tempo < 1)
    notices.push_back("Tempo " + std::to_string(v.Tempo) +
                      " holds no note: every Duration is 0 (give --tempo)");
  if (moves.moved)
    notices.push_back(Counted(moves.moved, "note") +
                      " outside the 60 pitches moved by octaves into them");
  // Said line by line, up to a few: the user looks at each such note.
  constexpr std::size_t kShown = 5;
  const std::vector<int>& capped = b.counts.capped;
  for (std::size_t i = 0; i < capped.size() && i < kShown; ++i)
    notices.push_back("line " + std::to_string(capped[i]) +
                      ": a note longer than Duration 32767 holds, capped (its end is silent)");
  if (capped.size() > kShown)
    notices.push_back(Counted(capped.size() - kShown, "more note") + " capped");
  if (b.counts.cut > 0) {
    char more[32];
    std::snprintf(more, sizeof more, b.counts.cut < 1e15 ? "%.0f" : "%.3g", b.counts.cut);
    notices.push_back("the song cut to " + std::to_string(kMaxLines) + " lines (" + more +
                      " more left out)");
  }
  return notices;
}

}  // namespace varlo::convert
