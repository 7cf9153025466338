// The services the program logic runs on: the console model, the keyboard,
// the speaker, the wait and the text files. The real platform (platform/real)
// shows the console on the terminal, reads keys from it, sounds the speaker
// through an output of platform/sound and waits on the monotonic clock. The
// fake one (platform/fake, for tests) replaces exactly those four: a virtual
// clock counted in Wait units, keys typed from a script, and a recorded tone
// timeline. The console model, the line input and the text files are the same
// in both; tests use the real file system, in temporary folders, with the
// fault seam of Files for failures a real folder cannot be made to give.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/WaitUnit.h"

namespace varlo {

class Platform {
 public:
  virtual ~Platform() = default;

  Console console;
  Files files;

  // True when a key is waiting; never blocks.
  virtual bool KeyWaiting() = 0;
  // Waits for a key and returns its CP437 character, without echo. A key
  // without a character gives 0, then its code ("H", "P", "M", "K" for the
  // arrows) on the next call.
  virtual uint8_t ReadKeyChar() = 0;
  // A continuous tone of `hz` (> 0) until ToneOff; another ToneOn retunes.
  virtual void ToneOn(int hz) = 0;
  virtual void ToneOff() = 0;
  // Waits `n` units (one unit is a platform setting); 0 returns at once.
  virtual void Wait(uint16_t n) = 0;
  // Waits `n` units `times` times (not at all when `times` is 0 or less), as
  // one wait to the chained deadline: a note's hold wakes the program once.
  virtual void WaitRepeated(int times, uint16_t n) = 0;

  // Shows the console and keeps it on the screen for at least `ms` of real
  // time, whatever the length of a Wait unit, so that a message can be read;
  // keys typed meanwhile wait their turn.
  virtual void HoldMessage(int ms) = 0;
  // ReadLine brackets every typed line with these two.
  virtual void LineStarted() {}
  virtual void LineEnded() {}
  // The song the status line names (CP437), for a window title.
  virtual void ShowSongName(std::string_view /*name*/) {}
};

}  // namespace varlo
