#include "compose/Compose.h"

#include "compose/Recording.h"
#include "compose/SongDialogs.h"
#include "compose/Transformations.h"
#include "playback/Playback.h"

namespace varlo {

namespace {

struct CommandEntry {
  Command code;
  void (*run)(Varlo& v);
};

constexpr CommandEntry kCommands[] = {
    {Command::kWritenote, Writenote},
    {Command::kDeleteNote, DeleteNote},
    {Command::kRest, Rest},
    {Command::kPlay, Play},
    {Command::kSaveSong, SaveSong},
    {Command::kReadSong, ReadSong},
    {Command::kClear, Clear},
    {Command::kHalveDurations, HalveDurations},
    {Command::kDoubleDurations, DoubleDurations},
    {Command::kTransposeUp, TransposeUp},
    {Command::kTransposeDown, TransposeDown},
    {Command::kRandomRaise, RandomRaise},
    {Command::kQuicken, Quicken},
    {Command::kRandomStretch, RandomStretch},
    {Command::kJitterEven, JitterEven},
    {Command::kJitterOdd, JitterOdd},
    {Command::kRaiseScattered, RaiseScattered},
    {Command::kLowerScattered, LowerScattered},
    {Command::kWobbleDownUp, WobbleDownUp},
    {Command::kWobbleUpDown, WobbleUpDown},
    {Command::kSaveSongReversed, SaveSongReversed},
    {Command::kSaveSongEvenOdd, SaveSongEvenOdd},
    {Command::kAddPattern, AddPattern},
    {Command::kRemovePattern, RemovePattern},
    {Command::kTimeNote, TimeNote},
    {Command::kNewQuarter, NewQuarter},
    {Command::kNewInit, NewInit},
};

}  // namespace

void Compose(Varlo& v, int16_t code) {
  for (const CommandEntry& entry : kCommands) {
    if (static_cast<int16_t>(entry.code) == code) return entry.run(v);
  }
}

}  // namespace varlo
