/*
 * Runs a private PulseAudio server as a child process, reachable through a Unix socket inside the
 * given folder. Start launches it and waits until its sink can be listed; the address it sets is
 * then used by the latency query and by clients. The destructor ends the child.
 */
#include "harness/PulseServer.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Monotonic.h"

namespace varlo::bench {

bool PulseServer::Start(const std::string& folder, std::string& error) {
  const std::string run = folder + "/run", home = folder + "/home";
  // The parent folder has to come first; one that already exists is simply used.
  mkdir(folder.c_str(), 0700);
  mkdir(run.c_str(), 0700);
  mkdir(home.c_str(), 0700);
  const std::string socket = run + "/native";
  address_ = "unix:" + socket;
  pid_ = fork();
  if (pid_ == 0) {
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    const std::string log = folder + "/log";
    std::freopen(log.c_str(), "w", stdout);
    std::freopen(log.c_str(), "a", stderr);
    // Mono floats, as the program plays them: the recording holds its samples.
    const std::string sink =
        "--load=module-null-sink sink_name=varlo format=float32le rate=48000 channels=1";
    const std::string proto =
        "--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1";
    // With -n the default configuration is not loaded, leaving just the two modules given here.
    // Staying in the foreground keeps the server under the forked PID, which the destructor
    // signals.
    execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
           "--disable-shm=yes", "--use-pid-file=no", sink.c_str(), proto.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  const int64_t deadline = MonotonicNowNs() + 10'000'000'000;
  // The pipeline's status is that of grep, so it is 0 only once the server answers and lists the
  // sink.
  const std::string probe = "PULSE_SERVER=" + address_ +
                            " pactl list short sinks 2>/dev/null |"
                            " grep -q varlo";
  while (MonotonicNowNs() < deadline) {
    if (std::system(probe.c_str()) == 0) return true;
    usleep(100'000);
  }
  error = "the PulseAudio server did not start (pulseaudio, pactl installed?)";
  return false;
}

PulseServer::~PulseServer() {
  // Without a child there is nothing to stop, and kill with -1 would signal every process it may.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

double PulseServer::StreamLatencyMs() const {
  // The two latencies are in microseconds: 12000 and 3000 print 15. With no stream awk prints
  // nothing, the scan fails and the result is -1.
  const std::string command = "PULSE_SERVER=" + address_ +
                              " pactl list sink-inputs 2>/dev/null | "
                              "awk '/Buffer Latency/ {b=$3} /Sink Latency/ {s=$3} "
                              "END {if (b != \"\") print (b + s) / 1000}'";
  std::FILE* in = popen(command.c_str(), "r");
  if (in == nullptr) return -1;
  double ms = -1;
  if (std::fscanf(in, "%lf", &ms) != 1) ms = -1;
  pclose(in);
  return ms;
}

}  // namespace varlo::bench
