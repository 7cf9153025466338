/*
 * Measures what varlo-convert costs on very long songs and turns the figures into report rows.
 * MeasureConvertMemory writes generated songs, runs the converter and the sox and flac tools as
 * child processes through Run, and deletes the large audio files after each length. The two row
 * functions then only format and judge the stored figures, where -1 marks one that was not taken.
 */
#include "ConvertMemory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace varlo::bench {

namespace {

// A slot of 32767 at Tempo 30 and the default Wait unit lasts 32.77 s: 110
// slots are an hour, 329 just under the converter's limit of three hours.
constexpr int kSlots[2] = {110, 329};
constexpr double kSeconds[2] = {3604.4, 10781.4};
// 16384 KiB; the comparison in ConvertMemoryRow is strict, so a peak of exactly this size misses
// the target.
constexpr long kTargetKiB = 16 * 1024;

struct Usage {
  long kib = -1;    // peak resident set; -1 if the program failed
  double cpu = -1;  // user + system seconds
};

// What a program run to its end used.
Usage Run(const std::vector<std::string>& argv) {
  // Each program gets a child of its own and is reaped with wait4, which reports that child's
  // usage alone. The totals of getrusage for all children would mix the runs together.
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Silences the tool's messages in the child. The child leaves through _exit so that stdio
    // buffers copied from the parent by fork are not flushed a second time.
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
    // Looks the program up in PATH and returns only if it could not be started. Status 127 then
    // makes the parent return the -1 defaults, which is how a missing sox or flac shows up.
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  // Linux gives ru_maxrss in KiB, so it needs no conversion.
  return {usage.ru_maxrss, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

long PeakKiB(const std::vector<std::string>& argv) {
  return Run(argv).kib;
}

std::string Mb(long kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(kib) / 1024);
  return text;
}

}  // namespace

ConvertMemoryFigures MeasureConvertMemory(const std::string& convert, const std::string& folder) {
  ConvertMemoryFigures f;
  {
    // The inner block closes the stream, so the settings are fully written before a converter
    // starts; the song below is written the same way.
    std::ofstream cfg(folder + "/tempo.cfg", std::ios::binary);
    cfg << "30 (t)\r\n100 (g)\r\n400 (q)\r\n";
  }
  for (int h = 0; h < 2; ++h) {
    const std::string song = folder + "/long" + std::to_string(h) + ".vlo";
    {
      std::ofstream out(song, std::ios::binary);
      // Notes run from 20 to 31 and start over at the thirteenth slot, so neighbouring slots never
      // repeat a pitch.
      for (int i = 0; i < kSlots[h]; ++i) out << 20 + i % 12 << " 32767 la\r\n";
    }
    const Usage wav = Run({convert, song, folder + "/long.wav"});
    const Usage flac = Run({convert, song, folder + "/long.flac"});
    f.wav[h] = wav.kib;
    f.flac[h] = flac.kib;
    // CPU time is compared for the one-hour song only. The tools read long.wav, so this must come
    // before the removals at the end of the round.
    if (h == 0 && wav.kib >= 0) {
      // The encoders alone on the same audio: the hour's WAV copied by sox, and
      // encoded by flac at its default level (libsndfile's, 5).
      f.cpuWav = wav.cpu;
      f.cpuFlac = flac.cpu;
      f.cpuSox = Run({"sox", folder + "/long.wav", folder + "/copy.wav"}).cpu;
      f.cpuFlacTool =
          Run({"flac", "-s", "-f", "-o", folder + "/copy.flac", folder + "/long.wav"}).cpu;
      std::remove((folder + "/copy.wav").c_str());
      std::remove((folder + "/copy.flac").c_str());
    }
    const std::string seconds = std::to_string(kSeconds[h]);
    for (const char* ext : {"wav", "flac"}) {
      const long kib = PeakKiB({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16",
                                folder + "/sox." + ext, "synth", seconds, "square", "440"});
      (std::string(ext) == "wav" ? f.soxWav : f.soxFlac)[h] = kib;
    }
    // Clears the round's audio before the next length. The longer sox WAV alone takes about 1 GB:
    // 10781.4 s at 96000 bytes a second.
    std::remove((folder + "/long.wav").c_str());
    std::remove((folder + "/long.flac").c_str());
    std::remove((folder + "/sox.wav").c_str());
    std::remove((folder + "/sox.flac").c_str());
  }
  if (f.wav[0] < 0 || f.flac[0] < 0) f.error = "varlo-convert failed";
  return f;
}

Row ConvertMemoryRow(const ConvertMemoryFigures& f) {
  Row r = NewRow("varlo-convert peak memory encoding 1 h / 3 h of audio (sox beside)", "< 16 MB");
  bool ok = f.error.empty();
  long worst = 0;
  for (int h = 0; h < 2; ++h) worst = std::max({worst, f.wav[h], f.flac[h]});
  if (ok) {
    r.measured = "WAV " + Mb(f.wav[0]) + " / " + Mb(f.wav[1]) + " MB, FLAC " + Mb(f.flac[0]) +
                 " / " + Mb(f.flac[1]) + " MB (sox: WAV " + Mb(f.soxWav[0]) + " / " +
                 Mb(f.soxWav[1]) + " MB, FLAC " + Mb(f.soxFlac[0]) + " / " + Mb(f.soxFlac[1]) +
                 " MB)";
  } else {
    r.measured = "not taken: " + f.error;
  }
  // The sox figures are shown for comparison and have no part in the verdict.
  r.verdict = Check(ok, worst > 0 && worst < kTargetKiB);
  return r;
}

Row ConvertTimeRow(const ConvertMemoryFigures& f) {
  Row r = NewRow("varlo-convert CPU time encoding 1 h of audio (the encoder alone beside)",
                 "<= 1.15x the encoder");
  char text[160];
  if (!f.error.empty() || f.cpuWav < 0) {
    r.measured = "not taken: " + (f.error.empty() ? std::string("varlo-convert failed") : f.error);
    r.verdict = Check(false, false);
    return r;
  }
  // A tool that could not be run left -1 here. Zero is turned away too, since both figures are
  // divisors below.
  if (f.cpuSox <= 0 || f.cpuFlacTool <= 0) {
    std::snprintf(text, sizeof text, "WAV %.2f s, FLAC %.2f s (sox or flac missing)", f.cpuWav,
                  f.cpuFlac);
    r.measured = text;
    r.verdict = Check(false, false);
    return r;
  }
  // Ratios to the plain tool on the same audio: 2.2 s against 2.0 s gives 1.10, within the limit
  // of 1.15. Both formats must keep to it.
  const double wav = f.cpuWav / f.cpuSox, flac = f.cpuFlac / f.cpuFlacTool;
  std::snprintf(text, sizeof text,
                "WAV %.2f s (sox %.2f s: %.2fx), FLAC %.2f s (flac %.2f s: %.2fx)", f.cpuWav,
                f.cpuSox, wav, f.cpuFlac, f.cpuFlacTool, flac);
  r.measured = text;
  r.verdict = Check(true, wav <= 1.15 && flac <= 1.15);
  return r;
}

std::string ConvertMemoryNote() {
  return "varlo-convert's peak memory is the peak resident set (getrusage) of a conversion of a "
         "song of 110 or 329 slots of 32767 (1 h and 2 h 59 min 41 s at Tempo 30) to WAV and to "
         "FLAC; sox's is that of `sox -n` writing a square wave of the same length in the same "
         "format. Its CPU time (user + system, getrusage) is that of the 1 h conversions; "
         "beside it, on the same audio, `sox` copying the converter's WAV and `flac` encoding it "
         "at its default level, as libsndfile does. Each is one run on the loaded machine.";
}

}  // namespace varlo::bench
