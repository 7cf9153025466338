#include "platform/real/Terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/Cp437.h"
#include "platform/real/KeyDecoder.h"

namespace varlo {

namespace {

constexpr int kEscDelayMs = 25;
constexpr int kWhite = 15, kBlue = 1;

// Text-mode colour numbers run blue, green, cyan, red where curses runs red,
// green, yellow, blue.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The glyphs are drawn as Unicode; a terminal whose locale is not UTF-8 is
// still most likely a UTF-8 terminal (an unset LANG, say), so fall back to it.
void UseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

bool Terminal::Open(std::string& error) {
  if (screen_ != nullptr) return true;
  UseUtf8Locale();
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    const char* term = std::getenv("TERM");
    error = "varlo: cannot drive this terminal (TERM=" + std::string(term ? term : "") + ").";
    return false;
  }
  raw();  // Ctrl-C arrives as a key, and the platform ends the program on it
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, TRUE);  // the cursor is hidden: never send moves for it
  typeahead(-1);          // a frame is always sent whole, keys waiting or not
  curs_set(0);
  set_escdelay(kEscDelayMs);
  if (has_colors()) start_color();
  Style blank = StyleFor(kWhite, kBlue);
  bkgdset(' ' | blank.attr | COLOR_PAIR(blank.pair));
  relayout_ = redrawAll_ = true;
  lines_ = cols_ = 0;
  return true;
}

void Terminal::Close() {
  if (screen_ == nullptr) return;
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  std::fflush(stdout);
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
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS)) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  if (LINES == lines_ && COLS == cols_) return;
  lines_ = LINES;
  cols_ = COLS;
  fits_ = COLS >= Console::kCols && LINES >= Console::kRows;
  top_ = fits_ ? (LINES - Console::kRows) / 2 : 0;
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
    wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
    Style style = StyleFor(cell.fg, cell.bg);
    setcchar(&out[col], glyph, style.attr, style.pair, nullptr);
  }
  // Placed without moving the cursor, so the bottom right cell is written too.
  mvadd_wchnstr(top_ + row, left_, out, Console::kCols);
}

void Terminal::DrawNotice() {
  char text[96];
  std::snprintf(text, sizeof text, "Varlo needs a terminal of at least %dx%d; this one is %dx%d.",
                Console::kCols, Console::kRows, COLS, LINES);
  int len = static_cast<int>(std::strlen(text));
  int col = COLS > len ? (COLS - len) / 2 : 0;
  mvaddnstr(LINES / 2, col, text, COLS * LINES);
}

void Terminal::Present(const Console& console) {
  if (screen_ == nullptr) return;
  if (relayout_) Layout();
  if (!redrawAll_ && console.Version() == version_) return;
  if (fits_) {
    for (int r = 0; r < Console::kRows; ++r) {
      Row row;
      for (int c = 0; c < Console::kCols; ++c) row[c] = console.At(c + 1, r + 1);
      if (!redrawAll_ && row == shown_[r]) continue;
      DrawRow(r, row);
      shown_[r] = row;
    }
  } else if (redrawAll_) {
    DrawNotice();
  }
  version_ = console.Version();
  redrawAll_ = false;
  wnoutrefresh(stdscr);
  doupdate();
}

bool Terminal::ReadKeys(std::string& keys) {
  if (screen_ == nullptr) return true;
  for (;;) {
    wint_t ch = 0;
    int rc = get_wch(&ch);
    if (rc == ERR) return true;
    DecodedKey key = DecodeKey(rc == KEY_CODE_YES, static_cast<uint32_t>(ch));
    switch (key.kind) {
      case DecodedKey::kBytes:
        keys += key.bytes;
        break;
      case DecodedKey::kInterrupt:
        return false;
      case DecodedKey::kResize:
        relayout_ = true;
        break;
      case DecodedKey::kIgnored:
        break;
    }
  }
}

}  // namespace varlo
