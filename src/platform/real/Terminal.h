// The console model on a real terminal, through ncursesw. Each frame draws
// only the rows of the model that changed, and curses then sends only the
// cells that changed, so one cursor move costs a few dozen bytes. The 80x25
// screen stands centred in a larger terminal; a terminal of 24 rows shows the
// 24 of them that matter; a smaller one shows a notice until it is made large
// enough. On a terminal that keeps a stack of titles the window title says
// what runs.
//
// One job a file: Terminal.cpp curses' start and end, and the modes around
// a stop; TerminalScreen.cpp the frame; TerminalTitle.cpp the title;
// TerminalKeys.cpp the key reader; TerminalRestore.h the way back on every
// way out.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/real/FrameWriter.h"
#include "platform/real/Glyphs.h"
#include "platform/real/KeyDecoder.h"
#include "platform/real/LocaleInput.h"

struct screen;

namespace varlo {

// The first row of the console that a terminal of `lines` rows shows: 1,
// unless the terminal has only 24 rows and row 25 is in use (not blank, or
// holding the cursor of a line being typed), then 2.
int FirstRowShown(const Console& console, int lines, bool lineInput);

// The window title for a song name in CP437 (its printable characters, as
// the screen shows them) and, when there is no sound, the reason why.
std::string WindowTitle(std::string_view songName, std::string_view noSound);

class Terminal {
 public:
  // The longest side of a window curses is given; past it the window gets a
  // notice, as one too small does (curses counts in 16 bits and holds every
  // cell three times).
  static constexpr int kMaxSide = 1000;

  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() { Close(); }

  // Starts curses on the terminal of stdin and stdout; `error` says why not.
  bool Open(std::string& error);
  // Gives the terminal back as it was found. Safe to call twice.
  void Close();

  // Shows `console` if it changed since the last frame or the terminal was
  // resized since; true when a frame was drawn.
  bool Present(const Console& console);
  // The terminal may have a new size (SIGWINCH): the next frame reads it.
  void Resized() { relayout_ = true; }

  // A line is being typed (true) or not; the cursor and pasted text follow it.
  void SetLineInput(bool typing) { lineInput_ = typing; }

  // The window title (UTF-8) from the next frame on, on terminals that have
  // one; the title found at Open is given back at Close.
  void SetTitle(std::string_view title) { title_ = title; }

  // Appends the key characters of every key the terminal has sent, without
  // waiting: a sequence begun (a lone ESC) is decided by a later call, when
  // more bytes have come or the escape delay has passed. False when the
  // terminal is gone.
  bool ReadKeys(std::string& keys);
  // How long until a sequence begun is decided, for the caller's waits to
  // watch the terminal meanwhile (0: the next ReadKeys decides; -1: none).
  int KeyPendingLeftMs() const;

  // A paste whose end marker is lost ends only after time spent waiting for
  // input with nothing coming: how long a wait for input may still last
  // before WaitedQuietly must be told (-1: no paste, no limit), and a wait
  // for input that ended with nothing read.
  int PasteQuietLeftMs() const;
  void WaitedQuietly(int64_t ns);

  // Bytes of frames the terminal has not taken yet wait in the program: the
  // descriptor to poll for room while there are some (-1: none), and the
  // write of what the terminal takes then.
  int OutputWaitingFd() const;
  void FlushOutput();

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
  void ReleaseDescriptors();
  // The modes Varlo sets beside curses' own (bracketed paste), on or off.
  void SendModes(bool on);
  void SendNow(std::string_view bytes);
  void DrawRow(int row, const Row& cells);
  void DrawNotice();
  bool CursorShows(const Console& console, int first) const;
  void PlaceCursor(const Console& console, int first);
  void SendTitle();
  bool AskTitleStack();
  Style StyleFor(int fg, int bg);

  screen* screen_ = nullptr;
  std::FILE* cursesOut_ = nullptr;  // curses' own descriptor on the terminal
  LocaleInput input_;
  KeyDecoder decoder_;
  FrameWriter writer_;
  int64_t pasteQuietNs_ = 0;    // waited for input with no byte of the paste
  int64_t pendingSinceNs_ = 0;  // the last byte of a sequence begun came
  bool suspended_ = false;
  std::string pasteOn_, pasteOff_;  // empty where the terminal has no bracketed paste
  bool relayout_ = true;
  bool fits_ = false;
  bool redrawAll_ = true;
  bool lineInput_ = false;
  bool cursorShown_ = false;
  bool titleStack_ = false;  // the title may be set: the terminal gives the old one back
  std::string typedEarly_;   // keys that came with the terminal's answers
  bool TooLarge() const;
  int lines_ = 0, cols_ = 0;          // the size the frame was laid out for
  int realLines_ = 0, realCols_ = 0;  // the window's own size
  bool tooLarge_ = false;
  int top_ = 0, left_ = 0;
  int rowsShown_ = Console::kRows;
  int firstShown_ = 1;  // the console row on the window's first row
  uint64_t version_ = 0;
  std::string title_, titleSent_;
  std::array<Row, Console::kRows> shown_{};        // by window row
  std::array<std::array<short, 16>, 16> pairs_{};  // by curses foreground, background
  short nextPair_ = 1;
  GlyphTable glyphs_;
};

}  // namespace varlo
