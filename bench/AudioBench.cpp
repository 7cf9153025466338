/*
 * Checks the timing of a song rendered to WAV against the schedule its song file yields. The song
 * becomes a list of notes in Wait units, rough tones are found in the audio and refined to
 * switching samples using each note's expected frequency, and Compare turns the differences into
 * milliseconds. A failed read or too few tones returns early with error set and the figures at
 * their defaults.
 */
#include "AudioBench.h"

#include <algorithm>
#include <cmath>

#include "SongSchedule.h"
#include "WavRead.h"
#include "core/PitchTable.h"
#include "core/Varlo.h"
#include "harness/ToneEdges.h"
#include "platform/fake/FakePlatform.h"

namespace varlo::bench {

namespace {

struct Errors {
  double maxMs = 0, driftMs = 0;
};

// Switching samples against the schedule in Wait units.
Errors Compare(const std::vector<Switched>& tones, const Schedule& s, double unitUs, int rate) {
  auto ms = [&](int64_t samples) { return static_cast<double>(samples) * 1000.0 / rate; };
  auto units = [&](int64_t u) { return static_cast<double>(u) * unitUs / 1000.0; };
  // Lines the first tone up with the first note, so its switch-on error is zero by construction. A
  // tone starting at sample 4800 of a 48000 Hz file, for a note scheduled at 0, gives an origin of
  // 100 ms.
  const double origin = ms(tones[0].on) - units(s.notes[0].start);
  Errors e;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const double on = ms(tones[i].on) - origin, off = ms(tones[i].off) - origin;
    e.maxMs = std::max(
        {e.maxMs, std::fabs(on - units(s.notes[i].start)), std::fabs(off - units(s.notes[i].end))});
  }
  e.driftMs =
      ms(tones.back().off - tones.front().on) - units(s.notes.back().end - s.notes.front().start);
  return e;
}

// The frequency of each scheduled note, as the program's pitch table has it.
std::vector<int> NoteHz(const Schedule& s) {
  FakePlatform platform;
  Varlo v(platform);
  BuildPitchTable(v);
  std::vector<int> hz;
  for (const Scheduled& n : s.notes) hz.push_back(Hz(v, n.note));
  return hz;
}

}  // namespace

TimingFigures MeasureWavTiming(const std::string& wavPath, const std::string& songPath, int tempo,
                               int interNote, double unitUs) {
  TimingFigures f;
  const Schedule schedule = PlaySchedule(ReadSongSlots(songPath), tempo, interNote);
  Audio a;
  std::string readError;
  if (!wavcheck::ReadWav(wavPath, a, readError)) {
    f.error = "no readable WAV file at " + wavPath;
    return f;
  }
  std::vector<Tone> rough = RoughTones(a);
  const std::size_t want = schedule.notes.size();
  // An empty schedule must stop here because Compare indexes the first note and tone, and the
  // erase below needs at least as many tones as notes.
  if (want == 0 || rough.size() < want) {
    f.error = "the WAV holds " + std::to_string(rough.size()) + " tones, the song " +
              std::to_string(want) + " notes";
    return f;
  }
  rough.erase(rough.begin(), rough.end() - static_cast<std::ptrdiff_t>(want));
  std::vector<Switched> tones = SwitchingSamples(a, rough, NoteHz(schedule));
  for (const Switched& t : tones) f.worstResidual = std::max(f.worstResidual, t.residual);
  f.notes = static_cast<int>(want);
  const Errors e = Compare(tones, schedule, unitUs, a.rate);
  f.maxErrorMs = e.maxMs;
  f.driftMs = e.driftMs;

  return f;
}

}  // namespace varlo::bench
