// The platform for tests: a virtual clock counted in Wait units, keys typed
// from a script, and every tone recorded on a timeline.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyBytes.h"
#include "platform/Platform.h"
#include "platform/sound/ShortestTone.h"

namespace varlo {

// Thrown when the program waits for a key after the script is used up, so a
// test of an endless loop ends.
struct ScriptEnded {};

class FakePlatform : public Platform {
 public:
  struct Tone {
    int hz;
    uint64_t start, end;  // Wait units; end is kSounding while the tone is on
    friend bool operator==(const Tone&, const Tone&) = default;
  };
  static constexpr uint64_t kSounding = ~0ULL;

  // Keys waiting at once, or arriving at a time on the virtual clock.
  void Type(std::string_view keys) { TypeAt(now, keys); }
  void TypeAt(uint64_t time, std::string_view keys);
  // A key without a character: 0, then its code ('H' up, 'P' down, 'M'
  // right, 'K' left).
  void TypeSpecial(char code) {
    const char bytes[] = {static_cast<char>(keys::kPrefix), code};
    Type(std::string_view(bytes, 2));
  }
  std::size_t KeysLeft() const { return keys_.size(); }

  bool KeyWaiting() override;
  uint8_t ReadKeyChar() override;
  void ToneOn(int hz) override;
  void ToneOff() override;
  void Wait(uint16_t n) override;
  void WaitRepeated(int times, uint16_t n) override;
  // Recorded, not waited: the virtual clock does not move.
  void HoldMessage(int ms) override;
  void ShowSongName(std::string_view name) override { songNameShown = name; }

  // Called wherever the real platform would show the console (each wait,
  // poll and key read), so a test can look at what the user would see.
  std::function<void(FakePlatform&)> onPresent;

  uint64_t now = 0;
  // Every tone as the speaker sounds it: a tone shorter than 2 ms at the
  // default Wait unit (60 units) lasts that long unless the next tone comes
  // first, as in every output.
  std::vector<Tone> tones;
  uint64_t polls = 0;
  uint64_t presents = 0;
  // Every HoldMessage: when on the virtual clock, for how many milliseconds,
  // and the console's rows at that moment.
  struct Hold {
    uint64_t time;
    int ms;
    std::vector<std::string> rows;
  };
  std::vector<Hold> holds;
  // The last song name the status line passed on for the window title.
  std::string songNameShown;

 private:
  void Present();
  void Change(int hz);
  void Sound(const SoundedChange& change);
  struct Key {
    uint64_t time;
    uint8_t ch;
  };
  std::deque<Key> keys_;
  bool polling_ = false;  // the last call was an empty KeyWaiting
  ShortestTone rule_{ShortestToneIn(kDefaultWaitUnitUs * 1000)};
};

}  // namespace varlo
