#include "platform/real/FrameWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/real/BoundedWrite.h"

namespace varlo {

namespace {

// Far more than any frame: a terminal that took none of this is not reading.
constexpr std::size_t kMaxKept = 256 * 1024;
// A frame is read out of the pipe only after curses is done with it.
constexpr int kPipeBytes = 1 << 20;
// Cancels a sequence cut short by a drop, and the colours it set.
constexpr char kAfterDrop[] = "\x18\x1b[m";

// The first ending signal points curses' descriptor at /dev/null; the swaps
// here must not undo that, so no signal comes between a look and a swap.
class NoSignals {
 public:
  NoSignals() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~NoSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

bool FrameWriter::Start(int cursesFd, int terminalFd) {
  Stop();
  if (cursesFd < 0 || terminalFd < 0) return false;
  if (pipe2(pipe_, O_CLOEXEC) != 0) {
    pipe_[0] = pipe_[1] = -1;
    return false;
  }
  fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
  if (fcntl(pipe_[1], F_SETPIPE_SZ, kPipeBytes) < kPipeBytes ||
      (direct_ = fcntl(cursesFd, F_DUPFD_CLOEXEC, 3)) < 0) {
    Stop();
    return false;
  }
  cursesFd_ = cursesFd;
  terminalFd_ = terminalFd;
  return true;
}

void FrameWriter::Stop() {
  for (int* fd : {&pipe_[0], &pipe_[1], &direct_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  kept_.clear();
  cursesFd_ = terminalFd_ = -1;
}

// Whether `a` and `b` are the same open file (a pipe, the terminal).
bool FrameWriter::Same(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

void FrameWriter::Begin() {
  if (!Started()) return;
  NoSignals quiet;
  // Only a descriptor still on the terminal is swapped: /dev/null stays.
  if (Same(cursesFd_, direct_)) dup2(pipe_[1], cursesFd_);
}

void FrameWriter::End() {
  if (!Started()) return;
  {
    NoSignals quiet;
    if (Same(cursesFd_, pipe_[1])) dup2(direct_, cursesFd_);
  }
  Keep();
  Flush();
}

void FrameWriter::Keep() {
  char buf[16384];
  for (ssize_t n; (n = read(pipe_[0], buf, sizeof buf)) > 0;)
    kept_.append(buf, static_cast<std::size_t>(n));
  if (kept_.size() > kMaxKept) {
    kept_ = kAfterDrop;
    dropped_ = true;
  }
}

void FrameWriter::Add(std::string_view bytes) {
  kept_.append(bytes);
  if (kept_.size() > kMaxKept) {
    kept_ = kAfterDrop;
    dropped_ = true;
  }
}

void FrameWriter::Flush() {
  std::size_t done = 0;
  while (done < kept_.size()) {
    const ssize_t n = write(terminalFd_, kept_.data() + done, kept_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  kept_.erase(0, done);
}

void FrameWriter::Drain(int64_t deadlineNs) {
  if (kept_.empty()) return;
  if (!WriteWithin(terminalFd_, kept_.data(), kept_.size(), deadlineNs)) dropped_ = true;
  kept_.clear();
}

bool FrameWriter::TakeDropped() {
  const bool was = dropped_;
  dropped_ = false;
  return was;
}

}  // namespace varlo
