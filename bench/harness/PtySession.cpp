/*
 * Starts a program on the far side of a pseudo-terminal, feeds it keys and stamps each piece of
 * output with its arrival time. The reading methods all go through ReadChunk, which takes an
 * absolute deadline, so repeated calls share one time limit. Reap alone collects the exit status
 * and resource usage, which hold real values only once it has succeeded.
 */
#include "harness/PtySession.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <stdexcept>

#include "platform/Monotonic.h"

namespace varlo::bench {

std::size_t Output::Bytes() const {
  std::size_t n = 0;
  for (const Chunk& c : chunks) n += c.bytes.size();
  return n;
}

std::string Output::Text() const {
  std::string s;
  for (const Chunk& c : chunks) s += c.bytes;
  return s;
}

PtySession::PtySession(const Options& o) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + o.folder, "LANG=C.UTF-8",
                                  "LC_ALL=C.UTF-8", "TERM=xterm-256color"};
  env.insert(env.end(), o.env.begin(), o.env.end());
  std::vector<char*> envp;
  // These pointers refer into the strings of env, which must not grow or change from here until
  // execve.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = o.program;
  char* argv[] = {program.data(), nullptr};

  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(o.cols);
  ws.ws_row = static_cast<unsigned short>(o.rows);
  // Taken before the fork, so that start-up times include creating the process and loading the
  // program.
  startNs_ = MonotonicNowNs();
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // The child leaves by _exit, which skips the exit handlers and stdio buffers copied from the
    // parent; 126 or 127 then shows up as the exit status.
    if (chdir(o.folder.c_str()) != 0) _exit(126);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  // Non-blocking, so a read with nothing waiting returns EAGAIN and ReadChunk can go back to check
  // its deadline.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (!exited_) {
    kill(pid_, SIGKILL);
    Reap(0);
  }
  if (master_ >= 0) close(master_);
}

bool PtySession::Reap(int flags) {
  // A process can be waited for only once, so later calls answer from the stored result.
  if (exited_) return true;
  int status = 0;
  pid_t r = wait4(pid_, &status, flags, &usage_);
  if (r != pid_) return false;
  exited_ = true;
  // Death by a signal is reported as a shell does: SIGKILL, 9, gives 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

int64_t PtySession::Send(std::string_view keys) {
  int64_t t = MonotonicNowNs();
  std::size_t done = 0;
  while (done < keys.size()) {
    ssize_t n = write(master_, keys.data() + done, keys.size() - done);
    if (n > 0) {
      // The terminal may take only part of the keys; the rest is offered again until all are
      // written or a real error occurs.
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      break;
    }
  }
  return t;
}

bool PtySession::ReadChunk(Output& out, int64_t deadlineNs) {
  char buf[65536];
  for (;;) {
    int64_t left = deadlineNs - MonotonicNowNs();
    if (left <= 0) return false;
    pollfd p{master_, POLLIN, 0};
    timespec wait{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    // A timeout or an interrupting signal returns to the top, where the remaining time is worked
    // out afresh.
    if (ppoll(&p, 1, &wait, nullptr) <= 0) continue;
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      out.chunks.push_back(Chunk{MonotonicNowNs(), std::string(buf, static_cast<std::size_t>(n))});
      return true;
    }
    // Linux reports EIO on the master once the other side is closed, so an error here can be an
    // ordinary end.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      closed_ = true;  // the program has ended
      return false;
    }
  }
}

Output PtySession::ReadFor(int ms) {
  Output out;
  const int64_t deadline = MonotonicNowNs() + int64_t{ms} * 1000000;
  while (ReadChunk(out, deadline)) {
  }
  // A closed terminal answers at once: the time still passes.
  if (closed_) {
    while (!SleepUntil(deadline)) {
    }
  }
  return out;
}

Output PtySession::ReadUntilQuiet(int quietMs, int limitMs) {
  Output out;
  const int64_t quietNs = int64_t{quietMs} * 1000000;
  const int64_t limit = MonotonicNowNs() + int64_t{limitMs} * 1000000;
  // Quiet is counted from the call itself: with 15 and 1000 ms, a program that sends nothing is
  // given up after 15 ms.
  int64_t last = MonotonicNowNs();
  while (ReadChunk(out, std::min(limit, last + quietNs))) last = out.LastNs();
  return out;
}

bool PtySession::ReadUntilText(std::string_view text, int limitMs, Output* out) {
  Output local;
  Output& o = out ? *out : local;
  const int64_t deadline = MonotonicNowNs() + int64_t{limitMs} * 1000000;
  // Output is joined across chunks, since one read may end in the middle of the text.
  std::string seen;
  while (ReadChunk(o, deadline)) {
    seen += o.chunks.back().bytes;
    if (seen.find(text) != std::string::npos) return true;
  }
  return false;
}

void PtySession::Resize(int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);
}

bool PtySession::WaitExit(int limitMs) {
  int64_t deadline = MonotonicNowNs() + int64_t{limitMs} * 1000000;
  while (!Reap(WNOHANG)) {
    if (MonotonicNowNs() >= deadline) return false;
    // Reading doubles as the polling pause and keeps the terminal drained, as a program blocked on
    // a full terminal would never exit.
    ReadFor(5);
  }
  return true;
}

}  // namespace varlo::bench
