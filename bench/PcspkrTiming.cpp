/*
 * Plays the greeting in a real run of the program with a FIFO as its speaker device, and compares
 * the arrival time of each tone record with the song's computed schedule. A reader thread collects
 * the arrivals while a terminal session drives the program; they are looked at only after the
 * join. The errors become quantiles, a maximum and a signed drift, which are then put into words
 * for the report. A failed step leaves its reason in the error text, and the row shows that
 * instead of figures.
 */
#include "PcspkrTiming.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "SongSchedule.h"
#include "harness/PtySession.h"
#include "platform/Monotonic.h"

namespace varlo::bench {

namespace {

// Short enough that the greeting plays in about ten seconds; InterNote still
// lasts half a millisecond.
constexpr double kWaitUnitUs = 5;

// Records that come in with one read share one time.
struct Arrival {
  int hz;
  int64_t timeNs;
};

// Reads tone records from `fd` until the writer is gone, each with the time
// it arrived.
std::vector<Arrival> ReadArrivals(int fd, int limitMs) {
  std::vector<Arrival> got;
  std::string bytes;
  // One deadline for the whole collection, not a fresh limit for each poll.
  const int64_t end = MonotonicNowNs() + int64_t{limitMs} * 1'000'000;
  for (;;) {
    const int64_t left = (end - MonotonicNowNs()) / 1'000'000;
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    const int64_t now = MonotonicNowNs();
    // Zero bytes means that the last writer has closed the FIFO.
    if (n == 0) break;
    if (n < 0) continue;
    bytes.append(buf, static_cast<std::size_t>(n));
    // A read may end in the middle of a record; the rest stays in `bytes` until the next read
    // completes it.
    while (bytes.size() >= sizeof(input_event)) {
      input_event e;
      std::memcpy(&e, bytes.data(), sizeof e);
      bytes.erase(0, sizeof e);
      if (e.type == EV_SND && e.code == SND_TONE) got.push_back({e.value, now});
    }
  }
  return got;
}

}  // namespace

PcspkrFigures MeasurePcspkrTiming(const Setup& setup) {
  PcspkrFigures f;
  const double waitUnitUs = f.waitUnitUs = kWaitUnitUs;
  const std::string folder = setup.folder + "/pcspkr";
  const std::string fifo = setup.folder + "/speaker";
  std::filesystem::create_directory(folder);
  if (mkfifo(fifo.c_str(), 0600) != 0) {
    f.error = "cannot make the FIFO " + fifo;
    return f;
  }
  // A read-only open would otherwise block until a writer came, and the program is started only
  // further down.
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::vector<Arrival> arrivals;
  std::thread reader([&] { arrivals = ReadArrivals(fd, 120'000); });
  {
    // The session lives in a block of its own, so it is destroyed before the join below.
    PtySession::Options o;
    o.program = setup.program;
    o.folder = folder;
    o.env = {"VARLO_AUDIO=pcspkr:" + fifo, "VARLO_WAIT_UNIT_US=" + std::to_string(waitUnitUs)};
    PtySession p(o);
    // No early return here: the reader thread must be joined first, and destroying a joinable
    // std::thread ends the process.
    if (!p.ReadUntilText("Songs written by VARLO", 120'000)) f.error = "the greeting did not end";
    p.Send("x");
    p.ReadUntilQuiet(100, 2000);
    p.Send("x");
    p.ReadUntilQuiet(100, 2000);
    p.Send("q");
    if (!p.WaitExit(20'000) && f.error.empty()) f.error = "the program did not end after q";
  }
  // The thread fills `arrivals` and reads from `fd`, so neither may be touched before this.
  reader.join();
  close(fd);
  if (!f.error.empty()) return f;

  int tempo = 0, interNote = 0;
  if (!ReadTimingSettings(folder, tempo, interNote)) {
    f.error = "no tempo.cfg after the first run";
    return f;
  }
  const Schedule s = PlaySchedule(ReadSongSlots(folder + "/Oratel.vlo"), tempo, interNote);
  // The silence at the start, then each note's tone and its silence.
  if (arrivals.size() != 1 + 2 * s.notes.size()) {
    f.error = std::to_string(arrivals.size()) + " tone changes for " +
              std::to_string(s.notes.size()) + " notes";
    return f;
  }
  const double unitNs = waitUnitUs * 1000;
  // Anchored at the first tone, not at the opening silence, so a constant delay drops out and the
  // first error is 0.
  const int64_t originNs = arrivals[1].timeNs;
  const int64_t first = s.notes[0].start;
  std::vector<double> errors;
  // Odd entries are tone starts, even ones tone ends: 1 and 2 belong to note 0, 3 and 4 to note 1.
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    const Scheduled& n = s.notes[(i - 1) / 2];
    const double wantNs = static_cast<double>((i % 2 == 1 ? n.start : n.end) - first) * unitNs;
    const int64_t at = arrivals[i].timeNs;
    // At 5 us a unit, a change 400 units after the first tone is due at 2 ms; arriving at 2.3 ms,
    // it counts as 0.3.
    errors.push_back(std::fabs(static_cast<double>(at - originNs) - wantNs) / 1e6);
  }
  f.changes = static_cast<int>(errors.size());
  // Signed, unlike the errors: positive when the last change came late.
  f.driftMs = (static_cast<double>(arrivals.back().timeNs - originNs) -
               static_cast<double>(s.notes.back().end - first) * unitNs) /
              1e6;
  f.maxErrorMs = *std::max_element(errors.begin(), errors.end());
  std::sort(errors.begin(), errors.end());
  auto at = [&](double q) {
    // Nearest rank: of 7 sorted errors, 0.5 picks index 3 and 0.99 picks index 6.
    return errors[static_cast<std::size_t>(q * static_cast<double>(errors.size() - 1) + 0.5)];
  };
  f.p50ErrorMs = at(0.5);
  f.p99ErrorMs = at(0.99);
  return f;
}

Row PcspkrRow(const PcspkrFigures& f) {
  // Nothing is buffered, so each change is as late as the program's wake-up
  // from its sleep; well under 10 ms, a rhythm stays even to the ear.
  Row r = NewRow(
      "tone change arrival at the PC speaker's device (a FIFO) against the schedule, "
      "the greeting",
      "p50 < 0.5 ms, max < 5 ms; last change within 1 ms of the sum of holds and gaps");
  const bool ok = f.error.empty();
  char buf[256];
  if (ok) {
    std::snprintf(buf, sizeof buf,
                  "p50 %.3f ms, p99 %.3f ms, max %.3f ms; last change %+.3f ms (%d changes)",
                  f.p50ErrorMs, f.p99ErrorMs, f.maxErrorMs, f.driftMs, f.changes);
    r.measured = buf;
  } else {
    r.measured = "not taken: " + f.error;
  }
  // The unset figures (-1, -1 and 0) would meet these limits, so `ok` has to be passed along with
  // them.
  r.verdict = Check(ok, f.p50ErrorMs < 0.5 && f.maxErrorMs < 5 && std::fabs(f.driftMs) < 1);
  return r;
}

std::string PcspkrMethodNote(const PcspkrFigures& f) {
  char unit[32];
  std::snprintf(unit, sizeof unit, "%g", f.waitUnitUs);
  return std::string(
             "PC speaker: a first run in a folder of its own with VARLO_AUDIO=pcspkr:FIFO "
             "and VARLO_WAIT_UNIT_US=") +
         unit +
         "; a thread of the suite reads the FIFO and takes the time each input_event record "
         "arrives "
         "(a real speaker sounds within the write itself, so the reader's own wake-up is part of "
         "the figure). The "
         "schedule is that of the greeting (Oratel.vlo): Tempo x Duration, then InterNote, per "
         "slot, anchored at the first tone's arrival.";
}

}  // namespace varlo::bench
