#include "platform/sound/outputs/PcspkrOutput.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/ExitDeadline.h"
#include "platform/LastWords.h"
#include "platform/Monotonic.h"

namespace varlo {

namespace {

// The PC's timer runs at this rate; the speaker sounds it divided.
constexpr unsigned kTimerHz = 1193182;
// How often a change that found the device full is tried again while the
// program is idle.
constexpr int64_t kRetryNs = 20'000'000;

// What a fatal signal's last word may touch: the open speaker, how it takes
// a tone, and whether it may be sounding (set before a tone is sent, so a
// crash in the middle of sending still silences it).
std::atomic<int> gFd{-1};
std::atomic<bool> gConsole{false};
std::atomic<bool> gSounding{false};

// One tone change to the device; async-signal-safe.
ssize_t SendTone(int fd, bool console, int hz) {
  if (console) return ioctl(fd, KIOCSOUND, ConsoleDivisor(hz)) == 0 ? 1 : -1;
  input_event event{};
  event.type = EV_SND;
  event.code = SND_TONE;
  event.value = hz;
  return write(fd, &event, sizeof event);
}

// Waits for room in a full device until the way out's bound; async-signal-
// safe. False when there was none.
bool AwaitRoom(int fd) {
  const int64_t left = WaitDeadlineNs() - MonotonicNowNs();
  if (left <= 0) return false;
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, static_cast<int>((left + 999'999) / 1'000'000)) > 0;
}

void SilenceSpeaker() {
  const int saved = errno;
  const int fd = gFd.load();
  if (fd >= 0 && gSounding.load()) {
    while (SendTone(fd, gConsole.load(), 0) < 0 && (errno == EAGAIN || errno == EINTR) &&
           AwaitRoom(fd)) {
    }
  }
  errno = saved;
}

std::string OwningGroup(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "";
  char buf[1024];
  group g{}, *found = nullptr;
  if (getgrgid_r(st.st_gid, &g, buf, sizeof buf, &found) != 0 || found == nullptr)
    return std::to_string(st.st_gid);
  return found->gr_name;
}

bool IsFifo(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool IsFifo(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// The reason a device did not open, with what the user can do about it.
std::string OpenFailure(const std::string& path, int error) {
  std::string reason = "cannot open " + path + ": " + std::strerror(error);
  if (error == ENXIO && IsFifo(path)) return reason + " (no program reads the FIFO)";
  if (error == ENOENT || error == ENXIO || error == ENODEV)
    return reason + "; is the speaker's driver loaded? (sudo modprobe pcspkr)";
  if (error == EACCES || error == EPERM) {
    const std::string group = OwningGroup(path);
    return reason + "; add the udev rule from varlo's README, or join the group " +
           (group.empty() ? "that owns it" : "\"" + group + "\" that owns it");
  }
  return reason;
}

// Empty when the open node can take tones, else why not.
std::string Unfit(int fd, const std::string& path) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return "cannot look at " + path + ": " + std::strerror(errno);
  if (S_ISFIFO(st.st_mode)) return "";
  if (!S_ISCHR(st.st_mode)) return path + " is not a device";
  unsigned long sounds[(SND_MAX + CHAR_BIT * sizeof(long)) / (CHAR_BIT * sizeof(long))] = {};
  if (ioctl(fd, EVIOCGBIT(EV_SND, sizeof sounds), sounds) < 0)
    return path + " is not an input device";
  constexpr unsigned kBits = CHAR_BIT * sizeof(long);
  if ((sounds[SND_TONE / kBits] >> (SND_TONE % kBits) & 1) == 0)
    return path + " is an input device that takes no tones";
  return "";
}

class PcspkrOutput : public SoundOutput {
 public:
  PcspkrOutput(int fd, bool console, bool fifo) : fd_(fd), console_(console), fifo_(fifo) {
    gConsole.store(console);
    gFd.store(fd);
    gSounding.store(true);  // until the first silence is sent
    AddLastWord(SilenceSpeaker);
  }
  ~PcspkrOutput() override { Close(0); }
  PcspkrOutput(const PcspkrOutput&) = delete;
  PcspkrOutput& operator=(const PcspkrOutput&) = delete;

  // The speaker is silenced before anything else; false (and `reason`) when
  // the device takes nothing.
  bool Start(const std::string& name, std::string& reason) {
    if (Send(0, true)) return true;
    reason = "cannot sound " + name + ": " + std::strerror(errno);
    return false;
  }

  // A device that is full (a FIFO whose reader stalls) misses the changes
  // made meanwhile, never the last one: it is sent once there is room.
  void SetTone(int hz, int64_t) override {
    wanted_ = hz < 0 ? 0 : hz;
    if (fd_ >= 0 && wanted_ != sent_) Send(wanted_, false);
  }

  int64_t IdleDueNs() const override {
    return fd_ >= 0 && wanted_ != sent_ ? MonotonicNowNs() + kRetryNs : -1;
  }
  void Idle(int64_t) override {
    if (fd_ >= 0 && wanted_ != sent_) Send(wanted_, false);
  }

  // The silence waits for room as long as the way out may take.
  void Close(int64_t) override {
    if (fd_ < 0) return;
    wanted_ = 0;
    if (sent_ != 0 && !Send(0, true) && fd_ >= 0)
      report_ = "varlo: the speaker may still sound: its device took no silence within " +
                std::to_string(kExitBoundNs / 1'000'000) + " ms";
    Release();
  }

  std::string Report() const override { return report_; }

 private:
  bool Send(int hz, bool waitForRoom) {
    if (hz != 0) gSounding.store(true);
    if (!Deliver(hz, waitForRoom)) {
      // A device that is gone (driver unloaded, FIFO's reader ended) takes no
      // more changes; the run goes on silently.
      if (errno != EAGAIN) Release();
      return false;
    }
    sent_ = hz;
    if (hz == 0) gSounding.store(false);
    return true;
  }

  bool Deliver(int hz, bool waitForRoom) {
    if (console_) return SendTone(fd_, true, hz) == 1;
    // A FIFO whose reader has gone would end the program with SIGPIPE; the
    // failed write says enough.
    sigset_t pipeSignal, old, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigemptyset(&pending);
    if (fifo_) {
      sigpending(&pending);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    }
    ssize_t n;
    for (;;) {
      n = SendTone(fd_, false, hz);
      if (n >= 0) break;
      if (errno == EINTR) continue;
      if (errno != EAGAIN || !waitForRoom || !AwaitRoom(fd_)) break;
    }
    const int error = errno;
    if (fifo_) {
      if (n < 0 && error == EPIPE && !sigismember(&pending, SIGPIPE)) {
        const timespec now{};
        sigtimedwait(&pipeSignal, nullptr, &now);
      }
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    errno = error;
    return n == static_cast<ssize_t>(sizeof(input_event));
  }

  void Release() {
    if (fd_ < 0) return;
    RemoveLastWord(SilenceSpeaker);
    if (gFd.load() == fd_) gFd.store(-1);
    close(fd_);
    fd_ = -1;
  }

  int fd_;
  const bool console_;
  const bool fifo_;
  int sent_ = -1;   // the tone the device has, -1 before the first
  int wanted_ = 0;  // the tone it should have
  std::string report_;
};

std::unique_ptr<SoundOutput> OpenConsole(std::string& reason) {
  const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::string("cannot open the terminal for its speaker: ") + std::strerror(errno);
    return nullptr;
  }
  char type = 0;
  if (ioctl(fd, KDGKBTYPE, &type) != 0) {
    close(fd);
    reason = "the terminal is not a Linux virtual console, which pcspkr:console needs";
    return nullptr;
  }
  auto output = std::make_unique<PcspkrOutput>(fd, true, false);
  if (!output->Start("the console's speaker", reason)) return nullptr;
  return output;
}

}  // namespace

unsigned ConsoleDivisor(int hz) {
  if (hz <= 0) return 0;
  return (kTimerHz + static_cast<unsigned>(hz) / 2) / static_cast<unsigned>(hz);
}

std::unique_ptr<SoundOutput> OpenPcspkrOutput(std::string_view argument, int64_t,
                                              std::string& reason) {
  if (argument == "console") return OpenConsole(reason);
  const std::string path(argument.empty() ? kPcspkrDevice : argument);
  // Non-blocking: a FIFO without a reader fails at once instead of hanging,
  // and a full one cannot stall the program.
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = OpenFailure(path, errno);
    return nullptr;
  }
  if (std::string unfit = Unfit(fd, path); !unfit.empty()) {
    close(fd);
    reason = unfit;
    return nullptr;
  }
  auto output = std::make_unique<PcspkrOutput>(fd, false, IsFifo(fd));
  if (!output->Start(path, reason)) return nullptr;
  return output;
}

}  // namespace varlo
