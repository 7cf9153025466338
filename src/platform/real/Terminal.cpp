// curses' start and end: the terminal's modes set, and given back on a quit
// and around a stop.
#include "platform/real/Terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ExitDeadline.h"
#include "platform/LastWords.h"
#include "platform/real/KeyDecoder.h"
#include "platform/real/TerminalKind.h"
#include "platform/real/TerminalRestore.h"
#include "platform/real/TitleStack.h"

namespace varlo {

namespace {

constexpr char kPasteOn[] = "\x1b[?2004h";
constexpr char kPasteOff[] = "\x1b[?2004l";
constexpr int kWhite = 15, kBlue = 1;

// The screen is drawn in the locale's character set. The C locale (an unset
// LANG, say) is still most likely a UTF-8 terminal, so it is taken as one.
// True when the screen is drawn in UTF-8.
bool UseLocale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The line discipline as the program wants it beyond curses' cbreak: no flow
// control (Ctrl-S and Ctrl-Q are keys, and never freeze the screen) and no
// extended input processing (Ctrl-V and Ctrl-O are keys too).
void SetProgramModes() {
  termios t{};
  if (tcgetattr(STDIN_FILENO, &t) != 0) return;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
  t.c_lflag |= ISIG;
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
  def_prog_mode();  // what curses sets again after Ctrl-Z
}

// curses on the terminal of stdin and stdout, started at a size it can hold:
// a larger window is told by Layout, which shows the notice.
screen* StartCurses(FILE* out) {
  winsize ws{};
  const bool tooLarge = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 &&
                        (ws.ws_row > Terminal::kMaxSide || ws.ws_col > Terminal::kMaxSide);
  if (!tooLarge) return newterm(nullptr, out, stdin);
  // LINES and COLUMNS override the window's size while curses starts.
  const std::string heldRows = std::to_string(std::min<int>(ws.ws_row, Terminal::kMaxSide));
  const std::string heldCols = std::to_string(std::min<int>(ws.ws_col, Terminal::kMaxSide));
  const char* oldLines = std::getenv("LINES");
  const char* oldCols = std::getenv("COLUMNS");
  const std::string keptLines = oldLines ? oldLines : "", keptCols = oldCols ? oldCols : "";
  setenv("LINES", heldRows.c_str(), 1);
  setenv("COLUMNS", heldCols.c_str(), 1);
  screen* s = newterm(nullptr, out, stdin);
  if (oldLines)
    setenv("LINES", keptLines.c_str(), 1);
  else
    unsetenv("LINES");
  if (oldCols)
    setenv("COLUMNS", keptCols.c_str(), 1);
  else
    unsetenv("COLUMNS");
  return s;
}

}  // namespace

bool Terminal::Open(std::string& error) {
  if (screen_ != nullptr) return true;
  if (!CanPlaceCursor(error)) return false;
  const bool utf8 = UseLocale();
  input_.Start();  // typed letters come in the set the screen is drawn in
  KeepShellModes();
  // The way back is in place before the first change to the terminal, so a
  // crash in the middle of the set-up gives it back too.
  WithTerminalDescription([&] {
    const char* off = Cap("BD");
    pasteOff_ = off != nullptr ? off : kPasteOff;
    const char* on = Cap("BE");
    pasteOn_ = on != nullptr ? on : kPasteOn;
    PrepareRestore(pasteOff_);
  });
  AddLastWord(RestoreNow);
  cursesOut_ = OpenTerminalDescriptors();
  screen_ = StartCurses(cursesOut_ != nullptr ? cursesOut_ : stdout);
  if (screen_ == nullptr) {
    RemoveLastWord(RestoreNow);
    ArmRestore(false);
    ReleaseDescriptors();
    const char* term = std::getenv("TERM");
    error = "varlo: cannot drive this terminal (TERM=" + std::string(term ? term : "") + ").";
    return false;
  }
  // Frames go out through a writer that a terminal which stopped reading
  // cannot hold; without it curses writes straight to the terminal.
  writer_.Start(CursesFd(), BoundedFd());
  // Not raw: Ctrl-C, Ctrl-\ and Ctrl-Z stay the terminal's signal keys, so
  // they act at once whatever the program is doing.
  cbreak();
  noecho();
  nonl();
  SetProgramModes();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, TRUE);  // the cursor is hidden: never send moves for it
  typeahead(-1);          // a frame is always sent whole, keys waiting or not
  curs_set(0);
  if (has_colors()) start_color();
  glyphs_.Build(utf8);
  Style blank = StyleFor(kWhite, kBlue);
  bkgdset(' ' | blank.attr | COLOR_PAIR(blank.pair));
  relayout_ = redrawAll_ = true;
  lines_ = cols_ = 0;
  cursorShown_ = false;
  typedEarly_.clear();
  const char* term = std::getenv("TERM");
  const TitleStack stack = TitleStackByName(term != nullptr ? term : "");
  titleStack_ = stack == TitleStack::kKept || (stack == TitleStack::kAsk && AskTitleStack());
  if (titleStack_) {
    SendNow(kPushTitle);
    AddLastWord(PopTitle);
    titleSent_.clear();
  }

  // Keys are read as bytes (no keypad mode) and decoded here: curses would
  // hand on, byte by byte, every sequence its terminal description lacks.
  decoder_ = KeyDecoder{};
  decoder_.AddTerminfoKeys(Cap);
  SendModes(true);
  return true;
}

// Straight to the terminal, outside curses' buffer: called only where curses
// has nothing pending (before its first frame, after endwin).
void Terminal::SendModes(bool on) {
  SendNow(on ? pasteOn_ : pasteOff_);
}

// After what the writer keeps, and out before curses writes straight to the
// terminal again; waits for the terminal no longer than the way out may.
void Terminal::SendNow(std::string_view bytes) {
  if (!writer_.Started()) return SendControl(bytes);
  writer_.Add(bytes);
  writer_.Drain(WaitDeadlineNs());
}

void Terminal::Close() {
  if (screen_ == nullptr) return;
  RemoveLastWord(RestoreNow);
  // After an ending signal curses writes nowhere: the way back goes out
  // within the bound, as a crash's would.
  const bool letGo = LetGo();
  if (letGo) writer_.Stop();  // frames no one will see: the way back goes first
  if (!suspended_) {
    // What endwin sends is kept like a frame, so a terminal that stopped
    // reading holds the end no longer than the bound; the line discipline
    // is set here, since curses' own descriptor was the writer's then.
    writer_.Begin();
    endwin();
    writer_.End();
    if (!letGo) SendModes(false);
    GiveShellModes();
  }
  suspended_ = false;
  delscreen(screen_);
  screen_ = nullptr;
  if (letGo) RestoreNow();
  ArmRestore(false);
  if (titleStack_) {
    PopTitle();
    RemoveLastWord(PopTitle);
    titleStack_ = false;
  }
  ReleaseDescriptors();
}

void Terminal::ReleaseDescriptors() {
  writer_.Stop();
  CloseTerminalDescriptors(cursesOut_);
  cursesOut_ = nullptr;
}

void Terminal::Suspend() {
  if (screen_ == nullptr || suspended_) return;
  ArmRestore(false);  // the shell has the terminal now
  writer_.Drain(WaitDeadlineNs());
  endwin();
  SendModes(false);
  if (titleStack_) PopTitle();
  suspended_ = true;
}

void Terminal::Resume() {
  if (screen_ == nullptr) return;
  SendModes(true);
  // Only a stop of our own popped the title; one from outside left it.
  if (titleStack_ && suspended_) {
    SendNow(kPushTitle);
    titleSent_.clear();  // the shell's title is up: set ours again
  }
  // What the terminal shows now is the shell's: the next frame is sent whole.
  clearok(curscr, TRUE);
  if (suspended_) {
    suspended_ = false;
    refresh();  // curses sets its modes and its screen again
  } else {
    reset_prog_mode();  // stopped from outside: the modes may have been changed meanwhile
  }
  ArmRestore(true);
  relayout_ = redrawAll_ = true;
}

}  // namespace varlo
