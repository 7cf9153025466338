/*
 * Runs one conversion or listing from the command line and returns its exit status. Run answers
 * help, version and listing first, then takes the kind of both files from their extensions and
 * refuses pairs that do not fit before the song or melody is read. The three converters share a
 * pattern: a Varlo state on a platform that only handles files, settings from a folder, options
 * laid over them, then the song, with the output written near the end. A failure travels as a
 * ConvertError, which Run turns into one line on the error stream and a status.
 */
#include "convert/Cli.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "convert/EndingSignals.h"
#include "convert/Formats.h"
#include "convert/LoadableName.h"
#include "convert/Options.h"
#include "convert/audio/Audio.h"
#include "convert/devices/RtttlRead.h"
#include "convert/melody/GridSong.h"
#include "convert/melody/Melody.h"
#include "convert/melody/PartList.h"
#include "convert/melody/Parts.h"
#include "convert/melody/SongBuild.h"
#include "convert/midi/GridRead.h"
#include "convert/midi/MidiRead.h"
#include "convert/midi/OwnEvents.h"
#include "convert/song/ConvertError.h"
#include "convert/song/Counted.h"
#include "convert/song/DescriptorInput.h"
#include "convert/song/Place.h"
#include "convert/song/SongInput.h"
#include "convert/song/Timeline.h"
#include "convert/song/Utf8Text.h"
#include "core/PitchTable.h"
#include "platform/BytesIn.h"
#include "platform/Cp437.h"
#include "platform/Printable.h"
#include "platform/Temporaries.h"
#include "platform/TextOut.h"
#include "platform/WaitUnit.h"
#include "store/SongFile.h"

#ifndef VARLO_VERSION
// Has to be a string literal, because kVersion joins it to its neighbours at compile time.
#define VARLO_VERSION "unknown"
#endif

namespace varlo::convert {

namespace {

// This is a printf format: Run fills its one %s with ExtraFormats, and a literal percent sign
// added here would have to be doubled. kUsageTail is printed as it stands.
constexpr const char* kUsageHead =
    "usage: varlo-convert [options] INPUT OUTPUT\n"
    "       varlo-convert --list MIDIFILE|RTTTLFILE\n"
    "\n"
    "A Varlo song (.vlo) to audio (.wav, .flac, .ogg%s) as \"@\" plays it,\n"
    "to MIDI (.mid), to a score (.musicxml), to a web page that shows and plays\n"
    "it as Varlo does (.html), to an RTTTL ringtone (.rtttl, .txt) or to an\n"
    "Arduino sketch (.ino); or the melody of a MIDI file (.mid) or an RTTTL\n"
    "string (.rtttl, .txt) to a Varlo song (.vlo).\n"
    "\n";
constexpr char kVersion[] =
    "varlo-convert " VARLO_VERSION "\n" VARLO_COPYRIGHT
    "\nMIT License: free to use, copy, change and share, without warranty.\n";
constexpr const char* kUsageTail =
    "  -h, --help, --version\n"
    "\n"
    "An option that does not apply to the conversion is refused (see the table in\n"
    "man varlo-convert). Settings come from tempo.cfg in the song's folder (for a\n"
    "MIDI file, the output's folder), else the defaults. Nothing but OUTPUT is ever\n"
    "written.\n";

// Far above any real MIDI file; a file of nothing but notes this large
// still parses in about 150 MB.
constexpr std::size_t kMaxMidiBytes = 4u << 20;
// A song of 499 lines of the longest numbers and syllables is about 12 KB.
constexpr std::size_t kMaxSongBytes = 4u << 20;
// The state's platform while a song is read or written: files only.
class FilePlatform : public Platform {
 public:
  bool KeyWaiting() override { return false; }
  // Answers at once with a blank, so code that asks for a key cannot hold up a conversion.
  uint8_t ReadKeyChar() override { return ' '; }
  void ToneOn(int) override {}
  void ToneOff() override {}
  void Wait(uint16_t) override {}
  void WaitRepeated(int, uint16_t) override {}
  void HoldMessage(int) override {}
};

// The usage text and the error in Run already name wav, flac and ogg, so only the others are
// listed. Each comes with its own leading comma, as in ", .opus, .mp3", and an empty result fits
// both places too.
std::string ExtraFormats() {
  std::string s;
  for (const AudioFormat& f : AudioFormats()) {
    const std::string ext = f.extension;
    if (ext != "wav" && ext != "flac" && ext != "ogg") s += ", ." + ext;
  }
  return s;
}

// The Kind of a file for the option table, from its extension; 0 when none.
unsigned KindOf(const std::string& ext) {
  // An extension with no format gives 0, which matches no kind and so ends in one of the usage
  // errors in Run.
  const Format* f = FormatFor(ext);
  return f ? static_cast<unsigned>(f->kind) : 0u;
}

// Belongs after ReadSettings, so that an option wins over the folder's settings. The casts narrow
// to 16 bits without a check, so the values must already lie within that range.
void ApplyOverrides(Varlo& v, const Options& o) {
  if (o.tempo) v.Tempo = static_cast<int16_t>(*o.tempo);
  if (o.gap) v.InterNote = static_cast<int16_t>(*o.gap);
  if (o.quarter) v.QuarterNote = static_cast<int16_t>(*o.quarter);
}

// The program's standard input and output, for "-".
struct Streams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

// One line on stderr. Names from outside are in it (paths, titles, the
// environment's values): their control characters show as "?".
void Say(std::ostream& err, const std::string& line) {
  err << "varlo-convert: " << Printable(line) << "\n";
}

bool IsStandard(const Place& p) {
  return p.path == "-";
}

// Through the file layer: a temporary file renamed over the old one only
// when complete, so a failure leaves no partial file and the old one intact.
// "-" is standard output, written as it comes.
void WriteOutput(const Place& out, const std::string& bytes, Streams& io) {
  if (IsStandard(out)) {
    io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings a full disk or a closed pipe to light in the stream's state before it is
    // tested.
    io.out.flush();
    if (!io.out) throw ConvertError{1, "standard output: cannot write"};
    return;
  }
  Files files(out.folder);
  TextOut file(files);
  file.Create(out.name, NameMatch::kExact);
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece)
    file.Write(std::string_view(bytes).substr(at, kPiece));
  // One check after Close covers creating, writing and closing, because the file layer holds an
  // error until it is taken.
  file.Close();
  if (int e = files.TakeIoError())
    throw ConvertError{1, out.path + ": cannot write: " + IoErrorText(e, true)};
}

std::string ReadWhole(const Place& in, Streams& io) {
  std::string bytes;
  if (IsStandard(in)) {
    bytes = ReadStandardInput(io.in, kMaxMidiBytes);
  } else {
    Files files(in.folder);
    bytes = ReadBytes(files, in.name, kMaxMidiBytes);
    // Fetched before TakeIoError takes the error away. When there is such a text it replaces the
    // path and error message, with the folder put in front unless that is the current one.
    const std::string why = files.PendingWhy();
    if (int e = files.TakeIoError())
      throw ConvertError{1, why.empty()        ? in.path + ": " + IoErrorText(e)
                            : in.folder == "." ? why
                                               : in.folder + "/" + why};
  }
  // Can fire only when a reader hands back more than the limit it was given; a reader that cut the
  // input exactly there would let a shortened file reach the parser.
  if (bytes.size() > kMaxMidiBytes)
    throw ConvertError{1, in.path + ": larger than 4 MiB, too large to be taken for a melody"};
  return bytes;
}

// A title given as an option wins, even an empty one. Standard input has no name to take a title
// from, and a file name that is not valid UTF-8 is read as code page 437, so that the name yields
// UTF-8 either way.
std::string TitleOf(const Options& o, const Place& in) {
  if (o.title) return *o.title;
  if (IsStandard(in)) return {};
  const std::string stem = StemOf(in);
  return IsUtf8(stem) ? stem : Cp437ToUtf8(stem);
}

void SongToFile(const Options& o, const Place& in, const Place& out, const std::string& ext,
                Streams& io) {
  // The dereference needs an extension that FormatFor knows; Run has made sure of it by refusing
  // output kinds a song cannot become.
  const Format& format = *FormatFor(ext);
  // Comes before the song is read, so an output the format refuses is reported first.
  if (format.check) format.check(ext, out);
  FilePlatform p;
  Varlo v(p);
  BuildPitchTable(v);
  ReadSettings(v, in.folder);
  ApplyOverrides(v, o);
  const std::size_t unmapped =
      IsStandard(in) ? LoadSongBytes(v, ReadStandardInput(io.in, kMaxSongBytes)) : LoadSong(v, in);
  if (unmapped > 0)
    Say(io.err, in.path + ": " + Counted(unmapped, "letter") + (unmapped == 1 ? " has" : " have") +
                    " no code page 437 form, written as \"?\"");
  // A format marked `once` gets a single pass, whatever number of loops was asked for.
  const Timeline t = PlayTimeline(v, o.waitUnitUs, format.once ? 1 : o.loops);
  const std::string title = TitleOf(o, in);
  const PlayedSong song{v, t, o, title, in};
  // A streaming format takes the place and writes there itself, so neither WriteOutput nor the
  // notices below apply to it.
  if (format.stream) return format.stream(song, out);
  Written written;
  try {
    written = format.write(song);
  } catch (ConvertError& e) {
    // Caught by non-const reference so that the input's path is added to the exception itself; the
    // bare throw then passes on that same object.
    e.message = in.path + ": " + e.message;
    throw;
  }
  // The notices come after the write, so a failed write reports its error alone.
  WriteOutput(out, written.bytes, io);
  for (const std::string& n : written.notices) Say(io.err, out.path + ": " + n);
}

// The song in `v` into `out`, as a save writes it.
void WriteSong(Varlo& v, const Place& out, Streams& io) {
  // The state's file layer may still point elsewhere, so it is turned to the output's folder
  // before the song is created there.
  v.files().SetFolder(out.folder);
  TextOut song(v.files());
  if (IsStandard(out)) {
    song.Stream(
        [&io](std::string_view bytes) {
          io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
          // The result tells TextOut whether this piece got out, flush included; without the flush
          // a failure could stay hidden in the stream's buffer.
          return io.out.flush().good();
        },
        "-");
  } else {
    song.Create(out.name, NameMatch::kExact);
  }
  WriteSlots(v, song, SlotOrder::kForward);
  song.Close();
  if (int e = v.files().TakeIoError())
    throw ConvertError{1, out.path + ": cannot write: " + IoErrorText(e, true)};
}

// Tries up to three readings, from the most exact down: a grid song that ReadGridSong recognises,
// then the melody fitted to the file's own beat, then the melody at its timing as it sounds. Each
// fills `v`, and their notices are gathered and said only once the song is written.
void MidiToSong(const Options& o, const Place& in, const Place& out, Streams& io) {
  const MidiFile file = ParseMidi(ReadWhole(in, io), in.path);
  FilePlatform p;
  Varlo v(p);
  ReadSettings(v, out.folder);
  ApplyOverrides(v, o);
  std::vector<std::string> notices;
  // A file taken here skips the melody path whole, so the track, channel, trim and exact timing
  // options have no effect on it.
  if (auto grid = ReadGridSong(v, file)) {
    notices = std::move(*grid);
  } else {
    Melody melody = ExtractMelody(file, o.track, o.channel, in.path);
    notices = melody.notices;
    // A long silence before the tune is most often a file's count-in or a
    // part that enters late.
    constexpr double kLongLeadInUs = 4e6;
    // Needs at least one note in the melody, since front() of an empty list is undefined. The time
    // is copied, so the notice still tells the old silence after TrimLeadIn has changed the notes.
    const double leadIn = melody.notes.front().onUs;
    char seconds[32];
    // An onset of 4500000 microseconds shows as "4.5 s" and, being over 4 seconds, brings the hint
    // about --trim; one of 3900000 brings none.
    std::snprintf(seconds, sizeof seconds, "%.1f s", leadIn / 1e6);
    if (o.trim && leadIn > 0) {
      TrimLeadIn(melody);
      notices.push_back(std::string("the ") + seconds +
                        " of silence before the first note left out");
    } else if (leadIn > kLongLeadInUs) {
      notices.push_back(std::string("the tune starts after ") + seconds +
                        " of silence; --trim starts the song at its first note");
    }
    // On the file's own beat, unless asked for the timing as it sounds or
    // the file is Varlo's own at that timing.
    std::optional<std::vector<std::string>> beat;
    try {
      // Checked after any trimming, so silence that was left out does not count.
      CheckPlayingTime(melody);
      // `beat` stays empty when exact timing is asked for, when the file is Varlo's own at that
      // timing, or when BuildGridSong finds no fit. Only in the last case can the next test give
      // its notice, and then only if the melody has no quarter length.
      if (!o.exactTiming && !IsOwnExact(file)) beat = BuildGridSong(v, melody, o.waitUnitUs);
      if (!o.exactTiming && !IsOwnExact(file) && !beat && melody.quarterUs <= 0)
        notices.push_back("the file changes tempo: read at its timing as it sounds");
      // Only the chosen side is evaluated, so BuildSong does not run over a song that
      // BuildGridSong has already put into `v`.
      for (std::string& n : beat ? *beat : BuildSong(v, melody, o.waitUnitUs))
        notices.push_back(std::move(n));
    } catch (ConvertError& e) {
      e.message = in.path + ": " + e.message;
      throw;
    }
    // Has to wait until the notes are in `v`, because the lines are appended to them. Tracks count
    // from 1, hence the index one lower, and a result of 0 means no line was left out and gives no
    // notice.
    if (melody.endsAtRestart)
      if (const int left = AppendLinesFromMarker(
              v, file.tracks[static_cast<std::size_t>(melody.track - 1)], kMaxLines))
        notices.push_back("the song cut to " + std::to_string(kMaxLines) + " lines (" +
                          std::to_string(left) + " after its restart marker left out)");
  }
  WriteSong(v, out, io);
  for (const std::string& n : notices) Say(io.err, in.path + ": " + n);
}

void ListMidi(const Place& in, Streams& io) {
  const MidiFile file = ParseMidi(ReadWhole(in, io), in.path);
  // The table goes to the output stream and the notices to the error stream, so a redirected
  // listing holds nothing but the table.
  io.out << ListParts(FindParts(file));
  for (const std::string& n : ReadingNotices(file)) Say(io.err, in.path + ": " + n);
}

// An RTTTL file's strings; a line too long is said before the file's size.
std::vector<RtttlLine> RtttlStrings(const Place& in, const std::string& bytes) {
  std::vector<RtttlLine> lines = RtttlLines(bytes, in.path);
  if (bytes.size() > kMaxMidiBytes)
    throw ConvertError{1, in.path + ": larger than 4 MiB, too large for a file of ringtones"};
  if (lines.empty()) throw ConvertError{1, in.path + ": no RTTTL string in it"};
  return lines;
}

// Does not judge the size itself, unlike ReadWhole: RtttlStrings does that, after it has looked at
// the lines.
std::string ReadBounded(const Place& in, Streams& io) {
  if (IsStandard(in)) return ReadStandardInput(io.in, kMaxMidiBytes);
  Files files(in.folder);
  std::string bytes = ReadBytes(files, in.name, kMaxMidiBytes);
  if (int e = files.TakeIoError()) throw ConvertError{1, in.path + ": " + IoErrorText(e)};
  return bytes;
}

// The string as a melody: its notes one after the other, moved down by
// octaves where it reaches above the 60 pitches.
Melody MelodyOf(const RtttlTune& tune) {
  constexpr int kC4 = 27, kHighest = 60;
  // Starting from kC4 is harmless: a rest has a negative semitone and lies below it, so rests
  // never cause a shift.
  int highest = kC4;
  for (const RtttlNote& n : tune.notes) highest = std::max(highest, kC4 + n.semitone);
  // One shift serves the whole tune, which keeps its intervals. A highest semitone of 40 gives 27
  // + 40 = 67, above 60, so the shift is -12 and the top pitch 55; a semitone of 50 gives 77 and
  // needs -24, ending at 53.
  int shift = 0;
  while (highest + shift > kHighest) shift -= 12;
  Melody m;
  double now = 0;
  for (const RtttlNote& n : tune.notes) {
    // A rest adds no note but still moves the clock: after a note of 500000 microseconds and a
    // rest of 250000, the next note starts at 750000.
    if (n.semitone >= 0) {
      MelodyNote note;
      note.onUs = now;
      note.offUs = now + n.us;
      note.key = kC4 + n.semitone + shift + kMidiKeyOffset;
      m.notes.push_back(note);
    }
    now += n.us;
  }
  // Taken from the clock and not from the last note, so rests at the end count towards the length.
  m.endUs = now;
  if (shift)
    m.notices.push_back("the tune moved down " +
                        Counted(static_cast<std::size_t>(-shift / 12), "octave") +
                        " into Varlo's 60 pitches");
  return m;
}

void RtttlToSong(const Options& o, const Place& in, const Place& out, Streams& io) {
  const std::string bytes = ReadBounded(in, io);
  const std::vector<RtttlLine> lines = RtttlStrings(in, bytes);
  // A track of 0 means none was named, and the first string is taken. The number counts from 1, as
  // ListRtttl prints it.
  const int pick = o.track ? o.track : 1;
  if (pick > static_cast<int>(lines.size()))
    throw ConvertError{1, in.path + ": --track " + std::to_string(pick) + ", but it holds " +
                              Counted(lines.size(), "string")};
  const RtttlTune tune = ReadRtttl(lines[static_cast<std::size_t>(pick - 1)], in.path);
  const Melody melody = MelodyOf(tune);
  FilePlatform p;
  Varlo v(p);
  ReadSettings(v, out.folder);
  ApplyOverrides(v, o);
  // Starts with the notice about moved octaves, so that it is said before those of BuildSong.
  std::vector<std::string> notices = melody.notices;
  try {
    for (std::string& n : BuildSong(v, melody, o.waitUnitUs)) notices.push_back(std::move(n));
  } catch (ConvertError& e) {
    e.message = in.path + ": " + e.message;
    throw;
  }
  WriteSong(v, out, io);
  for (const std::string& n : notices) Say(io.err, in.path + ": " + n);
}

// Each string: its number for --track, its line, notes, length and name.
void ListRtttl(const Place& in, Streams& io) {
  const std::string bytes = ReadBounded(in, io);
  const std::vector<RtttlLine> lines = RtttlStrings(in, bytes);
  io.out << "string  line  notes  seconds  name\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The try stands inside the loop so that one unreadable string is reported and the others are
    // still listed. The numbers come from `i`, so the gap it leaves does not shift those that
    // --track takes.
    try {
      const RtttlTune tune = ReadRtttl(lines[i], in.path);
      std::string name;
      // The unsigned type matters: the bytes of a UTF-8 letter are 128 or more and would be
      // negative as signed chars, fall below 32 and turn into "?".
      for (unsigned char c : IsUtf8(tune.name) ? tune.name : Cp437ToUtf8(tune.name))
        name += c < 32 || c == 127 ? '?' : static_cast<char>(c);
      char row[64];
      std::snprintf(row, sizeof row, "%6zu %5d %6zu %8.1f  ", i + 1, tune.line, tune.notes.size(),
                    tune.us / 1e6);
      // The name is kept out of `row`, whose fixed size would cut a long one.
      io.out << row << name << "\n";
    } catch (const ConvertError& e) {
      Say(io.err, e.message);
    }
  }
}

// The extension a file is taken by: its own, or for "-" the one --format
// names (with "-" for both, the input's; the output is the other).
std::string FormatOf(const Options& o, const Place& p, bool input, bool otherStandard) {
  // A real path is taken by its own extension, whatever --format says.
  if (p.path != "-") return ExtensionOf(p);
  if (o.format.empty())
    throw ConvertError{kUsageStatus,
                       "\"-\" needs --format mid, --format rtttl or --format vlo (audio, score, "
                       "web page and sketch formats need a file name)"};
  // Reached for the output when both files are "-". With --format mid the input is mid and the
  // output vlo; with --format vlo the input is vlo and the output mid; rtttl gives vlo. With only
  // the output on "-", --format names the output itself.
  if (!input && otherStandard) return o.format == "vlo" ? "mid" : "vlo";
  return o.format;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Descriptor 0 is standard input. The stream keeps a pointer to this buffer, so the buffer is
  // declared first and destroyed last.
  DescriptorInput standard(0);
  std::istream in(&standard);
  return Run(args, in, out, err);
}

int Run(const std::vector<std::string>& args, std::istream& stdIn, std::ostream& out,
        std::ostream& err) {
  Streams io{stdIn, out, err};
  // Set before anything is written, so that each temporary file of this run carries the prefix.
  SetTemporaryPrefix(kTemporaryPrefix);
  try {
    const Options o = ParseOptions(args, std::getenv("VARLO_WAIT_UNIT_US"));
    if (o.help) {
      const std::string extra = ExtraFormats();
      // Room for the format, the inserted text and the closing zero; the two characters of %s are
      // not printed, so this is slightly more than needed.
      std::vector<char> head(std::char_traits<char>::length(kUsageHead) + extra.size() + 1);
      std::snprintf(head.data(), head.size(), kUsageHead, extra.c_str());
      out << head.data() << OptionHelp() << kUsageTail;
      return 0;
    }
    if (o.version) {
      out << kVersion;
      return 0;
    }
    // Comes after help and version, which therefore print without it. The warning does not stop
    // the conversion.
    const std::string unitWarning = WaitUnitWarning(std::getenv("VARLO_WAIT_UNIT_US"));
    if (!unitWarning.empty()) Say(err, unitWarning);
    const bool anyStandard = std::find(o.files.begin(), o.files.end(), "-") != o.files.end();
    if (!o.format.empty() && !anyStandard)
      throw ConvertError{kUsageStatus,
                         "--format names the format of \"-\" (standard input or output), and "
                         "no file is \"-\""};
    if (o.list) {
      // The count is tested first, so `o.files[0]` is not touched when no file was given; a wrong
      // count gives kind 0 and the usage error below.
      const unsigned kind =
          o.files.size() == 1 ? KindOf(FormatOf(o, PlaceOf(o.files[0]), true, false)) : 0;
      if (kind != kMidiFile && kind != kRtttl)
        throw ConvertError{kUsageStatus,
                           "--list takes one MIDI or RTTTL file (see varlo-convert --help)"};
      CheckApplies(o, kind, kListing);
      if (kind == kRtttl) {
        ListRtttl(PlaceOf(o.files[0]), io);
      } else {
        ListMidi(PlaceOf(o.files[0]), io);
      }
      return 0;
    }
    if (o.files.size() != 2)
      throw ConvertError{kUsageStatus,
                         "give an INPUT and an OUTPUT file (see varlo-convert --help)"};
    const Place in = PlaceOf(o.files[0]);
    const Place outPlace = PlaceOf(o.files[1]);
    // Each call is told whether the other file is "-" as well, because --format then names the
    // input and the output follows from it.
    const std::string inExt = FormatOf(o, in, true, IsStandard(outPlace));
    const std::string outExt = FormatOf(o, outPlace, false, IsStandard(in));
    const unsigned inKind = KindOf(inExt);
    const unsigned outKind = KindOf(outExt);
    // This test and the two after it each apply to one known input kind. An unknown input passes
    // all three and is reported by the fourth, so a bad output is named only when the input is
    // understood.
    if (inKind == kSongFile && outKind != kAudioFile && outKind != kMidiFile &&
        outKind != kScoreFile && outKind != kWebPage && outKind != kRtttl && outKind != kSketch)
      throw ConvertError{kUsageStatus, outPlace.path +
                                           ": unknown extension (a song converts to .wav, "
                                           ".flac, .ogg" +
                                           ExtraFormats() +
                                           ", .mid, .musicxml, .html, .rtttl, .txt or .ino)"};
    if (inKind == kMidiFile && outKind != kSongFile)
      throw ConvertError{kUsageStatus,
                         outPlace.path + ": unknown extension (a MIDI file converts to .vlo)"};
    if (inKind == kRtttl && outKind != kSongFile)
      throw ConvertError{kUsageStatus,
                         outPlace.path + ": unknown extension (an RTTTL file converts to .vlo)"};
    // Past this point the input is one of three kinds, which is what lets the last branch below
    // take MIDI without asking.
    if (inKind != kSongFile && inKind != kMidiFile && inKind != kRtttl)
      throw ConvertError{kUsageStatus, in.path +
                                           ": unknown extension (the input is a song, .vlo, "
                                           "MIDI, .mid, or RTTTL, .rtttl or .txt)"};
    CheckApplies(o, inKind, outKind);
    // Standard output has no file name that Varlo would have to load later, so it is left out of
    // the check.
    if (outKind == kSongFile && !IsStandard(outPlace)) CheckLoadable(outPlace);
    // A link or a second name for the input would have it written over.
    if (OutputIsInput(in, outPlace))
      throw ConvertError{
          1, outPlace.path + ": the same file as the input " + in.path + "; nothing written"};
    if (inKind == kSongFile) {
      // Only this converter needs the extension, since a song has many output formats while the
      // other two write a song.
      SongToFile(o, in, outPlace, outExt, io);
    } else if (inKind == kRtttl) {
      RtttlToSong(o, in, outPlace, io);
    } else {
      MidiToSong(o, in, outPlace, io);
    }
    return 0;
  } catch (const ConvertError& e) {
    // Only ConvertError ends here as a message and a status; any other exception goes on to the
    // caller.
    Say(err, e.message);
    return e.status;
  }
}

}  // namespace varlo::convert
