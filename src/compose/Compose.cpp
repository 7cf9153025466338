#include "compose/Compose.h"

#include "compose/Recording.h"
#include "compose/SongDialogs.h"
#include "compose/Transformations.h"
#include "playback/Playback.h"

namespace varlo {

namespace {

// Whether a command changes a slot or SongLength: the song then has changes
// no save has written.
constexpr bool kChanges = true;

struct CommandEntry {
  Command code;
  void (*run)(Varlo& v);
  bool changes = false;
};

constexpr CommandEntry kCommands[] = {
    {Command::kWritenote, Writenote, kChanges},
    {Command::kDeleteNote, DeleteNote, kChanges},
    {Command::kRest, Rest},  // marks the song itself, as Escape can leave it
    {Command::kPlay, Play},
    {Command::kSaveSong, SaveSong},
    {Command::kReadSong, ReadSong},
    {Command::kClear, Clear},
    {Command::kHalveDurations, HalveDurations, kChanges},
    {Command::kDoubleDurations, DoubleDurations, kChanges},
    {Command::kTransposeUp, TransposeUp, kChanges},
    {Command::kTransposeDown, TransposeDown, kChanges},
    {Command::kRandomRaise, RandomRaise, kChanges},
    {Command::kQuicken, Quicken, kChanges},
    {Command::kRandomStretch, RandomStretch, kChanges},
    {Command::kJitterEven, JitterEven, kChanges},
    {Command::kJitterOdd, JitterOdd, kChanges},
    {Command::kRaiseScattered, RaiseScattered, kChanges},
    {Command::kLowerScattered, LowerScattered, kChanges},
    {Command::kWobbleDownUp, WobbleDownUp, kChanges},
    {Command::kWobbleUpDown, WobbleUpDown, kChanges},
    {Command::kSaveSongReversed, SaveSongReversed},
    {Command::kSaveSongEvenOdd, SaveSongEvenOdd},
    {Command::kAddPattern, AddPattern, kChanges},
    {Command::kRemovePattern, RemovePattern, kChanges},
    {Command::kTimeNote, TimeNote},  // likewise
    {Command::kNewQuarter, NewQuarter},
    {Command::kNewInit, NewInit},
};

}  // namespace

void Compose(Varlo& v, int16_t code) {
  for (const CommandEntry& entry : kCommands) {
    if (static_cast<int16_t>(entry.code) != code) continue;
    // Marked before it runs, so that a signal in its middle still keeps it.
    if (entry.changes) v.Unsaved = true;
    return entry.run(v);
  }
}

}  // namespace varlo
