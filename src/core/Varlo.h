// The whole state of one run of Varlo. Every procedure takes it; the fields
// carry the names the program's parts use for them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Platform.h"
#include "platform/Text.h"

namespace varlo {

constexpr int16_t kSlots = 500;

// The settings a folder without a settings file starts with.
constexpr int16_t kDefaultTempo = 30;
constexpr int16_t kDefaultInterNote = 100;
constexpr int16_t kDefaultQuarterNote = 400;

using SyllableText = FixedText<12>;

struct SongSlot {
  int16_t Note = 0;
  int16_t Duration = 100;
  SyllableText Syllable;
};

struct Varlo {
  explicit Varlo(Platform& p) : platform(p) {}

  Platform& platform;

  // Slots 1 to 500; index 0 is never used.
  std::array<SongSlot, kSlots + 1> Song{};
  int16_t SongLength = 1;
  int16_t NotePos = 1;
  // The pitch cursor, and the counter of most bulk operations.
  int16_t Pitch = 27;
  uint8_t LastKey = ' ';

  int16_t Tempo = kDefaultTempo;
  int16_t InterNote = kDefaultInterNote;
  int16_t QuarterNote = kDefaultQuarterNote;
  // Tempo and InterNote as last read from or written to the settings file:
  // what the quit writes back, so that "-" lasts only for its session.
  int16_t ConfigTempo = kDefaultTempo;
  int16_t ConfigInterNote = kDefaultInterNote;

  FixedText<20> SongName;
  // The song has changes no save has written; a run that ends otherwise than
  // by Q then keeps it in a rescue file.
  bool Unsaved = false;
  FixedText<255> Marker;
  int16_t MarkerRow = 2;

  // Indices 1 to 60; index 0 is never used.
  std::array<int32_t, 61> PitchHz{};

  // The state of RandomBelow: 0 at start, never seeded, never reset.
  uint32_t RandomState = 0;

  // The slot numbered `n`, or nullptr when there is no such slot.
  SongSlot* Slot(int n) { return (n >= 1 && n <= kSlots) ? &Song[n] : nullptr; }
  Console& console() { return platform.console; }
  Files& files() { return platform.files; }
};

}  // namespace varlo
