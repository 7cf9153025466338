// What curses sends for a frame, kept and written to the terminal as fast as
// it takes it, so that a terminal that stops reading (a frozen window, a
// stuck ssh link) never holds the program: the frame goes into a pipe while
// curses draws, and from there through a non-blocking descriptor of its own
// on the terminal. Bytes the terminal has not taken wait for the next look;
// past a bound they are dropped, and the next frame is sent whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varlo {

class FrameWriter {
 public:
  FrameWriter() = default;
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;
  ~FrameWriter() { Stop(); }

  // `cursesFd` is the descriptor curses writes to (on the terminal),
  // `terminalFd` a non-blocking one of its own. False when no pipe can be
  // made: curses then writes straight to the terminal, as it would anyway.
  bool Start(int cursesFd, int terminalFd);
  void Stop();
  bool Started() const { return pipe_[0] >= 0; }

  // Between Begin and End what curses writes is kept, not sent.
  void Begin();
  void End();
  // Bytes for the terminal after what is kept (a control of our own).
  void Add(std::string_view bytes);
  // Writes what the terminal takes now; never waits.
  void Flush();
  // Writes all that is kept, waiting for the terminal until `deadlineNs`;
  // what it did not take by then is dropped. For the moments curses writes
  // straight to the terminal again (endwin).
  void Drain(int64_t deadlineNs);
  bool Pending() const { return !kept_.empty(); }
  // Where the kept bytes go: poll it for room while some are kept.
  int TerminalFd() const { return terminalFd_; }
  // True once after kept bytes were dropped: the terminal's screen is not
  // known, so the next frame must be whole.
  bool TakeDropped();

 private:
  void Keep();
  static bool Same(int a, int b);
  int cursesFd_ = -1;
  int terminalFd_ = -1;
  int direct_ = -1;  // the terminal, put back under curses after a frame
  int pipe_[2] = {-1, -1};
  bool dropped_ = false;
  std::string kept_;
};

}  // namespace varlo
