// Arbitrary bytes as a MIDI file for varlo-convert: parsed, reduced to one
// voice and built into song slots as the converter does, in memory, at a few
// settings. A file it cannot read is refused with a ConvertError; any other
// gives a song a load reads back: at most 499 lines, every Duration within
// 0..32767, every Note a rest or one of the 60 pitches, every syllable a song
// line can hold; a melody longer than 3 hours is refused before any slot is
// built. CI gives each input 2 s: the work grows with the notes, never with
// the length of a silence.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "convert/Options.h"
#include "convert/melody/GridSong.h"
#include "convert/melody/Melody.h"
#include "convert/melody/SongBuild.h"
#include "convert/midi/GridRead.h"
#include "convert/midi/MidiRead.h"
#include "convert/song/ConvertError.h"
#include "convert/song/Longest.h"
#include "convert/song/SongInput.h"

namespace varlo::fuzz {
namespace {

// Far beyond what a seed needs, small enough that one input stays quick.
constexpr std::size_t kMaxInput = 8 << 10;

struct Settings {
  int16_t tempo, gap;
  double unitUs = kDefaultWaitUnitUs;
};
// The defaults, fine holds, no hold with the widest gap, the longest, and
// the finest a wait unit gives (a silence of hours is then ~1e304 rests).
constexpr Settings kSettings[] = {{30, 100}, {1, 0},         {0, -1},
                                  {-5, 3},   {32767, 32767}, {1, 0, 1e-300}};

void CheckMelody(const convert::Melody& m) {
  Require(!m.notes.empty(), "a melody without notes");
  Require(m.track >= 1 && m.channel >= 1 && m.channel <= 16, "a melody from no track or channel");
  double last = 0;
  for (const convert::MelodyNote& n : m.notes) {
    Require(std::isfinite(n.onUs) && std::isfinite(n.offUs), "a note at no finite time");
    Require(n.onUs >= last && n.offUs > n.onUs, "melody notes out of order or of no length");
    Require(n.key >= 0 && n.key <= 127, "a note outside the MIDI keys");
    last = n.offUs;
  }
  for (const std::string& line : m.notices)
    Require(line.find('\n') == std::string::npos, "a notice of more than one line");
}

void CheckSong(const Varlo& v) {
  Require(v.SongLength >= 1 && v.SongLength <= convert::kMaxLines,
          "a song of no lines or more than a load reads");
  const SongSlot none;
  for (int i = 0; i <= kSlots; ++i) {
    const SongSlot& s = v.Song[i];
    if (i == 0 || i > v.SongLength) {
      Require(s.Note == none.Note && s.Duration == none.Duration && s.Syllable.empty(),
              "a slot outside the song was written");
      continue;
    }
    Require(s.Duration >= 0, "a Duration below 0");
    Require(s.Note == 0 || (s.Note >= 1 && s.Note <= 60), "a Note outside the 60 pitches");
    Require(s.Syllable.size() <= SyllableText::kMax, "a syllable too long");
    Require(s.Syllable.str().find_first_of(std::string_view("\n\r\x1a", 3)) == std::string::npos,
            "a syllable that ends a line or the text");
  }
}

}  // namespace
}  // namespace varlo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace varlo;
  using namespace varlo::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), std::min(size, kMaxInput));
  convert::MidiFile file;
  try {
    file = convert::ParseMidi(bytes, "in.mid");
  } catch (const convert::ConvertError& e) {
    Require(e.status == 1 && e.message.starts_with("in.mid: "), "a refusal without the path");
    return 0;
  }
  Require(file.format >= 0 && file.format <= 2 && file.division != 0, "a header let through");

  // A file that says it is on the beat grid is read slot for slot: any
  // Note and Duration a song line holds, at most 499 lines.
  {
    FakePlatform p;
    Varlo v{p};
    if (auto notices = convert::ReadGridSong(v, file)) {
      Require(v.SongLength >= 0 && v.SongLength <= convert::kMaxLines, "a grid song too long");
      for (int i = v.SongLength + 1; i <= kSlots; ++i)
        Require(v.Song[i].Duration == SongSlot{}.Duration && v.Song[i].Syllable.empty(),
                "a slot outside the grid song was written");
      for (const std::string& line : *notices)
        Require(line.find('\n') == std::string::npos, "a notice of more than one line");
    }
  }

  // The first track and channel with notes, as by default, and one picked
  // by the input's size, as --track and --channel pick.
  const int picks[][2] = {{0, 0},
                          {1 + static_cast<int>(size % 3), 1 + static_cast<int>(size % 16)}};
  for (const auto& pick : picks) {
    convert::Melody melody;
    try {
      melody = convert::ExtractMelody(file, pick[0], pick[1], "in.mid");
    } catch (const convert::ConvertError& e) {
      Require(e.status == 1 && e.message.starts_with("in.mid: "), "a refusal without the path");
      continue;
    }
    CheckMelody(melody);
    for (const Settings& s : kSettings) {
      FakePlatform p;
      Varlo v{p};
      v.Tempo = s.tempo;
      v.InterNote = s.gap;
      try {
        for (const std::string& line : convert::BuildSong(v, melody, s.unitUs))
          Require(line.find('\n') == std::string::npos, "a notice of more than one line");
      } catch (const convert::ConvertError& e) {
        Require(e.status == 1 &&
                    std::max(melody.endUs, melody.notes.back().offUs) > convert::kLongestUs,
                "a melody within 3 hours refused");
        Require(v.Song[1].Duration == SongSlot{}.Duration, "a refused melody built");
        continue;
      }
      CheckSong(v);
      // On the file's beat too, within the same bound of time.
      FakePlatform gp;
      Varlo grid{gp};
      grid.Tempo = s.tempo;
      grid.InterNote = s.gap;
      if (auto notices = convert::BuildGridSong(grid, melody, s.unitUs))
        for (const std::string& line : *notices)
          Require(line.find('\n') == std::string::npos, "a notice of more than one line");
      Require(grid.SongLength >= 0 && grid.SongLength <= convert::kMaxLines,
              "a grid song too long");
    }
  }
  return 0;
}
