// The state of a run as a test expects it, written out field by field and
// compared in one go: a failure lists each field that differs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "core/Varlo.h"

namespace varlo::test {

// Every field of Varlo but the store's contents and the pitch table, and of
// the store whether any slot holds more than an empty slot does.
struct State {
  int16_t SongLength;
  int16_t NotePos;
  int16_t Pitch;
  uint8_t LastKey;
  int16_t Tempo;
  int16_t InterNote;
  int16_t QuarterNote;
  std::string SongName;
  std::string Marker;
  int16_t MarkerRow;
  uint32_t RandomState;
  int filledSlots;  // slots 0 to 500 that differ from {0, 100, ""}
};

inline int FilledSlots(const Varlo& v) {
  int n = 0;
  for (const SongSlot& s : v.Song) n += s.Note != 0 || s.Duration != 100 || !s.Syllable.empty();
  return n;
}

inline State StateOf(const Varlo& v) {
  return {v.SongLength,   v.NotePos,   v.Pitch,       v.LastKey,
          v.Tempo,        v.InterNote, v.QuarterNote, v.SongName.str(),
          v.Marker.str(), v.MarkerRow, v.RandomState, FilledSlots(v)};
}

// EXPECT_TRUE(test::SameState(v, {...})): the fields that differ, each with
// the value expected and the value found.
inline ::testing::AssertionResult SameState(const Varlo& v, const State& want) {
  const State got = StateOf(v);
  std::ostringstream diff;
  auto field = [&](const char* name, const auto& w, const auto& g) {
    if (w != g)
      diff << "\n  " << name << ": want " << ::testing::PrintToString(w) << ", got "
           << ::testing::PrintToString(g);
  };
  field("SongLength", want.SongLength, got.SongLength);
  field("NotePos", want.NotePos, got.NotePos);
  field("Pitch", want.Pitch, got.Pitch);
  field("LastKey", want.LastKey, got.LastKey);
  field("Tempo", want.Tempo, got.Tempo);
  field("InterNote", want.InterNote, got.InterNote);
  field("QuarterNote", want.QuarterNote, got.QuarterNote);
  field("SongName", want.SongName, got.SongName);
  field("Marker", want.Marker, got.Marker);
  field("MarkerRow", want.MarkerRow, got.MarkerRow);
  field("RandomState", want.RandomState, got.RandomState);
  field("filledSlots", want.filledSlots, got.filledSlots);
  if (diff.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the state differs:" << diff.str();
}

}  // namespace varlo::test
