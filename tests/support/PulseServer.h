// A PulseAudio server of the test's own: a null sink at 48 kHz and a socket
// in a folder of the test's, no other client. Stopped with the object.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace varlo::test {

class PulseServer {
 public:
  // False (and `why`) when no server could be started here.
  bool Start(const std::string& folder, std::string& why) {
    const std::string run = folder + "/run", home = folder + "/home";
    mkdir(run.c_str(), 0700);
    mkdir(home.c_str(), 0700);
    address_ = "unix:" + run + "/native";
    pid_ = fork();
    if (pid_ == 0) {
      setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      if (std::freopen((folder + "/log").c_str(), "w", stderr) == nullptr) _exit(126);
      const std::string sink =
          "--load=module-null-sink sink_name=varlo format=float32le rate=48000 channels=1";
      const std::string proto =
          "--load=module-native-protocol-unix socket=" + run + "/native auth-anonymous=1";
      execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
             "--disable-shm=yes", "--use-pid-file=no", sink.c_str(), proto.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string probe =
        "PULSE_SERVER=" + address_ + " pactl list short sinks 2>/dev/null | grep -q varlo";
    for (int tries = 0; tries < 100; ++tries) {
      if (std::system(probe.c_str()) == 0) return true;
      usleep(100'000);
    }
    why = "no PulseAudio server could be started (pulseaudio and pactl installed?)";
    return false;
  }
  ~PulseServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace varlo::test
