/*
 * Reads a song file into slots and lays them out on a timeline in Wait units. ReadSongSlots draws
 * integers from a Reader over the whole file; PlaySchedule then walks the slots with a running
 * total that gives each note its start.
 */
#include "SongSchedule.h"

#include <fstream>
#include <iterator>

namespace varlo::bench {

namespace {

class Reader {
 public:
  explicit Reader(std::string bytes) : b_(std::move(bytes)) {}
  // Byte 26, the DOS end-of-file mark, ends the text even when bytes follow.
  bool AtEnd() const { return i_ >= b_.size() || b_[i_] == 26; }
  // An integer token: blanks and line ends skipped, then decimal or "$" hex.
  int Integer() {
    while (!AtEnd() && static_cast<uint8_t>(b_[i_]) <= 32) ++i_;
    std::string run;
    while (!AtEnd() && static_cast<uint8_t>(b_[i_]) > 32) run += b_[i_++];
    if (run.empty()) return 0;
    std::size_t at = (run[0] == '+' || run[0] == '-') ? 1 : 0;
    bool hex = at < run.size() && run[at] == '$';
    long v = std::stol(run.substr(at + (hex ? 1 : 0)), nullptr, hex ? 16 : 10);
    if (run[0] == '-') v = -v;
    // Wraps to a signed 16-bit value: $FFFF becomes -1, and 40000 becomes -25536, which
    // PlaySchedule's unsigned cast of a duration turns back into 40000.
    return static_cast<int16_t>(static_cast<uint16_t>(v));
  }
  void SkipLine() {
    while (!AtEnd() && b_[i_] != '\r') ++i_;
    if (!AtEnd()) ++i_;
    if (!AtEnd() && b_[i_] == '\n') ++i_;
  }

 private:
  std::string b_;
  std::size_t i_ = 0;
};

}  // namespace

std::vector<Slot> ReadSongSlots(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  Reader r(std::string(std::istreambuf_iterator<char>(in), {}));
  std::vector<Slot> slots;
  do {
    Slot s{};
    s.note = r.Integer();
    s.duration = r.Integer();
    r.SkipLine();
    slots.push_back(s);
  } while (!r.AtEnd() && slots.size() < 499);
  slots.push_back(Slot{0, 100});
  return slots;
}

Schedule PlaySchedule(const std::vector<Slot>& slots, int tempo, int interNote) {
  Schedule s;
  for (const Slot& slot : slots) {
    if (slot.note == -1) break;
    int64_t hold = tempo >= 1 ? int64_t{tempo} * static_cast<uint16_t>(slot.duration) : 0;
    // Rests advance the total but are not listed. With tempo 2, duration 100 and interNote 10, a
    // first note spans 0 to 200 and the next slot starts at 210.
    if (slot.note != 0) s.notes.push_back(Scheduled{slot.note, s.total, s.total + hold});
    s.total += hold + static_cast<uint16_t>(interNote);
  }
  return s;
}

}  // namespace varlo::bench
