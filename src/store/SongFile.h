// Song files: the reader shared by both loads, the start-up load, and the
// written form of the slots.
#pragma once

#include <optional>
#include <string_view>

#include "core/Varlo.h"
#include "platform/Files.h"
#include "platform/TextIn.h"
#include "platform/TextOut.h"

namespace varlo {

// How far into a file a song can reach: its 499 lines at 8 KiB each and
// more. A load reads no byte past it, so a file of any size (a disk image,
// gigabytes of blanks) is read in a moment; what lies beyond is no song.
inline constexpr uint64_t kSongReachBytes = 4u << 20;

// Reads up to 499 lines of the open file into slots 1.., no further than
// kSongReachBytes, closes it, resets the rest and leaves NotePos, SongLength
// and Pitch at the lines read + 1. A read error stops the program; the
// store is then as it was.
void LoadSlots(Varlo& v, TextIn& file);

// Why a load did not take: the error number, and the line of the file
// (from 1) where reading stopped.
struct LoadFailure {
  int error;
  int line;
};
// LoadSlots on the open file `name`, without stopping the program: the
// store, NotePos, SongLength and Pitch change only when the whole file was
// read; otherwise they stay as they were and the failure is given back.
std::optional<LoadFailure> TryLoadSlots(Varlo& v, TextIn& file, std::string_view name);
// SongName "oratel.vlo", opened checked and loaded. A greeting that is
// missing or does not read stops the program with a report whose second line
// names the file (and the line) and the way out.
void StartupLoad(Varlo& v);
// True when `name` opens and reads but holds something other than a song (a
// token that is not a number); false for a song, and for a file that cannot
// be opened or read.
bool HoldsNoSong(Files& files, std::string_view name);
// One slot as "Note Duration Syllable" and CR LF.
void WriteSlotLine(Varlo& v, TextOut& file, int slot);

// The three orders a song is saved in.
enum class SlotOrder { kForward, kReversed, kEvenThenOdd };
// Slots 1 to SongLength in `order`, one line each.
void WriteSlots(Varlo& v, TextOut& file, SlotOrder order);

}  // namespace varlo
