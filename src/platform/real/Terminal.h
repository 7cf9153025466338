// The console model on a real terminal, through ncursesw. Each frame draws
// only the rows of the model that changed, and curses then sends only the
// cells that changed, so one cursor move costs a few dozen bytes. The 80x25
// screen stands centred in a larger terminal; a smaller one shows a notice
// until it is made large enough.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/real/KeyDecoder.h"

struct screen;

namespace varlo {

// True for the terminals that follow xterm in the modes beyond the terminal
// description (bracketed paste): xterm itself, its descendants and emulators,
// and the multiplexers.
bool XtermCompatible(std::string_view term);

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

  // Appends the key characters of every key the terminal has sent, waiting
  // only for the rest of an escape sequence begun. False when the terminal
  // is gone.
  bool ReadKeys(std::string& keys);

  // Ctrl-Z: gives the terminal back as it was found, until Resume.
  void Suspend();
  // Back from a stop: the program's modes again, and a whole new frame.
  void Resume();

 private:
  using Row = std::array<Console::Cell, Console::kCols>;
  struct Style {
    unsigned attr;
    short pair;
  };

  void Layout();
  // The modes Varlo sets beside curses' own (bracketed paste), on or off.
  void SendModes(bool on);
  void DrawRow(int row, const Row& cells);
  void DrawNotice();
  Style StyleFor(int fg, int bg);

  screen* screen_ = nullptr;
  KeyDecoder decoder_;
  int64_t lastInputNs_ = 0;
  bool suspended_ = false;
  std::string pasteOn_, pasteOff_;  // empty where the terminal has no bracketed paste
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
