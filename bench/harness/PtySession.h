// The built program in a pseudo-terminal of the benchmark's own: keys are
// written to the master side, every byte the program sends to its terminal
// is read back with the time it arrived.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varlo::bench {

struct Chunk {
  int64_t timeNs;
  std::string bytes;
};

// Output read in one go: its chunks, their total size and the last arrival.
struct Output {
  std::vector<Chunk> chunks;
  std::size_t Bytes() const;
  int64_t LastNs() const { return chunks.empty() ? 0 : chunks.back().timeNs; }
  std::string Text() const;
};

class PtySession {
 public:
  struct Options {
    std::string program;
    std::string folder;            // the working folder
    std::vector<std::string> env;  // "NAME=value", added to a minimal environment
    int cols = 80, rows = 25;
  };

  explicit PtySession(const Options& options);
  ~PtySession();  // a program still running is killed
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t Pid() const { return pid_; }
  int64_t StartNs() const { return startNs_; }
  bool Running() { return !Reap(WNOHANG); }

  // Writes keys to the terminal in one write; returns the time just before.
  int64_t Send(std::string_view keys);
  // Everything that arrives within `ms`.
  Output ReadFor(int ms);
  // Output until none arrives for `quietMs`, or `limitMs` have passed.
  Output ReadUntilQuiet(int quietMs, int limitMs);
  // Output until `text` (UTF-8) has appeared in it; false on timeout or exit.
  bool ReadUntilText(std::string_view text, int limitMs, Output* out = nullptr);
  // Changes the terminal size; the program gets SIGWINCH.
  void Resize(int cols, int rows);
  // Waits for the program to end, reading its output meanwhile. Returns
  // false when it is still running after `limitMs`.
  bool WaitExit(int limitMs);
  int ExitStatus() const { return status_; }
  const rusage& Usage() const { return usage_; }

 private:
  // Waits for output until `deadlineNs` and appends what came; false when
  // the time ran out or the terminal was closed.
  bool ReadChunk(Output& out, int64_t deadlineNs);
  bool Reap(int flags);

  int master_ = -1;
  pid_t pid_ = -1;
  int64_t startNs_ = 0;
  bool closed_ = false;  // the terminal's other side is gone
  bool exited_ = false;
  int status_ = -1;
  rusage usage_{};
};

}  // namespace varlo::bench
