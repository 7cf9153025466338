// The curses screen: the console laid out in the window (centred, 24 rows
// of it, or a notice), only the rows that changed drawn, the cursor while a
// line is typed, each frame sent whole through the frame writer.
#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/real/Terminal.h"

namespace varlo {

namespace {

// Text-mode colour numbers run blue, green, cyan, red where curses runs red,
// green, yellow, blue.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

int FirstRowShown(const Console& console, int lines, bool lineInput) {
  if (lines >= Console::kRows) return 1;
  if (lineInput && console.CursorRow() == Console::kRows) return 2;
  for (int col = 1; col <= Console::kCols; ++col) {
    if (console.At(col, Console::kRows).ch != ' ') return 2;
  }
  return 1;
}

Terminal::Style Terminal::StyleFor(int fg, int bg) {
  if (!has_colors()) return Style{A_NORMAL, 0};
  bool rich = COLORS >= 16;
  short f = kCursesColour[fg & 7], b = kCursesColour[bg & 7];
  unsigned attr = A_NORMAL;
  if (rich) {
    f = static_cast<short>(f + (fg & 8));
    b = static_cast<short>(b + (bg & 8));
  } else if (fg & 8) {
    attr = A_BOLD;  // bright foregrounds as bold; bright backgrounds are lost
  }
  short& pair = pairs_[f][b];
  if (pair == 0 && nextPair_ < COLOR_PAIRS && init_pair(nextPair_, f, b) == OK) pair = nextPair_++;
  return Style{attr, pair};
}

void Terminal::Layout() {
  relayout_ = false;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    realLines_ = ws.ws_row;
    realCols_ = ws.ws_col;
    // curses is never asked to hold more than it can: a window past the
    // largest side gets the notice, drawn in a corner of that size.
    const int heldRows = std::min(realLines_, kMaxSide), heldCols = std::min(realCols_, kMaxSide);
    if (heldRows != LINES || heldCols != COLS) resizeterm(heldRows, heldCols);
  } else {
    realLines_ = LINES;
    realCols_ = COLS;
  }
  if (LINES == lines_ && COLS == cols_ && TooLarge() == tooLarge_) return;
  lines_ = LINES;
  cols_ = COLS;
  tooLarge_ = TooLarge();
  // 24 rows are enough: row 25 is blank in nearly every state, and the
  // window moves down a row when it is not.
  rowsShown_ = LINES >= Console::kRows ? Console::kRows : Console::kRows - 1;
  fits_ = !tooLarge_ && COLS >= Console::kCols && LINES >= rowsShown_;
  top_ = fits_ ? (LINES - rowsShown_) / 2 : 0;
  left_ = fits_ ? (COLS - Console::kCols) / 2 : 0;
  erase();
  // What a resized terminal shows is not known: send the whole frame.
  clearok(curscr, TRUE);
  redrawAll_ = true;
}

void Terminal::DrawRow(int row, const Row& cells) {
  cchar_t out[Console::kCols];
  for (int col = 0; col < Console::kCols; ++col) {
    const Console::Cell& cell = cells[col];
    const Glyph& g = glyphs_[cell.ch];
    wchar_t glyph[2] = {g.ch, L'\0'};
    Style style = StyleFor(cell.fg, cell.bg);
    setcchar(&out[col], glyph, style.attr | g.attr, style.pair, nullptr);
  }
  // Placed without moving the cursor, so the bottom right cell is written too.
  mvadd_wchnstr(top_ + row, left_, out, Console::kCols);
}

bool Terminal::TooLarge() const {
  return realLines_ > kMaxSide || realCols_ > kMaxSide;
}

void Terminal::DrawNotice() {
  char text[128];
  if (tooLarge_) {
    std::snprintf(text, sizeof text, "Varlo needs a terminal of at most %dx%d; this one is %dx%d.",
                  kMaxSide, kMaxSide, realCols_, realLines_);
  } else {
    std::snprintf(text, sizeof text, "Varlo needs a terminal of at least %dx%d; this one is %dx%d.",
                  Console::kCols, Console::kRows - 1, COLS, LINES);
  }
  int len = static_cast<int>(std::strlen(text));
  int col = COLS > len ? (COLS - len) / 2 : 0;
  mvaddnstr(LINES / 2, col, text, COLS);
}

bool Terminal::CursorShows(const Console& console, int first) const {
  int row = console.CursorRow() - first;
  return fits_ && lineInput_ && row >= 0 && row < rowsShown_;
}

void Terminal::PlaceCursor(const Console& console, int first) {
  int row = console.CursorRow() - first;
  bool show = CursorShows(console, first);
  if (show) {
    // Only a cursor that shows is placed: a hidden one costs no moves.
    leaveok(stdscr, FALSE);
    wmove(stdscr, top_ + row, left_ + console.CursorCol() - 1);
  }
  if (show == cursorShown_) return;
  cursorShown_ = show;
  curs_set(show ? 1 : 0);
  if (!show) leaveok(stdscr, TRUE);
}

bool Terminal::Present(const Console& console) {
  if (screen_ == nullptr) return false;
  writer_.Flush();
  if (writer_.TakeDropped()) {
    // What the terminal shows is not known: the next frame is sent whole.
    clearok(curscr, TRUE);
    redrawAll_ = true;
  }
  if (relayout_) Layout();
  int first = FirstRowShown(console, lines_, lineInput_);
  if (!redrawAll_ && console.Version() == version_ && first == firstShown_ &&
      CursorShows(console, first) == cursorShown_) {
    SendTitle();
    return false;
  }
  if (fits_) {
    for (int r = 0; r < rowsShown_; ++r) {
      Row row;
      for (int c = 0; c < Console::kCols; ++c) row[c] = console.At(c + 1, first + r);
      if (!redrawAll_ && row == shown_[r]) continue;
      DrawRow(r, row);
      shown_[r] = row;
    }
  } else if (redrawAll_) {
    DrawNotice();
  }
  writer_.Begin();
  PlaceCursor(console, first);
  version_ = console.Version();
  firstShown_ = first;
  redrawAll_ = false;
  wnoutrefresh(stdscr);
  doupdate();
  writer_.End();
  SendTitle();
  return true;
}

int Terminal::OutputWaitingFd() const {
  return writer_.Pending() ? writer_.TerminalFd() : -1;
}

void Terminal::FlushOutput() {
  writer_.Flush();
}

}  // namespace varlo
