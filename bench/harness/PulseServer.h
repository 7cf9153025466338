// A PulseAudio server of the suite's own with a null sink "varlo" at 48 kHz,
// as most desktops play sound; stopped by its PID.
#pragma once

#include <sys/types.h>

#include <string>

namespace varlo::bench {

class PulseServer {
 public:
  // Starts the server in `folder` (its runtime folder and home); false with
  // `error` set when it did not come up.
  bool Start(const std::string& folder, std::string& error);
  ~PulseServer();
  pid_t Pid() const { return pid_; }
  // The value of PULSE_SERVER for clients.
  const std::string& Address() const { return address_; }
  // The latency pactl reports for the first playback stream, in ms (-1: none).
  double StreamLatencyMs() const;

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace varlo::bench
