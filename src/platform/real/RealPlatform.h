// The platform a user meets: the console shown on the terminal through
// ncursesw, keys from the terminal, the tone through the sound output chosen
// by VARLO_AUDIO, waits on the monotonic clock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace varlo {

// What the platform keeps and its jobs' parts (RealPlatformState.h).
struct RealPlatformState;

class RealPlatform : public Platform {
 public:
  RealPlatform();
  ~RealPlatform() override;

  bool KeyWaiting() override;
  uint8_t ReadKeyChar() override;
  void ToneOn(int hz) override;
  void ToneOff() override;
  void Wait(uint16_t n) override;
  void WaitRepeated(int times, uint16_t n) override;
  void HoldMessage(int ms) override;
  void LineStarted() override;
  void LineEnded() override;
  void ShowSongName(std::string_view name) override;

  // Shows the console once more, closes the sound output, restores the
  // terminal and prints the notes kept for stderr, then `lastLines`, none
  // of which a terminal that stopped reading can hold past the bound of the
  // way out (ExitDeadline.h). Safe to call twice.
  void Shutdown(std::string_view lastLines = {});

 private:
  std::unique_ptr<RealPlatformState> impl_;
};

}  // namespace varlo
