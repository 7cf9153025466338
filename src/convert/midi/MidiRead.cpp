/*
 * Parses a Standard MIDI File into per-track event lists and turns ticks into microseconds.
 * ParseMidi strips a RIFF wrapper, reads the header, then hands each whole MTrk chunk to
 * ParseTrack; the reads go through Reader, which throws ConvertError rather than pass the end of
 * its bytes. Leniently read input is recorded in the MidiFile, and ReadingNotices words it.
 * TempoMap is built afterwards from the file's division and the tracks whose tempo events count.
 */
#include "convert/midi/MidiRead.h"

#include <algorithm>

#include "convert/song/ConvertError.h"
#include "convert/song/Counted.h"

namespace varlo::convert {

namespace {

// The MIDI standard's tempo until a tempo event comes: 120 quarter notes a minute.
constexpr uint32_t kDefaultTempoUs = 500'000;

// A cursor over bytes it does not own. It also keeps `path` by reference, so both must outlive it.
class Reader {
 public:
  Reader(std::string_view bytes, const std::string& path) : b_(bytes), path_(path) {}

  bool AtEnd() const { return at_ >= b_.size(); }
  std::size_t Left() const { return b_.size() - at_; }
  uint8_t U8() {
    Need(1);
    return static_cast<uint8_t>(b_[at_++]);
  }
  uint32_t U16() { return (U8() << 8) | U8(); }
  uint32_t U32() { return (U16() << 16) | U16(); }
  // Seven bits a byte, highest first, until a byte without the high bit: 0x87 0x40 gives 7 * 128 +
  // 64 = 960.
  uint32_t VarLen() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t c = U8();
      v = (v << 7) | (c & 0x7F);
      if (!(c & 0x80)) return v;
    }
    Damaged("a number longer than four bytes");
  }
  std::string_view Bytes(std::size_t n) {
    Need(n);
    std::string_view s = b_.substr(at_, n);
    at_ += n;
    return s;
  }
  [[noreturn]] void Damaged(const std::string& what) const {
    throw ConvertError{1, path_ + ": damaged MIDI file: " + what};
  }

 private:
  void Need(std::size_t n) const {
    if (Left() < n) Damaged("it ends in the middle of a chunk");
  }
  std::string_view b_;
  const std::string& path_;
  std::size_t at_ = 0;
};

// The Reader covers this track's chunk alone, so a bad length inside it cannot run into the next
// track. A track without an end event returns what it holds.
MidiTrack ParseTrack(Reader r, int& highDataBytes) {
  MidiTrack t;
  uint64_t tick = 0;
  uint8_t running = 0;
  while (!r.AtEnd()) {
    tick += r.VarLen();
    uint8_t status = r.U8();
    uint8_t first = 0;
    bool haveFirst = false;
    // Running status: a byte below 0x80 is already the first data byte of a message that repeats
    // the last channel status. After 90 3C 64, a delta and then 3E 64 is another note-on.
    if (status < 0x80) {
      if (running == 0) r.Damaged("a data byte without a status");
      first = status;
      haveFirst = true;
      status = running;
    }
    if (status == 0xFF) {
      const uint8_t type = r.U8();
      const std::string_view data = r.Bytes(r.VarLen());
      MidiEvent e;
      e.tick = tick;
      if (type == 0x51 && data.size() == 3) {
        e.kind = MidiEvent::kTempo;
        e.tempoUs = (static_cast<uint8_t>(data[0]) << 16) | (static_cast<uint8_t>(data[1]) << 8) |
                    static_cast<uint8_t>(data[2]);
        // A tempo of zero would put all later ticks at the same moment, so the previous tempo
        // stays.
        if (e.tempoUs == 0) continue;
      } else if (type == 0x05 || type == 0x01 || type == 0x06) {
        e.kind = type == 0x05   ? MidiEvent::kLyric
                 : type == 0x01 ? MidiEvent::kText
                                : MidiEvent::kMarker;
        e.text = std::string(data);
      } else if (type == 0x03) {
        e.kind = MidiEvent::kName;
        e.text = std::string(data);
      } else if (type == 0x2F) {
        e.kind = MidiEvent::kEnd;
        t.events.push_back(e);
        break;
      } else {
        continue;
      }
      t.events.push_back(std::move(e));
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      // The contents are skipped, but the delta before them is already in `tick`, so later events
      // keep their time.
      r.Bytes(r.VarLen());
      continue;
    }
    if (status >= 0xF0) r.Damaged("a system message inside a track");
    running = status;
    uint8_t a = haveFirst ? first : r.U8();
    const uint8_t kind = status & 0xF0;
    // Program change and channel pressure carry one data byte, the other channel messages two.
    const bool two = kind != 0xC0 && kind != 0xD0;
    uint8_t b = two ? r.U8() : 0;
    // Players take the low 7 bits of a data byte that has the high bit set.
    highDataBytes += (a > 127) + (b > 127);
    a &= 0x7F;
    b &= 0x7F;
    if (kind == 0xC0) {
      MidiEvent e;
      e.tick = tick;
      e.kind = MidiEvent::kProgram;
      e.channel = status & 0x0F;
      e.key = a;
      t.events.push_back(e);
    }
    if (kind == 0x90 || kind == 0x80) {
      MidiEvent e;
      e.tick = tick;
      // A note-on with velocity 0 is a note-off, which running status makes common.
      e.kind = (kind == 0x90 && b > 0) ? MidiEvent::kNoteOn : MidiEvent::kNoteOff;
      e.channel = status & 0x0F;
      e.key = a;
      t.events.push_back(e);
    }
  }
  return t;
}

// The MIDI file inside a RIFF RMID file: its "data" chunk.
std::string_view Unwrapped(std::string_view bytes, const std::string& path) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF") return bytes;
  if (bytes.substr(8, 4) != "RMID")
    throw ConvertError{1, path + ": not a MIDI file (a RIFF file of another kind)"};
  Reader r(bytes.substr(12), path);
  while (r.Left() >= 8) {
    const std::string_view id = r.Bytes(4);
    const uint32_t le = r.U32();
    // RIFF lengths are little-endian, unlike MIDI's, so the four bytes are swapped: 0x10000000
    // becomes 16.
    const uint32_t length =
        ((le & 0xFF) << 24) | ((le & 0xFF00) << 8) | ((le >> 8) & 0xFF00) | (le >> 24);
    // Clipped to what is left, so a wrapped file cut short still yields its whole tracks.
    const std::string_view chunk = r.Bytes(std::min<std::size_t>(length, r.Left()));
    if (id == "data") return chunk;
    if (length % 2 && r.Left() > 0) r.U8();  // RIFF pads chunks to an even length
  }
  throw ConvertError{1, path + ": not a MIDI file (a RIFF MIDI file without its data)"};
}

}  // namespace

MidiFile ParseMidi(std::string_view whole, const std::string& path) {
  const std::string_view bytes = Unwrapped(whole, path);
  if (bytes.size() < 14 || bytes.substr(0, 4) != "MThd")
    throw ConvertError{1, path + ": not a MIDI file"};
  Reader r(bytes, path);
  r.Bytes(4);
  const uint32_t headerLength = r.U32();
  if (headerLength < 6) r.Damaged("a header too short");
  // A Reader of its own for the declared length: a header longer than six bytes is passed over
  // whole, and `r` stands at the first chunk.
  Reader header(r.Bytes(headerLength), path);
  MidiFile f;
  f.format = static_cast<int>(header.U16());
  const uint32_t tracks = header.U16();
  f.division = static_cast<uint16_t>(header.U16());
  if (f.format > 2) r.Damaged("an unknown format " + std::to_string(f.format));
  if (f.division == 0) r.Damaged("a division of 0");
  std::size_t chunks = 0;  // MTrk chunks begun, whole or not
  while (f.tracks.size() < tracks && r.Left() >= 8) {
    const std::string_view id = r.Bytes(4);
    const uint32_t length = r.U32();
    // Counted before the length check, so a track cut short makes `chunks` exceed the tracks kept.
    // With the third of three cut, that is 3 against 2: "inside track 3 of 3".
    if (id == "MTrk") ++chunks;
    // Players play the tracks that came whole; the notice says what was lost.
    if (length > r.Left()) break;
    const std::string_view chunk = r.Bytes(length);
    if (id == "MTrk") f.tracks.push_back(ParseTrack(Reader(chunk, path), f.highDataBytes));
  }
  if (f.tracks.size() < tracks) {
    const bool inside = chunks > f.tracks.size();
    f.cut = std::string("the file ends ") + (inside ? "inside" : "after") + " track " +
            std::to_string(inside ? chunks : f.tracks.size()) + " of " + std::to_string(tracks);
  }
  return f;
}

std::vector<std::string> ReadingNotices(const MidiFile& f) {
  std::vector<std::string> lines;
  if (!f.cut.empty()) lines.push_back(f.cut + ": the whole tracks before it read");
  if (f.highDataBytes)
    lines.push_back(Counted(f.highDataBytes, "data byte") +
                    " above 127 read as their low 7 bits, as players read them");
  return lines;
}

TempoMap::TempoMap(uint16_t division, const std::vector<const MidiTrack*>& tempoTracks) {
  if (division & 0x8000) {
    // Frames per second and ticks per frame; tempo changes do not apply.
    const int fps = -static_cast<int8_t>(division >> 8);
    const int perFrame = division & 0xFF;
    const double rate = (fps == 29 ? 29.97 : fps) * std::max(1, perFrame);
    changes_.push_back({0, 0, 1e6 / std::max(1.0, rate)});
    return;
  }
  std::vector<std::pair<uint64_t, uint32_t>> tempos;
  for (const MidiTrack* t : tempoTracks)
    for (const MidiEvent& e : t->events)
      if (e.kind == MidiEvent::kTempo) tempos.emplace_back(e.tick, e.tempoUs);
  // Stable, so of several tempos at one tick the last in track order is the one that stays below.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  changes_.push_back({0, 0, static_cast<double>(kDefaultTempoUs) / division});
  for (const auto& [tick, us] : tempos) {
    // UsAt sees only the changes added so far, which is why they must be added in tick order. At
    // division 480, a change to 250000 at tick 480 starts at 500000 us, and tick 960 is then at
    // 750000.
    const double at = UsAt(tick);
    // Replaces a change at the same tick, the default at tick 0 included; `at` is the same for
    // both.
    if (changes_.back().tick == tick) changes_.pop_back();
    changes_.push_back({tick, at, static_cast<double>(us) / division});
  }
}

double TempoMap::UsAt(uint64_t tick) const {
  // Finds the first change after `tick`; the one before it is in force. The constructor puts a
  // change at tick 0, so there is one for every tick.
  auto it = std::upper_bound(changes_.begin(), changes_.end(), tick,
                             [](uint64_t t, const Change& c) { return t < c.tick; });
  const Change& c = *(it == changes_.begin() ? it : std::prev(it));
  return c.us + static_cast<double>(tick - c.tick) * c.usPerTick;
}

}  // namespace varlo::convert
