// The presenter and the real platform on a pseudo-terminal: what the program
// would send a terminal, byte by byte, and what a terminal's keys become.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/LastWords.h"
#include "platform/Monotonic.h"
#include "platform/ProgramExit.h"
#include "platform/real/RealPlatform.h"
#include "platform/real/Signals.h"
#include "platform/real/Terminal.h"
#include "platform/real/TerminalKind.h"

namespace varlo {
namespace {

// Written by the child straight to the terminal after each step, so the
// parent can cut what it reads into the bytes of each step.
constexpr char kSync[] = "\x1b_sync\x1b\\";

void Sync() {
  [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, kSync, sizeof kSync - 1);
}

// What xterm answers to XTVERSION, DA2 and DA1.
constexpr char kXtermAnswers[] = "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?65;1;9c";

// A child process on a fresh pseudo-terminal of the given size. `body` runs
// in the child; what it returns is its exit status. The terminal is `term`,
// which gives `answers` to the questions a program asks it.
class PtyChild {
 public:
  PtyChild(int cols, int rows, const std::function<int()>& body, const char* term = "xterm",
           std::string answers = kXtermAnswers)
      : answers_(std::move(answers)) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    int report[2];
    if (pipe(report) != 0) return;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      close(report[0]);
      report_ = report[1];
      gReport = report_;
      setenv("TERM", term, 1);
      setenv("VARLO_AUDIO", "none", 1);
      _exit(body());
    }
    close(report[1]);
    report_ = report[0];
  }
  ~PtyChild() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (report_ >= 0) close(report_);
  }

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  int Master() const { return master_; }

  // The bytes the child sent up to its next Sync, without the sync itself;
  // fails the test if none comes within a few seconds.
  std::string NextStep() {
    for (;;) {
      std::size_t at = output_.find(kSync, taken_);
      if (at != std::string::npos) {
        std::string step = output_.substr(taken_, at - taken_);
        taken_ = at + sizeof kSync - 1;
        return step;
      }
      if (!ReadSome()) {
        ADD_FAILURE() << "no sync from the child";
        return {};
      }
    }
  }

  // Everything the child sends until it ends, and its exit status.
  std::string Rest() {
    while (ReadSome()) {
    }
    std::string rest = output_.substr(taken_);
    taken_ = output_.size();
    return rest;
  }
  int ExitStatus() {
    if (status_ < 0) {
      int st = 0;
      waitpid(pid_, &st, 0);
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 1000 + WTERMSIG(st);
    }
    return status_;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // What the child wrote on its report pipe (see Report).
  std::string Reported() {
    std::string out;
    char buf[256];
    pollfd p{report_, POLLIN, 0};
    while (poll(&p, 1, 5000) > 0) {
      ssize_t n = read(report_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

  static void Report(const std::string& s) {
    [[maybe_unused]] ssize_t n = write(gReport, s.data(), s.size());
  }

 private:
  bool ReadSome() {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;  // EIO once the child has closed the terminal
    output_.append(buf, static_cast<std::size_t>(n));
    // DA1, the last of the questions, is what every terminal answers.
    for (std::size_t at; (at = output_.find("\x1b[c", asked_)) != std::string::npos;) {
      asked_ = at + 3;
      Type(answers_);
    }
    return true;
  }

  static inline int gReport = -1;
  std::string answers_;
  std::size_t asked_ = 0;
  pid_t pid_ = -1;
  int master_ = -1;
  int report_ = -1;
  int status_ = -1;
  std::string output_;
  std::size_t taken_ = 0;
};

Console BlueScreen() {
  Console c;
  c.SetColours(15, 1);
  c.ClearScreen();
  return c;
}

// A child on a fresh pseudo-terminal with the terminal open on it and a blue
// screen model; `body` draws and syncs, and the terminal is closed after it.
// The exit status is 2 when the terminal cannot be opened, else 0.
PtyChild TerminalChild(int cols, int rows, const std::function<void(Terminal&, Console&)>& body) {
  return PtyChild(cols, rows, [&body] {
    Terminal t;
    std::string error;
    if (!t.Open(error)) return 2;
    Console c = BlueScreen();
    body(t, c);
    t.Close();
    return 0;
  });
}

TEST(Terminal, SendsOnlyWhatChanged) {
  PtyChild child = TerminalChild(80, 25, [](Terminal& t, Console& c) {
    for (int row = 1; row <= 24; ++row) {
      c.Write("_____________________ the same text on every row _____________________");
      c.WriteLn();
    }
    t.Present(c);
    Sync();
    t.Present(c);  // nothing changed
    Sync();
    c.GotoCell(40, 12);
    c.WriteChar('X');
    t.Present(c);
    Sync();
    c.GotoCell(40, 12);
    c.WriteChar('X');  // the model changed, the screen did not
    t.Present(c);
    Sync();
  });
  ASSERT_TRUE(child.Started());
  std::string first = child.NextStep();
  EXPECT_NE(first.find("the same text on every row"), std::string::npos);
  EXPECT_EQ(child.NextStep(), "");
  std::string oneCell = child.NextStep();
  EXPECT_NE(oneCell.find('X'), std::string::npos);
  EXPECT_LT(oneCell.size(), 64u) << oneCell;
  EXPECT_EQ(child.NextStep(), "");
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// Control bytes in the model are glyphs on the terminal, never controls.
TEST(Terminal, ControlBytesAreShownAsGlyphs) {
  PtyChild child = TerminalChild(80, 25, [](Terminal& t, Console& c) {
    t.Present(c);
    Sync();
    c.GotoCell(1, 5);
    for (int b = 1; b < 32; ++b) c.WriteChar(static_cast<uint8_t>(b));
    c.WriteChar(127);
    c.WriteChar(0xDB);
    c.WriteChar(0xFF);
    t.Present(c);
    Sync();
  });
  ASSERT_TRUE(child.Started());
  child.NextStep();
  std::string frame = child.NextStep();
  EXPECT_NE(frame.find("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂█\u00A0"), std::string::npos) << frame;
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

TEST(Terminal, ASmallTerminalShowsANoticeUntilResized) {
  PtyChild child(70, 20, [] {
    signals::Install();
    Terminal t;
    std::string error;
    if (!t.Open(error)) return 2;
    Console c = BlueScreen();
    c.Write("the stave");
    t.Present(c);
    Sync();
    pollfd p{signals::WakeFd(), POLLIN, 0};
    while (!signals::TakeResize()) {
      if (poll(&p, 1, 5000) == 0) return 3;  // woken by the signal or the pipe
      signals::DrainWake();
    }
    t.Resized();
    t.Present(c);
    Sync();
    t.Close();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  std::string notice = child.NextStep();
  EXPECT_NE(notice.find("Varlo needs a terminal of at least 80x24; this one is 70x20."),
            std::string::npos)
      << notice;
  EXPECT_EQ(notice.find("the stave"), std::string::npos);
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ASSERT_EQ(ioctl(child.Master(), TIOCSWINSZ, &ws), 0);
  EXPECT_NE(child.NextStep().find("the stave"), std::string::npos);
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// A window larger than curses can hold, at the start or after a resize, gets
// a notice as one too small does, and the screen again once it is smaller.
TEST(Terminal, AHugeTerminalShowsANoticeUntilResized) {
  auto resize = [](int master, int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    return ioctl(master, TIOCSWINSZ, &ws);
  };
  PtyChild child(40000, 30, [] {
    signals::Install();
    Terminal t;
    std::string error;
    if (!t.Open(error)) return 2;
    Console c = BlueScreen();
    c.Write("the stave");
    for (int frame = 0; frame < 4; ++frame) {
      t.Present(c);
      Sync();
      pollfd p{signals::WakeFd(), POLLIN, 0};
      while (frame < 3 && !signals::TakeResize()) {
        if (poll(&p, 1, 5000) == 0) return 3;
        signals::DrainWake();
      }
      t.Resized();
    }
    t.Close();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  std::string frame = child.NextStep();
  EXPECT_NE(frame.find("at most 1000x1000; this one is 40000x30."), std::string::npos) << frame;
  EXPECT_EQ(frame.find("the stave"), std::string::npos);
  ASSERT_EQ(resize(child.Master(), 100, 30), 0);
  EXPECT_NE(child.NextStep().find("the stave"), std::string::npos);
  ASSERT_EQ(resize(child.Master(), 100, 32768), 0);
  frame = child.NextStep();
  EXPECT_NE(frame.find("this one is 100x32768."), std::string::npos) << frame;
  ASSERT_EQ(resize(child.Master(), 90, 26), 0);
  EXPECT_NE(child.NextStep().find("the stave"), std::string::npos);
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// A 24-row terminal shows rows 1 to 24 while row 25 is blank, else 2 to 25.
TEST(Terminal, WindowOfTwentyFourRows) {
  struct Case {
    const char* name;
    int lines;
    const char* row25;  // written on row 25 ("" leaves it blank)
    bool typing;
    int cursorRow;
    int first;
  };
  const Case cases[] = {
      {"blank row 25", 24, "", false, 25, 1},
      {"a prompt on row 25", 24, "Rest Duration? 100-800", false, 25, 2},
      {"a blank written on row 25", 24, " ", false, 25, 1},
      {"a glyph at the end of row 25", 24, nullptr, false, 25, 2},
      {"typing on a blank row 25", 24, "", true, 25, 2},
      {"typing higher up", 24, "", true, 10, 1},
      {"25 rows", 25, "Rest Duration? 100-800", true, 25, 1},
      {"40 rows", 40, "Rest Duration? 100-800", false, 25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Console console = BlueScreen();
    console.Write("the top row");
    if (c.row25 == nullptr) {
      console.GotoCell(79, 25);
      console.WriteChar('x');
    } else {
      console.GotoCell(1, 25);
      console.Write(c.row25);
    }
    console.GotoCell(5, c.cursorRow);
    EXPECT_EQ(FirstRowShown(console, c.lines, c.typing), c.first);
  }
}

TEST(Terminal, WindowTitle) {
  EXPECT_EQ(WindowTitle("", ""), "Varlo");
  EXPECT_EQ(WindowTitle("oratel.vlo", ""), "Varlo: oratel.vlo");
  EXPECT_EQ(WindowTitle("caf\x82.vlo", ""), "Varlo: café.vlo");
  // Control bytes are dropped, not shown as glyphs: none can end the title.
  EXPECT_EQ(WindowTitle("a\x1b]2;x\x07\x7f\x01z", ""), "Varlo: a]2;xz");
  EXPECT_EQ(WindowTitle("tune.vlo", "no device"), "Varlo: tune.vlo (no sound: no device)");
  EXPECT_EQ(WindowTitle("", "bad\x1b"), "Varlo (no sound: bad?)");
}

// On 24 rows a prompt on row 25 moves the window down a row and back; each
// move sends what changed, not a cleared screen.
TEST(Terminal, TwentyFourRowsFollowRowTwentyFive) {
  PtyChild child = TerminalChild(80, 24, [](Terminal& t, Console& c) {
    c.Write("row one");
    c.GotoCell(1, 24);
    c.Write("row twenty-four");
    t.Present(c);
    Sync();
    c.GotoCell(1, 25);
    c.Write("Rest Duration? 100-800");
    t.Present(c);
    Sync();
    c.GotoCell(1, 25);
    c.Write("                      ");
    t.Present(c);
    Sync();
  });
  ASSERT_TRUE(child.Started());
  std::string top = child.NextStep();
  EXPECT_NE(top.find("row one"), std::string::npos);
  EXPECT_NE(top.find("row twenty-four"), std::string::npos);
  std::string down = child.NextStep();
  EXPECT_EQ(down.find("row one"), std::string::npos) << "row 1 still shown";
  EXPECT_NE(down.find("Rest Duration? 100-800"), std::string::npos);
  EXPECT_EQ(down.find("\x1b[2J"), std::string::npos) << "screen cleared";
  // The rows in between are the same rows one higher: curses scrolls them.
  EXPECT_LT(down.size(), 120u) << down;
  std::string up = child.NextStep();
  EXPECT_NE(up.find("row one"), std::string::npos);
  EXPECT_EQ(up.find("\x1b[2J"), std::string::npos) << "screen cleared";
  EXPECT_LT(up.size(), 120u) << up;
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// The cursor shows where a typed line goes, and only while one is typed.
TEST(Terminal, CursorWhileALineIsTyped) {
  PtyChild child = TerminalChild(80, 25, [](Terminal& t, Console& c) {
    t.Present(c);
    Sync();
    c.GotoCell(25, 25);
    c.Write("Rest Duration? ");
    t.SetLineInput(true);
    t.Present(c);
    Sync();
    c.Write("12");
    t.Present(c);
    Sync();
    c.WriteLn();
    t.SetLineInput(false);
    t.Present(c);
    Sync();
  });
  ASSERT_TRUE(child.Started());
  std::string hidden = child.NextStep();
  EXPECT_NE(hidden.find("\x1b[?25l"), std::string::npos) << "cursor not hidden at the start";
  std::string prompt = child.NextStep();
  EXPECT_NE(prompt.find("\x1b[?25h"), std::string::npos) << "cursor not shown at the prompt";
  std::string typed = child.NextStep();
  EXPECT_EQ(typed.find("\x1b[?25"), std::string::npos) << "cursor shown or hidden again";
  EXPECT_NE(typed.find("12"), std::string::npos);
  std::string ended = child.NextStep();
  EXPECT_NE(ended.find("\x1b[?25l"), std::string::npos) << "cursor not hidden after the line";
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// On an xterm the old title is pushed at the start, the title set once per
// change, and the old title popped at the end.
// The title is set only where the terminal gives the old one back: by TERM,
// or, for a name many terminals give, by the terminal's own answers. A key
// typed before the answers came is still read.
TEST(Terminal, TitleOnlyWhereItComesBack) {
  const struct {
    const char* term;
    std::string answers;
    bool asked, title;
  } cases[] = {
      {"xterm", kXtermAnswers, true, true},
      {"xterm-256color", "\x1b[>65;6800;1c\x1b[?65;1;9c", true, true},  // VTE
      {"xterm-256color", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c", true, true},
      {"xterm-256color", "\x1b[>1;115;0c\x1b[?62;c", true, false},  // Konsole
      {"xterm", "", true, false},                                   // no answer at all
      {"tmux-256color", "", false, true},
      {"screen", "", false, true},
      {"rxvt-unicode-256color", kXtermAnswers, false, false},
      {"st-256color", kXtermAnswers, false, false},
      {"linux", kXtermAnswers, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + testing::PrintToString(c.answers));
    PtyChild child(
        80, 25,
        [] {
          Terminal t;
          std::string error;
          if (!t.Open(error)) return 2;
          Console console = BlueScreen();
          t.SetTitle("Varlo: tune.vlo");
          t.Present(console);
          std::string keys;
          t.ReadKeys(keys);
          PtyChild::Report(keys);
          t.Close();
          return 0;
        },
        c.term, "k" + c.answers);
    ASSERT_TRUE(child.Started());
    std::string all = child.Rest();
    EXPECT_EQ(child.ExitStatus(), 0);
    EXPECT_EQ(all.find("\x1b[c") != std::string::npos, c.asked) << all;
    const std::size_t push = all.find("\x1b[22;0t");
    const std::size_t set = all.find("\x1b]2;Varlo: tune.vlo\x07");
    const std::size_t pop = all.find("\x1b[23;0t");
    if (c.title) {
      ASSERT_NE(push, std::string::npos) << all;
      ASSERT_NE(set, std::string::npos) << all;
      ASSERT_NE(pop, std::string::npos) << all;
      EXPECT_LT(push, set);
      EXPECT_LT(set, pop);
    } else {
      EXPECT_EQ(all.find("\x1b]"), std::string::npos) << all;
      EXPECT_EQ(push, std::string::npos) << all;
      EXPECT_EQ(pop, std::string::npos) << all;
    }
    EXPECT_EQ(child.Reported(), c.asked ? "k" : "");
  }
}

TEST(Terminal, TitleOnAnXterm) {
  PtyChild child = TerminalChild(80, 25, [](Terminal& t, Console& c) {
    t.SetTitle("Varlo: tune.vlo");
    t.Present(c);
    Sync();
    c.Write("x");
    t.Present(c);
    Sync();
  });
  ASSERT_TRUE(child.Started());
  std::string first = child.NextStep();
  std::size_t push = first.find("\x1b[22;0t");
  std::size_t set = first.find("\x1b]2;Varlo: tune.vlo\x07");
  ASSERT_NE(push, std::string::npos) << first;
  ASSERT_NE(set, std::string::npos) << first;
  EXPECT_LT(push, set);
  EXPECT_EQ(child.NextStep().find("\x1b]2;"), std::string::npos) << "title sent again";
  std::string rest = child.Rest();
  EXPECT_NE(rest.find("\x1b[23;0t"), std::string::npos) << "old title not popped";
  EXPECT_EQ(child.ExitStatus(), 0);
}

// A child that reads `count` key characters and reports them.
PtyChild KeyReader(std::size_t count) {
  return PtyChild(80, 25, [count] {
    RealPlatform p;
    Sync();
    std::string got;
    while (got.size() < count) got.push_back(static_cast<char>(p.ReadKeyChar()));
    PtyChild::Report(got);
    p.Shutdown();
    return 0;
  });
}

TEST(RealPlatform, KeysFromTheTerminal) {
  using std::string_literals::operator""s;
  const std::string want =
      "\0H\0K\0\xD3\0\xBB"
      "a\x82\r\b\0\xFF\xDB"s;
  PtyChild child = KeyReader(want.size());
  ASSERT_TRUE(child.Started());
  child.NextStep();
  // Up, Left, Delete, F1 as xterm sends them; é; € (not in code page 437);
  // Enter; Backspace; Alt-z (no character); a full block.
  child.Type(
      "\x1bOA\x1bOD\x1b[3~\x1bOP"
      "a\xc3\xa9\xe2\x82\xac\r\x7f\x1bz\xe2\x96\x88");
  EXPECT_EQ(child.Reported(), want);
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// ESC and what follows it within the escape delay are one key, even when a
// slow line splits them; ESC alone is the Escape key once the delay is over.
TEST(RealPlatform, EscapeSplitByASlowLine) {
  using std::string_literals::operator""s;
  const std::string want =
      "\0K\0\xFF\x1b"
      "D\0\xFF"s;
  PtyChild child = KeyReader(want.size());
  ASSERT_TRUE(child.Started());
  child.NextStep();
  auto split = [&child](const char* first, const char* rest, int gapMs) {
    child.Type(first);
    usleep(static_cast<useconds_t>(gapMs) * 1000);
    child.Type(rest);
  };
  split("\x1b", "[D", 30);     // Left, not Escape and "D" (delete the note)
  split("\x1b", "q", 30);      // Alt-q, not Escape and "q" (quit)
  split("\x1b", "D", 400);     // Escape, then a "D" typed later
  split("\x1b[M", " Q!", 30);  // a mouse report, not a "Q"
  EXPECT_EQ(child.Reported(), want);
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// A look for a key between two notes takes only the bytes that are there: a
// lone ESC is decided while the next note sounds, never by waiting inside the
// look, and a backquote typed after it still stops the song.
TEST(RealPlatform, ALookForAKeyNeverWaitsForTheRestOfASequence) {
  using std::string_literals::operator""s;
  PtyChild child(80, 25, [] {
    RealPlatform p;
    std::string got, slow;
    for (int look = 0; look < 3; ++look) {
      Sync();
      usleep(30'000);  // the key has come
      const int64_t start = MonotonicNowNs();
      const bool waiting = p.KeyWaiting();
      if (MonotonicNowNs() - start > 20'000'000) slow += std::to_string(look) + " ";
      if (waiting) got.push_back(static_cast<char>(p.ReadKeyChar()));
      p.Wait(6000);  // the next note: 200 ms at the default unit
      while (p.KeyWaiting()) got.push_back(static_cast<char>(p.ReadKeyChar()));
    }
    PtyChild::Report(slow + "|" + got);
    p.Shutdown();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.NextStep();
  child.Type("\x1b");  // Escape alone
  child.NextStep();
  child.Type("\x1b");  // Escape, then the stop key while the note sounds
  usleep(150'000);
  child.Type("`");
  child.NextStep();
  child.Type("\x1b[A");  // Up, whole
  EXPECT_EQ(child.Reported(), "|\x1b\x1b`\0H"s);
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// Keys typed faster than a song takes them (one after each note) queue as
// in a terminal's own buffer: the oldest are kept, and past 4096 the newest
// are dropped rather than held without end. Each round the parent types 1000
// keys, which the child reads once they have all arrived, and takes one.
TEST(RealPlatform, KeysTypedDuringLongNotesQueueBoundedOldestFirst) {
  constexpr int kRounds = 10;
  constexpr int kChunk = 1000;
  PtyChild child(80, 25, [] {
    RealPlatform p;
    std::string got;
    for (int round = 0; round < kRounds; ++round) {
      Sync();
      int waiting = 0;
      for (int tries = 0; tries < 5000 && waiting < kChunk; ++tries) {
        if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0) break;
        if (waiting < kChunk) usleep(1000);
      }
      got.push_back(static_cast<char>(p.ReadKeyChar()));  // a note's look for a key
    }
    while (p.KeyWaiting()) got.push_back(static_cast<char>(p.ReadKeyChar()));
    PtyChild::Report(got);
    p.Shutdown();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  for (int round = 0; round < kRounds; ++round) {
    child.NextStep();
    child.Type(std::string(kChunk, static_cast<char>('a' + round)));
  }
  // Four rounds fill the queue to 3996 (one key taken each round), the fifth
  // to its bound with 100 of its keys; each later round keeps only the one
  // key the look before it made room for.
  const std::string want = std::string(1000, 'a') + std::string(1000, 'b') +
                           std::string(1000, 'c') + std::string(1000, 'd') + std::string(100, 'e') +
                           "fghij";
  EXPECT_EQ(child.Reported(), want);
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// A paste whose end marker is late because the program was busy (a held
// message, a long note) is still a paste; one whose end marker never comes
// ends after a second of waiting for keys with nothing coming.
TEST(RealPlatform, APasteEndsOnlyAfterAQuietWait) {
  PtyChild child(80, 25, [] {
    RealPlatform p;
    Sync();
    p.HoldMessage(200);
    p.KeyWaiting();  // the start of the paste is read
    Sync();
    p.HoldMessage(1500);  // the rest comes meanwhile
    std::string got(1, static_cast<char>(p.ReadKeyChar()));
    Sync();
    got.push_back(static_cast<char>(p.ReadKeyChar()));
    PtyChild::Report(got);
    p.Shutdown();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.NextStep();
  child.Type("\x1b[200~ab");
  child.NextStep();
  child.Type("Q-I\x1b[201~x");
  child.NextStep();
  child.Type("\x1b[200~lost end: ");
  usleep(1'300'000);
  child.Type("y");
  EXPECT_EQ(child.Reported(), "xy");
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// The child reads a key or waits a minute; the way out ends it at once, with
// the terminal given back (the cursor shown again, bracketed paste off). The
// signal keys are the terminal's own: Ctrl-C and Ctrl-\ act in a wait too.
TEST(RealPlatform, SignalsAndSignalKeysEndTheProgram) {
  struct Case {
    const char* name;
    bool waiting;       // in Wait rather than ReadKeyChar
    int signal;         // 0: type `typed`
    const char* typed;  // a signal key
    int status;
  };
  const Case cases[] = {
      {"Ctrl-C at a key read", false, 0, "\x03", 130},
      {"Ctrl-C in a wait", true, 0, "\x03", 130},
      {"Ctrl-\\ in a wait", true, 0, "\x1c", 131},
      {"SIGINT at a key read", false, SIGINT, "", 130},
      {"SIGQUIT at a key read", false, SIGQUIT, "", 131},
      {"SIGTERM in a wait", true, SIGTERM, "", 143},
      {"SIGHUP at a key read", false, SIGHUP, "", 129},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child(80, 25, [&c] {
      setenv("VARLO_WAIT_UNIT_US", "1000", 1);
      RealPlatform p;
      Sync();
      int status = -1;
      try {
        if (c.waiting) {
          p.Wait(60000);
        } else {
          p.ReadKeyChar();
        }
      } catch (const ProgramExit& e) {
        status = e.status;
        if (!e.report.empty()) status = -2;
      }
      p.Shutdown();
      PtyChild::Report(std::to_string(status));
      return 0;
    });
    ASSERT_TRUE(child.Started());
    child.NextStep();
    usleep(50'000);  // let the child reach its sleep
    if (c.signal == 0) {
      child.Type(c.typed);
    } else {
      kill(child.Pid(), c.signal);
    }
    EXPECT_EQ(child.Reported(), std::to_string(c.status));
    std::string rest = child.Rest();
    EXPECT_NE(rest.find("\x1b[?25h"), std::string::npos) << "cursor not shown again";
    EXPECT_NE(rest.find("\x1b[?1049l"), std::string::npos) << "screen not given back";
    EXPECT_NE(rest.find("\x1b[?2004l"), std::string::npos) << "bracketed paste left on";
    EXPECT_EQ(child.ExitStatus(), 0);
  }
}

// Any other signal that ends a program by default still ends it, by that
// signal, but only once the terminal is given back: screen, cursor, paste
// mode and the line discipline (echo and lines again).
TEST(RealPlatform, FatalSignalsGiveTheTerminalBackFirst) {
  for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGRTMIN + 3}) {
    SCOPED_TRACE(sig);
    PtyChild child(80, 25, [] {
      RealPlatform p;
      Sync();
      p.ReadKeyChar();
      return 0;
    });
    ASSERT_TRUE(child.Started());
    EXPECT_NE(child.NextStep().find("\x1b[?2004h"), std::string::npos) << "no bracketed paste";
    termios running{};
    ASSERT_EQ(tcgetattr(child.Master(), &running), 0);
    EXPECT_EQ(running.c_lflag & (ECHO | ICANON), 0u);
    kill(child.Pid(), sig);
    std::string rest = child.Rest();
    EXPECT_EQ(child.ExitStatus(), 1000 + sig);
    EXPECT_NE(rest.find("\x1b[?1049l"), std::string::npos) << "screen not given back";
    EXPECT_NE(rest.find("\x1b[?25h"), std::string::npos) << "cursor not shown again";
    EXPECT_NE(rest.find("\x1b[?2004l"), std::string::npos) << "bracketed paste left on";
    termios after{};
    ASSERT_EQ(tcgetattr(child.Master(), &after), 0);
    EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
  }
}

// What a crash handler runs before the program dies gives the terminal back
// too, with nothing but write(2) and tcsetattr.
TEST(RealPlatform, TheLastWordsGiveTheTerminalBack) {
  PtyChild child(80, 25, [] {
    RealPlatform p;
    Sync();
    SayLastWords();
    Sync();
    _exit(0);  // as a crash would: no shutdown
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.NextStep();
  std::string words = child.NextStep();
  EXPECT_NE(words.find("\x1b[?1049l"), std::string::npos) << "screen not given back";
  EXPECT_NE(words.find("\x1b[?25h"), std::string::npos) << "cursor not shown again";
  EXPECT_NE(words.find("\x1b[?2004l"), std::string::npos) << "bracketed paste left on";
  termios after{};
  ASSERT_EQ(tcgetattr(child.Master(), &after), 0);
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// A terminal that stops reading (a frozen window, a stuck ssh link) holds
// no way out: the child draws until its writes block, then an ending signal
// or a crash ends it within the bound of the way out, while nothing reads
// the terminal at all.
TEST(RealPlatform, ATerminalThatStopsReadingHoldsNoWayOut) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV}) {
    SCOPED_TRACE(sig);
    PtyChild child(
        80, 25,
        [] {
          setenv("VARLO_WAIT_UNIT_US", "1000", 1);
          RealPlatform p;
          PtyChild::Report("drawing\n");
          int status = -1;
          try {
            for (int frame = 0;; ++frame) {
              p.console.ClearScreen();
              for (int row = 0; row < 24; ++row)
                p.console.Write(std::string(79, "ab"[frame % 2]) + "\n");
              p.Wait(1);
            }
          } catch (const ProgramExit& e) {
            status = e.status;
          }
          PtyChild::Report("ended " + std::to_string(status) +
                           "\n");  // where the rescue is written
          p.Shutdown();
          return 0;
        },
        "screen");  // a terminal that is not asked which it is, as none would answer
    ASSERT_TRUE(child.Started());
    usleep(500'000);  // the child fills the terminal and blocks in a write
    const int64_t sent = MonotonicNowNs();
    kill(child.Pid(), sig);
    int st = 0;
    pid_t done = 0;
    while ((done = waitpid(child.Pid(), &st, WNOHANG)) == 0 &&
           MonotonicNowNs() - sent < 3'000'000'000)
      usleep(5'000);
    const int64_t tookMs = (MonotonicNowNs() - sent) / 1'000'000;
    ASSERT_EQ(done, child.Pid()) << "still held after 3 s";
    EXPECT_LT(tookMs, 1000);
    if (sig == SIGSEGV) {
      // A crash: the last words are bounded too, then the signal strikes.
      EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGSEGV);
      EXPECT_EQ(child.Reported(), "drawing\n");
    } else {
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
      EXPECT_EQ(child.Reported(), "drawing\nended " + std::to_string(128 + sig) + "\n");
    }
    child.Rest();
  }
}

// Nor does it hold the program while it runs: with nothing reading the
// terminal at all, 300 frames of a whole new screen each are drawn on time.
TEST(RealPlatform, ATerminalThatStopsReadingHoldsNoFrame) {
  PtyChild child(80, 25, [] {
    setenv("VARLO_WAIT_UNIT_US", "1000", 1);
    RealPlatform p;
    const int64_t start = MonotonicNowNs();
    for (int frame = 0; frame < 300; ++frame) {
      p.console.ClearScreen();
      for (int row = 0; row < 24; ++row)
        p.console.Write(std::to_string(frame) + std::string(70, "ab"[frame % 2]) + "\n");
      p.Wait(1);
    }
    PtyChild::Report("300 frames in " +
                     std::string((MonotonicNowNs() - start) < 3'000'000'000 ? "time" : "too long"));
    p.Shutdown();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(child.Reported(), "300 frames in time");
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// A crash at any moment of the start, the terminal's set-up included, gives
// the terminal back: its line discipline, and the shell's screen if the
// program's was switched on. VARLO_EARLY_SIGNAL_RUNS sets how many starts.
TEST(RealPlatform, ACrashWhileStartingGivesTheTerminalBack) {
  const char* runsEnv = std::getenv("VARLO_EARLY_SIGNAL_RUNS");
  const int runs = runsEnv != nullptr ? std::atoi(runsEnv) : 150;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(run);
    PtyChild child(80, 25, [] {
      RealPlatform p;
      Sync();
      p.ReadKeyChar();
      return 0;
    });
    ASSERT_TRUE(child.Started());
    usleep(static_cast<useconds_t>((run * 137) % 6000));  // spread over the set-up
    // Not SIGSEGV: a sanitizer's own handler takes it before ours is in place.
    kill(child.Pid(), run % 2 == 0 ? SIGILL : SIGABRT);
    std::string all = child.Rest();
    const int status = child.ExitStatus();
    EXPECT_TRUE(status == 1000 + SIGILL || status == 1000 + SIGABRT) << status;
    termios after{};
    ASSERT_EQ(tcgetattr(child.Master(), &after), 0);
    EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
    const std::size_t on = all.rfind("\x1b[?1049h");
    if (on != std::string::npos) {
      EXPECT_NE(all.find("\x1b[?1049l", on), std::string::npos) << "screen not given back";
    }
  }
}

// While Varlo runs: characters one by one, no echo, the signal keys live and
// no flow control, so Ctrl-S never freezes the screen.
TEST(RealPlatform, TheLineDisciplineWhileRunning) {
  PtyChild child(80, 25, [] {
    RealPlatform p;
    Sync();
    std::string got;
    while (got.size() < 2) got.push_back(static_cast<char>(p.ReadKeyChar()));
    PtyChild::Report(got);
    p.Shutdown();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.NextStep();
  termios t{};
  ASSERT_EQ(tcgetattr(child.Master(), &t), 0);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_NE(t.c_lflag & ISIG, 0u);
  EXPECT_EQ(t.c_iflag & IXON, 0u);
  child.Type("\x13\x11");  // Ctrl-S and Ctrl-Q are keys like any other
  EXPECT_EQ(child.Reported(), "\x13\x11");
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// A paste is the answer of the line being typed up to its line end, and
// nothing once no line is typed.
TEST(RealPlatform, PastesTypeOnlyIntoALine) {
  PtyChild child(80, 25, [] {
    RealPlatform p;
    Sync();
    std::string got;
    p.LineStarted();
    while (got.empty() || got.back() != '\r') got.push_back(static_cast<char>(p.ReadKeyChar()));
    p.LineEnded();
    Sync();
    got.push_back(static_cast<char>(p.ReadKeyChar()));
    PtyChild::Report(got);
    p.Shutdown();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.NextStep();
  child.Type("\x1b[200~ab\rcd\x1b[201~");
  child.NextStep();
  child.Type("\x1b[200~q\r\x1b[201~x");
  EXPECT_EQ(child.Reported(), "ab\rx");
  child.Rest();
  EXPECT_EQ(child.ExitStatus(), 0);
}

// What a library prints on stderr meanwhile reaches the terminal only after
// it has been given back.
TEST(RealPlatform, StderrIsKeptUntilTheTerminalIsBack) {
  PtyChild child(80, 25, [] {
    RealPlatform p;
    std::fputs("a library's diagnostics\n", stderr);
    p.Shutdown();
    p.Shutdown();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  std::string all = child.Rest();
  std::size_t restored = all.find("\x1b[?1049l");
  std::size_t noise = all.find("a library's diagnostics");
  ASSERT_NE(restored, std::string::npos);
  ASSERT_NE(noise, std::string::npos);
  EXPECT_GT(noise, restored);
  EXPECT_EQ(all.find("a library's diagnostics", noise + 1), std::string::npos);
  EXPECT_EQ(child.ExitStatus(), 0);
}

}  // namespace
}  // namespace varlo
