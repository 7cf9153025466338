#include "platform/real/Terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Cp437.h"
#include "platform/ExitDeadline.h"
#include "platform/LastWords.h"
#include "platform/Monotonic.h"
#include "platform/real/BoundedWrite.h"
#include "platform/real/FrameWriter.h"
#include "platform/real/KeyDecoder.h"
#include "platform/real/Signals.h"
#include "platform/real/TerminalKind.h"
#include "platform/real/TitleStack.h"

namespace varlo {

namespace {

// How long the rest of an escape sequence may take to come: a lone ESC is
// the Escape key once this has passed; ESC and a byte within it are one key.
constexpr int kEscapeDelayMs = 100;
// How long a terminal named as many are may take to say which it is.
constexpr int kAnswerWaitMs = 500;
constexpr std::size_t kMaxReadBytes = 1 << 16;  // then the caller gets a turn
// A paste whose end marker was lost ends after this long of waiting for input
// with nothing coming; time spent busy elsewhere does not count.
constexpr int64_t kPasteQuietNs = 1'000'000'000;
constexpr char kPasteOn[] = "\x1b[?2004h";
constexpr char kPasteOff[] = "\x1b[?2004l";
constexpr int kWhite = 15, kBlue = 1;
// The longest side of a window curses is given; past it the window gets a
// notice, as one too small does (curses counts in 16 bits and holds every
// cell three times).
constexpr int kMaxSide = 1000;

// Text-mode colour numbers run blue, green, cyan, red where curses runs red,
// green, yellow, blue.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The screen is drawn in the locale's character set. The C locale (an unset
// LANG, say) is still most likely a UTF-8 terminal, so it is taken as one.
// True when the screen is drawn in UTF-8.
bool UseLocale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// curses writes through a descriptor of its own, a duplicate of stdout, so
// that an ending signal can let go of a terminal that stopped reading: the
// handler puts /dev/null in its place, and a write blocked on it returns.
// What must still reach the terminal then (the way back) goes through a
// non-blocking descriptor of its own, within the bound of the way out.
int gCursesFd = -1;
int gNullFd = -1;
int gBoundedFd = -1;
volatile sig_atomic_t gLetGo = 0;

// Async-signal-safe: the first ending signal's action.
void LetGo() {
  if (gCursesFd >= 0 && gNullFd >= 0) dup2(gNullFd, gCursesFd);
  gLetGo = 1;
}

// Async-signal-safe. Waits for room no longer than the way out may take.
void WriteBounded(const char* bytes, std::size_t n) {
  if (gBoundedFd >= 0) {
    WriteWithin(gBoundedFd, bytes, n, WaitDeadlineNs());
    return;
  }
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, bytes, n);
    if (w <= 0) return;
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Straight to the terminal, after curses has sent its frame: these controls
// are not part of any screen curses knows.
void SendControl(std::string_view bytes) {
  const int fd = gCursesFd >= 0 ? gCursesFd : STDOUT_FILENO;
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

constexpr char kPushTitle[] = "\x1b[22;0t";
constexpr char kPopTitle[] = "\x1b[23;0t";

// Also said by a crash, so the shell gets its own title back.
void PopTitle() {
  WriteBounded(kPopTitle, sizeof kPopTitle - 1);
}

// A capability's string, or null when the description has none.
const char* Cap(const char* name) {
  char* s = tigetstr(name);
  return s == nullptr || s == reinterpret_cast<char*>(-1) || *s == '\0' ? nullptr : s;
}

// What a fatal signal leaves the terminal as: the shell's modes and a reset
// string made while curses ran, written with plain write(2) from the handler.
termios gShellModes{};
bool gHaveShellModes = false;
char gReset[256];
std::size_t gResetLen = 0;
volatile sig_atomic_t gRestoreArmed = 0;

void AppendReset(const char* s) {
  if (s == nullptr) return;
  std::size_t n = std::strlen(s);
  if (gResetLen + n > sizeof gReset) return;
  std::memcpy(gReset + gResetLen, s, n);
  gResetLen += n;
}

void PrepareRestore(const std::string& pasteOff, bool haveShellModes) {
  gHaveShellModes = haveShellModes;
  gResetLen = 0;
  AppendReset(Cap("sgr0"));
  AppendReset(Cap("cnorm"));
  AppendReset(pasteOff.c_str());
  AppendReset(Cap("rmcup"));
  gRestoreArmed = 1;
}

// Async-signal-safe.
void RestoreNow() {
  if (gRestoreArmed == 0) return;
  gRestoreArmed = 0;
  WriteBounded(gReset, gResetLen);
  if (gHaveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &gShellModes);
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
  const bool tooLarge =
      ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && (ws.ws_row > kMaxSide || ws.ws_col > kMaxSide);
  if (!tooLarge) return newterm(nullptr, out, stdin);
  // LINES and COLUMNS override the window's size while curses starts.
  const std::string heldRows = std::to_string(std::min<int>(ws.ws_row, kMaxSide));
  const std::string heldCols = std::to_string(std::min<int>(ws.ws_col, kMaxSide));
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

int FirstRowShown(const Console& console, int lines, bool lineInput) {
  if (lines >= Console::kRows) return 1;
  if (lineInput && console.CursorRow() == Console::kRows) return 2;
  for (int col = 1; col <= Console::kCols; ++col) {
    if (console.At(col, Console::kRows).ch != ' ') return 2;
  }
  return 1;
}

std::string WindowTitle(std::string_view songName, std::string_view noSound) {
  std::string name;
  for (char c : songName) {
    auto byte = static_cast<uint8_t>(c);
    if (byte >= 32 && byte != 127) AppendUtf8(name, Cp437ToUnicode(byte));
  }
  std::string title = name.empty() ? "Varlo" : "Varlo: " + name;
  if (!noSound.empty()) {
    title += " (no sound: ";
    for (char c : noSound) title += (c >= ' ' && c <= '~') ? c : '?';
    title += ')';
  }
  return title;
}

bool Terminal::Open(std::string& error) {
  if (screen_ != nullptr) return true;
  if (!CanPlaceCursor(error)) return false;
  const bool utf8 = UseLocale();
  input_.Start();  // typed letters come in the set the screen is drawn in
  const bool haveShellModes = tcgetattr(STDIN_FILENO, &gShellModes) == 0;
  // The way back is in place before the first change to the terminal, so a
  // crash in the middle of the set-up gives it back too.
  WithTerminalDescription([&] {
    const char* off = Cap("BD");
    pasteOff_ = off != nullptr ? off : kPasteOff;
    const char* on = Cap("BE");
    pasteOn_ = on != nullptr ? on : kPasteOn;
    PrepareRestore(pasteOff_, haveShellModes);
  });
  AddLastWord(RestoreNow);
  gLetGo = 0;
  gBoundedFd = OpenOwnTerminalDescriptor(STDOUT_FILENO);
  gNullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  gCursesFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  cursesOut_ = gCursesFd >= 0 ? fdopen(gCursesFd, "w") : nullptr;
  if (cursesOut_ == nullptr) {
    if (gCursesFd >= 0) close(gCursesFd);
    gCursesFd = -1;
  } else {
    signals::OnEnding(LetGo);
  }
  screen_ = StartCurses(cursesOut_ != nullptr ? cursesOut_ : stdout);
  if (screen_ == nullptr) {
    RemoveLastWord(RestoreNow);
    gRestoreArmed = 0;
    ReleaseDescriptors();
    const char* term = std::getenv("TERM");
    error = "varlo: cannot drive this terminal (TERM=" + std::string(term ? term : "") + ").";
    return false;
  }
  // Frames go out through a writer that a terminal which stopped reading
  // cannot hold; without it curses writes straight to the terminal.
  writer_.Start(gCursesFd, gBoundedFd);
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

// Whether the terminal keeps a title stack, by its answers; keys typed
// meanwhile are kept for ReadKeys. A terminal that does not answer in time
// keeps none, for all Varlo knows.
bool Terminal::AskTitleStack() {
  SendNow(kTerminalQuestions);
  const int64_t deadline = MonotonicNowNs() + kAnswerWaitMs * 1'000'000LL;
  std::string bytes, answers;
  for (bool done = false; !done;) {
    const int64_t left = deadline - MonotonicNowNs();
    if (left <= 0) break;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>((left + 999'999) / 1'000'000));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (p.revents & POLLIN) == 0) break;
    char buf[512];
    const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(got));
    done = TakeAnswers(bytes, answers, typedEarly_);
  }
  typedEarly_ += bytes;
  return KeepsTitlesByAnswers(answers);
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
  const bool letGo = gLetGo != 0;
  if (letGo) writer_.Stop();  // frames no one will see: the way back goes first
  if (!suspended_) {
    // What endwin sends is kept like a frame, so a terminal that stopped
    // reading holds the end no longer than the bound; the line discipline
    // is set here, since curses' own descriptor was the writer's then.
    writer_.Begin();
    endwin();
    writer_.End();
    if (!letGo) SendModes(false);
    if (gHaveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &gShellModes);
  }
  suspended_ = false;
  delscreen(screen_);
  screen_ = nullptr;
  if (letGo) RestoreNow();
  gRestoreArmed = 0;
  if (titleStack_) {
    PopTitle();
    RemoveLastWord(PopTitle);
    titleStack_ = false;
  }
  ReleaseDescriptors();
}

void Terminal::ReleaseDescriptors() {
  signals::OnEnding(nullptr);
  writer_.Stop();
  gCursesFd = -1;
  if (cursesOut_ != nullptr) std::fclose(cursesOut_);
  cursesOut_ = nullptr;
  for (int* fd : {&gNullFd, &gBoundedFd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void Terminal::Suspend() {
  if (screen_ == nullptr || suspended_) return;
  gRestoreArmed = 0;  // the shell has the terminal now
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
  gRestoreArmed = 1;
  relayout_ = redrawAll_ = true;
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

void Terminal::SendTitle() {
  if (!titleStack_ || title_ == titleSent_) return;
  titleSent_ = title_;
  const std::string set = "\x1b]2;" + glyphs_.Text(title_) + "\x07";
  if (!writer_.Started()) return SendControl(set);
  writer_.Add(set);
  writer_.Flush();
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

int Terminal::PasteQuietLeftMs() const {
  if (!decoder_.Pasting()) return -1;
  return static_cast<int>((kPasteQuietNs - pasteQuietNs_ + 999'999) / 1'000'000);
}

void Terminal::WaitedQuietly(int64_t ns) {
  if (!decoder_.Pasting()) return;
  pasteQuietNs_ += ns;
  // The end marker was lost: the paste must not swallow the keys for ever.
  if (pasteQuietNs_ >= kPasteQuietNs) decoder_.EndPaste();
}

int Terminal::OutputWaitingFd() const {
  return writer_.Pending() ? writer_.TerminalFd() : -1;
}

void Terminal::FlushOutput() {
  writer_.Flush();
}

bool Terminal::ReadKeys(std::string& keys) {
  if (screen_ == nullptr) return true;
  if (!typedEarly_.empty()) {
    decoder_.Feed(input_.ToUtf8(typedEarly_), lineInput_, keys);
    typedEarly_.clear();
    pendingSinceNs_ = MonotonicNowNs();
  }
  std::size_t taken = 0;
  // Only what is there is read: a look for a key between two notes must not
  // hold the song. The rest of a sequence begun is given the escape delay on
  // the clock, and the caller's waits watch for it (KeyPendingLeftMs).
  while (taken < kMaxReadBytes) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int n = poll(&p, 1, 0);
    if (n < 0 && errno == EINTR) continue;  // the caller looks at the signal afterwards
    if (n <= 0) break;
    if ((p.revents & POLLIN) == 0) return false;
    char buf[4096];
    ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    pasteQuietNs_ = 0;
    decoder_.Feed(input_.ToUtf8(std::string_view(buf, static_cast<std::size_t>(got))), lineInput_,
                  keys);
    taken += static_cast<std::size_t>(got);
    pendingSinceNs_ = MonotonicNowNs();
  }
  if (decoder_.Waiting() != KeyDecoder::Pending::kNothing && KeyPendingLeftMs() == 0) {
    decoder_.Flush(keys);
  }
  return true;
}

int Terminal::KeyPendingLeftMs() const {
  if (decoder_.Waiting() == KeyDecoder::Pending::kNothing) return -1;
  const int64_t left = pendingSinceNs_ + int64_t{kEscapeDelayMs} * 1'000'000 - MonotonicNowNs();
  return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
}

}  // namespace varlo
