#include "TerminalBench.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "harness/PtySession.h"
#include "platform/Monotonic.h"

namespace varlo::bench {

namespace {

// What a terminal in keypad-transmit mode (curses turns it on) sends.
constexpr std::string_view kUp = "\x1bOA";
constexpr std::string_view kDown = "\x1bOB";

// Texts that only one screen sends: the stave's status line and the last row
// of the instructions screen.
constexpr std::string_view kStaveText = "Press @ to Play";
constexpr std::string_view kInstructionsText = "Songs written by VARLO";

// A key that dismisses an instructions screen and matches no key command.
constexpr std::string_view kDismiss = "x";

// Frames of playback are at least one hold (3000 units) apart; output
// arriving closer than this belongs to one frame.
constexpr int64_t kFrameGapNs = 3'000'000;

// A user looks at a loaded song before playing it; the program idles meanwhile.
constexpr int kPauseBeforePlayMs = 2000;

PtySession::Options Options(const Setup& s, std::vector<std::string> env) {
  PtySession::Options o;
  o.program = s.program;
  o.folder = s.folder;
  o.env = std::move(env);
  return o;
}

// Cuts playback output into frames: runs of chunks with no gap between them.
std::vector<std::size_t> FrameSizes(const Output& out) {
  std::vector<std::size_t> frames;
  int64_t last = 0;
  for (const Chunk& c : out.chunks) {
    if (frames.empty() || c.timeNs - last > kFrameGapNs) frames.push_back(0);
    frames.back() += c.bytes.size();
    last = c.timeNs;
  }
  return frames;
}

// The cursor walk: up to the top of the marker's range, down to the bottom
// of the cursor's range, back to where it started; one semitone a key.
std::vector<int> Walk(int from) {
  std::vector<int> w;
  int at = from;
  for (; at < 46; ++at) w.push_back(at + 1);
  for (; at > 1; --at) w.push_back(at - 1);
  for (; at < from; ++at) w.push_back(at + 1);
  return w;
}

}  // namespace

// From the greeting to the key loop: the backquote stops the greeting, two
// keys dismiss the two instructions screens. Keys typed ahead stay waiting.
bool ReachKeyLoop(PtySession& p, std::string& error) {
  if (!p.ReadUntilText(kStaveText, 10000)) {
    error = "the stave never appeared at start";
    return false;
  }
  p.Send("`");
  if (!p.ReadUntilText(kInstructionsText, 20000)) {
    error = "the instructions screen never appeared after the greeting";
    return false;
  }
  p.Send(kDismiss);
  p.ReadUntilQuiet(100, 2000);
  p.Send(kDismiss);
  p.ReadUntilQuiet(300, 5000);
  if (!p.Running()) error = "the program ended before the key loop";
  return p.Running();
}

bool Quit(PtySession& p, std::string& error) {
  p.Send("q");
  if (!p.WaitExit(20000)) {
    error = "the program did not end after q";
    return false;
  }
  if (p.ExitStatus() != 0) {
    error = "the program ended with status " + std::to_string(p.ExitStatus());
    return false;
  }
  return true;
}

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream fields(stat.substr(paren + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields from the third on: state is 3, utime 14, stime 15.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stol(field);
    if (n == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool ReadTimingSettings(const std::string& folder, int& tempo, int& interNote) {
  std::ifstream in(folder + "/tempo.cfg");
  return static_cast<bool>(in >> tempo) && in.ignore(1 << 20, '\n') && (in >> interNote);
}

StartFigures MeasureStarts(const Setup& setup, int count) {
  StartFigures f;
  std::vector<std::string> env = {"VARLO_AUDIO=sdl", "SDL_AUDIODRIVER=disk",
                                  "SDL_DISKAUDIOFILE=" + setup.folder + "/start.raw",
                                  "VARLO_WAIT_UNIT_US=4"};
  for (int run = 0; run <= count; ++run) {
    PtySession p(Options(setup, env));
    Output first;
    if (!p.ReadUntilText(kStaveText, 10000, &first)) {
      f.error = "the stave never appeared at start";
      return f;
    }
    double ms = static_cast<double>(first.LastNs() - p.StartNs()) / 1e6;
    if (run == 0) {
      f.firstRunMs = ms;
    } else {
      f.firstFrameMs.push_back(ms);
    }
    p.Send("`");
    if (!p.ReadUntilText(kInstructionsText, 20000)) {
      f.error = "the instructions screen never appeared after the greeting";
      return f;
    }
    p.Send(std::string(kDismiss) + std::string(kDismiss));
    p.ReadUntilQuiet(200, 5000);
    if (!Quit(p, f.error)) return f;
    f.peakRssKiB = std::max(f.peakRssKiB, p.Usage().ru_maxrss);
  }
  return f;
}

SessionFigures RunSession(const Setup& setup, double waitUnitUs, const std::string& wavPath) {
  SessionFigures f;
  PtySession p(Options(
      setup, {"VARLO_AUDIO=wav:" + wavPath, "VARLO_WAIT_UNIT_US=" + std::to_string(waitUnitUs)}));
  if (!ReachKeyLoop(p, f.error)) return f;

  // The cursor starts at middle C (27); the walk is done twice.
  for (int round = 0; round < 2; ++round) {
    int at = 27;
    for (int pitch : Walk(27)) {
      int64_t sent = p.Send(pitch > at ? kUp : kDown);
      at = pitch;
      Output frame = p.ReadUntilQuiet(15, 1000);
      f.movePitches.push_back(pitch);
      f.moveBytes.push_back(frame.Bytes());
      if (!frame.chunks.empty()) {
        f.keyLatencyMs.push_back(static_cast<double>(frame.LastNs() - sent) / 1e6);
      }
    }
  }

  // A resize makes curses redraw every cell: the full repaint, measured.
  p.Resize(81, 25);
  p.ReadUntilQuiet(100, 2000);
  p.Resize(80, 25);
  f.resizeRepaintBytes = static_cast<long>(p.ReadUntilQuiet(100, 2000).Bytes());

  // Load the 300-line demo and play it to its end.
  p.Send("?");
  p.ReadUntilQuiet(100, 2000);
  p.Send("Spangled\r");
  p.ReadUntilQuiet(kPauseBeforePlayMs, kPauseBeforePlayMs + 5000);
  p.Send("@");
  Output playback;
  if (!p.ReadUntilText(kInstructionsText, 240000, &playback)) {
    f.error = "playback of the demo did not end";
    return f;
  }
  std::vector<std::size_t> frames = FrameSizes(playback);
  if (!frames.empty()) frames.pop_back();  // the instructions screen
  f.noteBytes = frames;
  p.Send(kDismiss);
  p.ReadUntilQuiet(100, 2000);
  if (!Quit(p, f.error)) return f;
  f.peakRssKiB = p.Usage().ru_maxrss;
  return f;
}

}  // namespace varlo::bench
