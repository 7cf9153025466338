// The whole state of one run of Varlo. Every procedure takes it; the fields
// carry the names the program's parts use for them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Platform.h"
#include "platform/Text.h"

namespace varlo {

constexpr int16_t kSlots = 500;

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

  int16_t Tempo = 30;
  int16_t InterNote = 100;
  int16_t QuarterNote = 400;
  // Tempo and InterNote as last read from or written to the settings file:
  // what the quit writes back, so that "-" lasts only for its session.
  int16_t ConfigTempo = 30;
  int16_t ConfigInterNote = 100;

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
