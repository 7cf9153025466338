// The window title: Varlo's own while it runs, on a terminal that gives the
// one from before back (it keeps a stack of titles, by its name or its
// answers), in the characters the screen shows.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Cp437.h"
#include "platform/Monotonic.h"
#include "platform/real/Terminal.h"
#include "platform/real/TerminalRestore.h"
#include "platform/real/TitleStack.h"

namespace varlo {

namespace {

// How long a terminal named as many are may take to say which it is.
constexpr int kAnswerWaitMs = 500;

}  // namespace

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

void Terminal::SendTitle() {
  if (!titleStack_ || title_ == titleSent_) return;
  titleSent_ = title_;
  const std::string set = "\x1b]2;" + glyphs_.Text(title_) + "\x07";
  if (!writer_.Started()) return SendControl(set);
  writer_.Add(set);
  writer_.Flush();
}

}  // namespace varlo
