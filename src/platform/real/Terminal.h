// The console model on a real terminal, through ncursesw. Each frame draws
// only the rows of the model that changed, and curses then sends only the
// cells that changed, so one cursor move costs a few dozen bytes. The 80x25
// screen stands centred in a larger terminal; a smaller one shows a notice
// until it is made large enough.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/Console.h"

struct screen;

namespace varlo {

class Terminal {
 public:
  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() { Close(); }

  // Starts curses on the terminal of stdin and stdout; `error` says why not.
  bool Open(std::string& error);
  // Gives the terminal back as it was found. Safe to call twice.
  void Close();

  // Shows `console` if it changed since the last frame or the terminal was
  // resized since.
  void Present(const Console& console);
  // The terminal may have a new size (SIGWINCH): the next frame reads it.
  void Resized() { relayout_ = true; }

  // A line is being typed (true) or not; the cursor and pasted text follow it.
  void SetLineInput(bool typing) { lineInput_ = typing; }

  // Appends the key characters of every key curses has ready, without
  // waiting. False when Ctrl-C was typed (the keys after it are left).
  bool ReadKeys(std::string& keys);

 private:
  using Row = std::array<Console::Cell, Console::kCols>;
  struct Style {
    unsigned attr;
    short pair;
  };

  void Layout();
  void DrawRow(int row, const Row& cells);
  void DrawNotice();
  Style StyleFor(int fg, int bg);

  screen* screen_ = nullptr;
  bool relayout_ = true;
  bool fits_ = false;
  bool redrawAll_ = true;
  bool lineInput_ = false;
  int lines_ = 0, cols_ = 0;  // the size the frame was laid out for
  int top_ = 0, left_ = 0;
  uint64_t version_ = 0;
  std::array<Row, Console::kRows> shown_{};
  std::array<std::array<short, 16>, 16> pairs_{};  // by curses foreground, background
  short nextPair_ = 1;
};

}  // namespace varlo
