/*
 * Turns a played song into the bytes or the file of an output format, looked up by extension or
 * --format name in one constant table. MIDI on the grid, MusicXML and RTTTL first go through
 * ScoreFor, which settles the quarter note and checks the pickup; exactly timed MIDI and the
 * sketch work from the timeline itself. The web page carries the MIDI writer's result, so it
 * inherits that writer's notices. Audio returns no bytes but is encoded into a temporary file,
 * with I/O errors collected in Files and thrown after closing.
 */
#include "convert/Formats.h"

#include <string_view>

#include "convert/audio/Audio.h"
#include "convert/devices/RtttlWrite.h"
#include "convert/devices/Sketch.h"
#include "convert/midi/MidiGrid.h"
#include "convert/midi/MidiWrite.h"
#include "convert/score/Beat.h"
#include "convert/score/MusicXml.h"
#include "convert/score/Score.h"
#include "convert/song/ConvertError.h"
#include "convert/song/Counted.h"
#include "convert/song/Longest.h"
#include "convert/web/HtmlWrite.h"
#include "platform/Files.h"
#include "platform/TextOut.h"
#include "platform/sound/ShortestTone.h"

namespace varlo::convert {

namespace {

// The quarter note asked for, else the one the song's durations fit (said in
// `notices` when it is not QuarterNote).
int QuarterFor(const PlayedSong& song, std::vector<std::string>& notices) {
  const int preferred = QuarterOf(song.v, 0);
  // With a quarter note asked for, no better fit is searched and no notice is added.
  if (song.options.quarter) return preferred;
  // The rests at the end only fill the last bar, whatever their values.
  std::vector<int64_t> durations;
  // The cast reads Duration as 0 to 65535, so a value with the top bit set counts as long, not as
  // negative.
  for (int slot : song.played.played)
    durations.push_back(static_cast<uint16_t>(song.v.Song[slot].Duration));
  // One duration was pushed per played slot, so each pop drops the one of the rest at i - 1.
  // Durations 4, 4, 8 with a rest last become 4, 4; a song of rests alone leaves the list empty.
  for (std::size_t i = song.played.played.size();
       i > 0 && song.v.Song[song.played.played[i - 1]].Note == 0; --i)
    durations.pop_back();
  const Beat beat = SongBeat(durations, preferred);
  if (beat.found)
    notices.push_back("a quarter note of " + std::to_string(beat.quarter) +
                      ", which the song's durations fit (QuarterNote " + std::to_string(preferred) +
                      " would round " + std::to_string(RoundedAt(durations, preferred)) +
                      " of them); " + Counted(beat.rounded, "duration") +
                      " rounded; --quarter chooses another");
  // Returned whether or not a fit was found: `found` decides only about the notice.
  return beat.quarter;
}

// Settles the quarter note first, because the pickup is measured against it. The notices are
// appended to the caller's list.
Score ScoreFor(const PlayedSong& song, std::vector<std::string>& notices) {
  const Options& o = song.options;
  ScoreOptions so;
  so.quarter = QuarterFor(song, notices);
  so.time = o.time.value_or(TimeSignature{});
  so.key = o.key;
  // In the same unit as the quarter note. In 3/4 with a quarter of 4, a pickup of 12 gives 12 x 4
  // >= 3 x 4 x 4 and is refused, while 11 passes; multiplying out both sides avoids a rounded
  // division.
  so.pickup = o.pickup.value_or(0);
  so.title = song.title;
  // A pickup is less than a bar: beats x 4 / beatType quarter notes.
  if (static_cast<int64_t>(so.pickup) * so.time.beatType >=
      static_cast<int64_t>(so.time.beats) * 4 * so.quarter)
    throw ConvertError{kUsageStatus,
                       "--pickup " + std::to_string(so.pickup) + " is a bar or more (a bar of " +
                           std::to_string(so.time.beats) + "/" + std::to_string(so.time.beatType) +
                           " is " +
                           std::to_string(so.time.beats * 4 * so.quarter / so.time.beatType) +
                           " at a quarter note of " + std::to_string(so.quarter) + ")"};
  return ScoreOf(song.v, song.played, so, o.waitUnitUs);
}

// Exact timing skips the score, so no quarter note is searched and no notices arise.
Written WriteMidiFile(const PlayedSong& song) {
  if (song.options.exactTiming)
    return {WriteMidi(song.v, KeepShortestTone(song.played, kShortestToneNs), song.title,
                      QuarterUs(song.v, song.options.waitUnitUs)),
            {}};
  std::vector<std::string> notices;
  // ScoreFor fills `notices` before the grid is written, so the remark on the beat comes ahead of
  // the grid's own.
  GridMidi grid = WriteGridMidi(ScoreFor(song, notices));
  notices.insert(notices.end(), grid.notices.begin(), grid.notices.end());
  return {std::move(grid.bytes), std::move(notices)};
}

Written WriteScoreFile(const PlayedSong& song) {
  std::vector<std::string> notices;
  MusicXml xml = WriteMusicXml(ScoreFor(song, notices));
  notices.insert(notices.end(), xml.notices.begin(), xml.notices.end());
  return {std::move(xml.bytes), std::move(notices)};
}

#ifndef VARLO_VERSION
// Lets a build that sets no version compile; the page is then given "unknown".
#define VARLO_VERSION "unknown"
#endif

// The page offers the song's MIDI file as this converter writes it.
Written WritePage(const PlayedSong& song) {
  Written midi = WriteMidiFile(song);
  // Moves out only the bytes; midi.notices is still needed below. The title here is the one from
  // the options, empty when none was given, not song.title.
  PageExtras extras{song.options.title.value_or(""), std::move(midi.bytes), VARLO_VERSION};
  Written page{WriteHtml(song.v, song.played, extras), {}};
  for (std::string& n : midi.notices) page.notices.push_back("its MIDI file: " + std::move(n));
  return page;
}

// On the beat a score of the song is written in, so that its notes have
// the same values as there.
Written WriteRtttlFile(const PlayedSong& song) {
  std::vector<std::string> notices;
  // Built for its quarter note and tempo alone: the notes themselves are taken from song.played.
  const Score score = ScoreFor(song, notices);
  Rtttl r = WriteRtttl(song.v, song.played, song.title, score.quarter, score.quarterUs);
  notices.insert(notices.end(), r.notices.begin(), r.notices.end());
  return {std::move(r.text), std::move(notices)};
}

Written WriteSketchFile(const PlayedSong& song) {
  Sketch s = WriteSketch(song.v, KeepShortestTone(song.played, kShortestToneNs), song.title,
                         song.options.pin, song.options.waitUnitUs);
  return {std::move(s.text), std::move(s.notices)};
}

void CheckAudio(const std::string& ext, const Place& out) {
  if (!FindAudioFormat(ext))
    throw ConvertError{1, out.path + ": this build of libsndfile cannot write ." + ext};
}

// Encoded straight into the temporary file as it is rendered, so that memory
// stays small for any length of song.
void WriteAudioFile(const PlayedSong& song, const Place& out) {
  // Tested before the temporary file is created, so a refused song leaves nothing to clean up.
  if (song.played.end > kLongestNs)
    throw ConvertError{
        1, song.in.path + ": the song plays longer than 3 hours; too long for an audio file"};
  // Dereferenced untested, so CheckAudio must have accepted the extension first: Takes also lets
  // through audio extensions that FindAudioFormat does not know.
  const AudioFormat& format = *FindAudioFormat(ExtensionOf(out));
  Files files(out.folder);
  TextOut file(files);
  file.Create(out.name, NameMatch::kExact);
  // Without a descriptor the encoding is skipped, and the function goes on to the common error
  // report below.
  if (file.Descriptor() >= 0) {
    try {
      if (int e = Encode(InSamples(song.played), format, song.title, file.Descriptor()))
        files.SetPending(IoErrorFromErrno(e, true));
    } catch (ConvertError& e) {
      // Caught by reference, so the bare throw passes on the same error with the output's path in
      // front.
      e.message = out.path + ": " + e.message;
      throw;
    }
  }
  file.Close();
  // Asked after Close, so that one test covers creating, encoding and closing.
  if (int e = files.TakeIoError())
    throw ConvertError{1, out.path + ": cannot write: " + IoErrorText(e, true)};
}

// Searched from the top, and the first row that takes an extension wins. The audio row stands
// last, so the extensions listed above it keep their own writers.
constexpr Format kFormats[] = {
    {"vlo", "vlo", kSongFile, false, nullptr, nullptr, nullptr},
    {"mid midi kar rmi", "mid", kMidiFile, false, WriteMidiFile, nullptr, nullptr},
    {"musicxml", nullptr, kScoreFile, true, WriteScoreFile, nullptr, nullptr},
    {"html htm", nullptr, kWebPage, true, WritePage, nullptr, nullptr},
    {"rtttl txt", "rtttl", kRtttl, true, WriteRtttlFile, nullptr, nullptr},
    {"ino", nullptr, kSketch, true, WriteSketchFile, nullptr, nullptr},
    {nullptr, nullptr, kAudioFile, false, nullptr, WriteAudioFile, CheckAudio},
};

// Compares whole words and case, so `ext` must be lower case and without its dot. For "kar" the
// list "mid midi kar rmi" is cut to "midi kar rmi", then "kar rmi", where the first word matches;
// "mi" matches nothing.
bool Takes(const Format& f, const std::string& ext) {
  if (!f.extensions) return FindAudioFormat(ext) || IsAudioExtension(ext);
  for (std::string_view list = f.extensions; !list.empty();) {
    const std::size_t blank = list.find(' ');
    if (list.substr(0, blank) == ext) return true;
    // The last word has no blank after it; an empty list then ends the loop.
    list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
  }
  return false;
}

}  // namespace

// The pointer is into the constant table, so it stays valid and the caller must not free it.
const Format* FormatFor(const std::string& ext) {
  for (const Format& f : kFormats)
    if (Takes(f, ext)) return &f;
  return nullptr;
}

const Format* FormatNamed(const std::string& name) {
  // Rows without a name are skipped, as comparing with a null pointer is not allowed.
  for (const Format& f : kFormats)
    if (f.name && name == f.name) return &f;
  return nullptr;
}

}  // namespace varlo::convert
