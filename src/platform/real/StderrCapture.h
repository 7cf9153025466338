// While curses owns the terminal, whatever is written to stderr (a library's
// diagnostics, say) goes to a temporary file instead of the screen; Replay
// puts stderr back and copies the file's text there.
#pragma once

namespace varlo {

class StderrCapture {
 public:
  StderrCapture() = default;
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture() { Replay(); }

  // False when stderr stays where it was (no temporary file could be made).
  bool Start();
  // Restores stderr and writes what was captured to it. Safe to call twice.
  void Replay();

 private:
  int saved_ = -1;  // the original stderr
  int file_ = -1;   // the unlinked temporary file
};

}  // namespace varlo
