// A cleared Varlo on the fake platform, its files in a fresh folder, with
// helpers to lay out a song and compare slots.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/Init.h"
#include "platform/fake/FakePlatform.h"
#include "support/TempFolder.h"

namespace varlo::test {

using Tone = FakePlatform::Tone;

struct NoteDuration {
  int16_t note, duration;
  friend bool operator==(const NoteDuration&, const NoteDuration&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const NoteDuration& s) {
  return os << "(" << s.note << ", " << s.duration << ")";
}

class ComposeFixture : public ::testing::Test {
 protected:
  ComposeFixture() {
    p.files.SetFolder(folder.path());
    init(v);
  }

  // Slots 1.. get these notes and durations; the rest stay empty slots.
  void Lay(const std::vector<NoteDuration>& slots) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      v.Song[i + 1].Note = slots[i].note;
      v.Song[i + 1].Duration = slots[i].duration;
    }
  }
  void LayNotes(const std::vector<int16_t>& notes, int16_t duration = 100) {
    for (std::size_t i = 0; i < notes.size(); ++i) v.Song[i + 1] = {notes[i], duration, {}};
  }
  // Slots 1 to n as (note, duration) pairs.
  std::vector<NoteDuration> Slots(int n) const {
    std::vector<NoteDuration> out;
    for (int i = 1; i <= n; ++i) out.push_back({v.Song[i].Note, v.Song[i].Duration});
    return out;
  }
  std::vector<int16_t> Notes(int n) const {
    std::vector<int16_t> out;
    for (int i = 1; i <= n; ++i) out.push_back(v.Song[i].Note);
    return out;
  }
  std::vector<int16_t> Durations(int n) const {
    std::vector<int16_t> out;
    for (int i = 1; i <= n; ++i) out.push_back(v.Song[i].Duration);
    return out;
  }
  // Every slot from `first` to 500 is still the empty slot.
  bool EmptyFrom(int first) const {
    for (int i = first; i <= kSlots; ++i) {
      const SongSlot& s = v.Song[i];
      if (s.Note != 0 || s.Duration != 100 || !s.Syllable.empty()) return false;
    }
    return true;
  }

  TempFolder folder;
  FakePlatform p;
  Varlo v{p};
};

}  // namespace varlo::test
