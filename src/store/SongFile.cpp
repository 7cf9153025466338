#include "store/SongFile.h"

#include <algorithm>
#include <memory>
#include <string>

#include "core/SongStore.h"
#include "platform/BytesIn.h"
#include "platform/ProgramExit.h"
#include "platform/TextIn.h"
#include "platform/TextOut.h"

namespace varlo {

namespace {

// A load stops when the counter reaches the last slot, so slot 500 is never
// read into.
constexpr int16_t kLoadCap = kSlots;

struct ReadFailure {
  int error;
  uint64_t at;  // the bytes read when it failed
};

// The song a load builds before it is taken into the store.
struct LoadedSong {
  std::array<SongSlot, kSlots + 1> Song;
  int16_t count = 1;  // the lines read + 1
};

// The read loop of both loads, on a copy of the store.
std::optional<ReadFailure> ReadSlots(Files& files, TextIn& file, LoadedSong& out) {
  file.Reach(kSongReachBytes);
  int16_t n = 1;
  for (;;) {
    SongSlot& slot = out.Song[n];
    slot.Note = file.ReadInt();
    if (int e = files.TakeIoError()) return ReadFailure{e, file.Consumed()};
    slot.Duration = file.ReadInt();
    if (int e = files.TakeIoError()) return ReadFailure{e, file.Consumed()};
    slot.Syllable = file.ReadText(SyllableText::kMax);
    file.SkipLine();
    ++n;
    bool ended = file.Eof();
    if (int e = files.TakeIoError()) return ReadFailure{e, file.Consumed()};
    if (ended || n == kLoadCap) break;
  }
  file.Close();
  if (int e = files.TakeIoError()) return ReadFailure{e, file.Consumed()};
  out.count = n;
  return std::nullopt;
}

void Commit(Varlo& v, const LoadedSong& song) {
  v.Song = song.Song;
  v.Pitch = song.count;
  if (v.Pitch < kLoadCap) ResetSlots(v, v.Pitch);
  v.NotePos = v.Pitch;
  v.SongLength = v.Pitch;
}

// The line ends from here to the end of the text: CR LF, a lone CR and a lone
// LF each end one line, as an editor shows them. Stops at a read error.
int CountLineEnds(TextIn& in) {
  constexpr std::size_t kPiece = 4096;
  int ends = 0;
  for (;;) {
    std::string piece = in.ReadText(kPiece);
    ends += static_cast<int>(std::count(piece.begin(), piece.end(), '\n'));
    if (piece.size() == kPiece) continue;
    if (in.Eof()) return ends;
    in.SkipLine();  // a CR, and the LF after it
    ++ends;
  }
}

// The line of the file where `failure` stood: the line of the bad token, or
// the line after the last one for a read that broke off.
int FailureLine(Files& files, std::string_view name, const ReadFailure& failure) {
  if (failure.error == kInvalidNumber)
    return static_cast<int>(TokenEndingAt(files, name, failure.at).line);
  TextIn whole(files);
  whole.Open(name);
  whole.Reach(kSongReachBytes);
  const int total = CountLineEnds(whole);
  files.TakeIoError();
  return total + 1;
}

}  // namespace

void LoadSlots(Varlo& v, TextIn& file) {
  LoadedSong song{v.Song};
  if (std::optional<ReadFailure> failure = ReadSlots(v.files(), file, song)) {
    throw RunError(failure->error, "LoadSlots");
  }
  Commit(v, song);
}

std::optional<LoadFailure> TryLoadSlots(Varlo& v, TextIn& file, std::string_view name) {
  LoadedSong song{v.Song};
  if (std::optional<ReadFailure> failure = ReadSlots(v.files(), file, song)) {
    file.Close();
    return LoadFailure{failure->error, FailureLine(v.files(), name, *failure)};
  }
  Commit(v, song);
  return std::nullopt;
}
void StartupLoad(Varlo& v) {
  // A greeting that is missing or does not read has one way out, since the
  // first run writes every demo that is not a song.
  constexpr std::string_view kWayOut = ": delete tempo.cfg to write the demo songs again";
  v.SongName = "oratel.vlo";
  Files& files = v.files();
  TextIn file(files);
  file.Open(v.SongName);
  if (files.Pending()) {
    const bool missing = files.Pending() == kFileNotFound;
    std::string why = missing ? "oratel.vlo is missing" : files.PendingWhy();
    ProgramExit e = RunError(files.TakeIoError(), "StartupLoad");
    if (!why.empty()) e.report += "\n" + why + (missing ? std::string(kWayOut) : ".");
    throw e;
  }
  if (std::optional<LoadFailure> failure = TryLoadSlots(v, file, v.SongName)) {
    ProgramExit e = RunError(failure->error, "LoadSlots");
    e.report += "\noratel.vlo: " +
                std::string(failure->error == kInvalidNumber ? "no number" : "a read error") +
                " in line " + std::to_string(failure->line) + std::string(kWayOut);
    throw e;
  }
}

bool HoldsNoSong(Files& files, std::string_view name) {
  TextIn file(files);
  file.Open(name);
  if (files.TakeIoError() != 0) return false;
  auto song = std::make_unique<LoadedSong>();
  std::optional<ReadFailure> failure = ReadSlots(files, file, *song);
  return failure && failure->error == kInvalidNumber;
}

void WriteSlotLine(Varlo& v, TextOut& file, int slot) {
  const SongSlot* s = v.Slot(slot);
  if (!s) return;
  file.WriteInt(s->Note);
  file.Write(" ");
  file.WriteInt(s->Duration);
  file.Write(" ");
  file.Write(s->Syllable);
  file.WriteLn();
}

void WriteSlots(Varlo& v, TextOut& file, SlotOrder order) {
  const int length = v.SongLength;
  switch (order) {
    case SlotOrder::kForward:
      for (int i = 1; i <= length; ++i) WriteSlotLine(v, file, i);
      break;
    case SlotOrder::kReversed:
      for (int i = length; i >= 1; --i) WriteSlotLine(v, file, i);
      break;
    case SlotOrder::kEvenThenOdd:
      for (int i = 2; i <= length; i += 2) WriteSlotLine(v, file, i);
      for (int i = 1; i <= length; i += 2) WriteSlotLine(v, file, i);
      break;
  }
}

}  // namespace varlo
