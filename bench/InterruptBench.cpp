/*
 * Times how long Ctrl-C takes to end the program while it is busy with a long wait. Each try
 * prepares a folder with settings and songs, starts the program on a pseudo-terminal, steers it by
 * key presses and screen texts into a held note or the exit scroll, and hands it to Interrupt. The
 * first failure fills the shared error string, which stops further tries and marks the row as not
 * taken.
 */
#include "InterruptBench.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "harness/PtySession.h"
#include "platform/Monotonic.h"

namespace varlo::bench {

namespace {

// 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl-C.
constexpr int kExitStatusSigint = 130;
constexpr double kTargetMs = 100;

void WriteFile(const std::string& path, const std::string& text) {
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // program is started.
  std::ofstream(path, std::ios::binary) << text;
}

// A folder Varlo has run in before, with a one-note greeting, the given
// Tempo and a song of one note that holds for the longest wait there is.
std::string Folder(const Setup& setup, const std::string& name, int tempo) {
  std::string folder = setup.folder + "/" + name;
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/tempo.cfg",
            std::to_string(tempo) + " tempo\r\n100 internote\r\n400 quarter\r\n");
  WriteFile(folder + "/Oratel.vlo", "27 100 hi\r\n");
  WriteFile(folder + "/long.vlo", "27 -1 long\r\n");
  return folder;
}

// From the start to the key loop: the greeting, then both instructions screens.
bool ReachKeyLoop(PtySession& p) {
  // Keys are sent only after the screen that expects them has appeared. The last step has no text
  // to wait for, so it waits for silence and then checks that the program still runs.
  if (!p.ReadUntilText("Press @ to Play", 10000)) return false;
  p.Send("`");
  if (!p.ReadUntilText("Songs written by VARLO", 10000)) return false;
  p.Send("xx");
  p.ReadUntilQuiet(200, 5000);
  return p.Running();
}

// Ctrl-C once the program has been quiet a while in the state reached;
// the time until it has ended, or -1.
double Interrupt(PtySession& p, std::string& error) {
  p.ReadUntilQuiet(300, 3000);
  if (!p.Running()) {
    error = "the program ended before Ctrl-C";
    return -1;
  }
  const int64_t sent = p.Send("\x03");
  // The limit is longer than the 65.5 s note, so a program that reacts only when the note ends
  // still yields a time instead of a timeout.
  if (!p.WaitExit(70000)) {
    error = "the program did not end on Ctrl-C";
    return -1;
  }
  // The clock is read before the status is looked at, so the checks below add nothing to the
  // figure.
  const double ms = static_cast<double>(MonotonicNowNs() - sent) / 1e6;
  if (p.ExitStatus() != kExitStatusSigint) {
    error = "Ctrl-C ended the program with status " + std::to_string(p.ExitStatus());
    return -1;
  }
  return ms;
}

double InNote(const Setup& setup, std::string& error) {
  PtySession::Options o;
  o.program = setup.program;
  o.folder = Folder(setup, "interrupt-note", 30);
  // One unit a millisecond: the note holds 65506 units, about 65 s.
  o.env = {"VARLO_AUDIO=none", "VARLO_WAIT_UNIT_US=1000"};
  PtySession p(o);
  if (!ReachKeyLoop(p)) {
    error = "the key loop was never reached";
    return -1;
  }
  p.Send("?long\r");
  // Waiting for the title proves the song is loaded; otherwise the play key could start something
  // else.
  if (!p.ReadUntilText("Song: long.vlo", 5000)) {
    error = "long.vlo was not loaded";
    return -1;
  }
  p.ReadUntilQuiet(200, 2000);
  p.Send("@");
  return Interrupt(p, error);
}

double InExitScroll(const Setup& setup, std::string& error) {
  PtySession::Options o;
  o.program = setup.program;
  o.folder = Folder(setup, "interrupt-scroll", 300);
  o.env = {"VARLO_AUDIO=none"};  // the default unit: the scroll takes 24 s
  PtySession p(o);
  if (!ReachKeyLoop(p)) {
    error = "the key loop was never reached";
    return -1;
  }
  p.Send("q");
  // Once this text is seen the scroll has begun, so the interrupt does not land in the key loop.
  if (!p.ReadUntilText("then re-run varlo.exe", 5000)) {
    error = "the exit text never appeared";
    return -1;
  }
  return Interrupt(p, error);
}

double Max(const std::vector<double>& v) {
  return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

}  // namespace

InterruptFigures MeasureInterrupt(const Setup& setup, int tries) {
  InterruptFigures f;
  for (int i = 0; i < tries && f.error.empty(); ++i) {
    double note = InNote(setup, f.error);
    if (note >= 0) f.noteMs.push_back(note);
    // Skipped when the note run has failed, which keeps the first error message.
    double scroll = f.error.empty() ? InExitScroll(setup, f.error) : -1;
    if (scroll >= 0) f.scrollMs.push_back(scroll);
  }
  return f;
}

Row InterruptRow(const InterruptFigures& f) {
  Row r = NewRow(
      "Ctrl-C to the program gone, mid-note (duration -1) / in the exit scroll "
      "(Tempo 300)",
      "< 100 ms");
  const bool ok = f.error.empty() && !f.noteMs.empty() && !f.scrollMs.empty();
  if (ok) {
    char buf[160];
    // One count serves both lists: without an error each try has added one value to each.
    std::snprintf(buf, sizeof buf, "max %.1f ms / max %.1f ms (%zu tries each)", Max(f.noteMs),
                  Max(f.scrollMs), f.noteMs.size());
    r.measured = buf;
  } else {
    r.measured = "not taken: " + f.error;
  }
  // Max gives -1 for an empty list, which is below the target, so ok has to go along with the
  // comparison.
  r.verdict = Check(ok, Max(f.noteMs) < kTargetMs && Max(f.scrollMs) < kTargetMs);
  return r;
}

std::string InterruptMethod() {
  return "Ctrl-C: the byte 3 written to the pseudo-terminal, whose line discipline makes it "
         "SIGINT, once the program has been quiet for 300 ms mid-note (a song of one note of "
         "duration -1, 65506 units of 1 ms) or in the exit scroll (Tempo 300, the default unit: "
         "24 s of scrolling); timed from the write to the program reaped with status 130, "
         "terminal restored by then.";
}

}  // namespace varlo::bench
