// A folder with the demo songs as the program writes them on a first run, the
// converter run in-process, and outside readers (python3-mido, midicsv, soxi)
// run as programs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/Cli.h"
#include "platform/fake/FakePlatform.h"
#include "store/DemoSongs.h"
#include "support/TempFolder.h"

namespace varlo::test {

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakePlatform p;
    p.files.SetFolder(dir.path());
    Varlo v(p);
    MakeDummy(v);
  }

  // varlo-convert with `args`, file names (a name with an extension) taken in
  // the folder.
  int Convert(std::vector<std::string> args) {
    for (std::string& a : args) {
      const auto dot = a.rfind('.');
      const bool file = dot != std::string::npos && dot + 1 < a.size() && std::isalpha(a[dot + 1]);
      if (file && !a.starts_with("-") && !a.starts_with("/")) a = dir.path() + "/" + a;
    }
    std::ostringstream out, err;
    const int status = convert::Run(args, out, err);
    this->out = out.str();
    this->err = err.str();
    return status;
  }

  // The standard output of a shell command run in the folder.
  std::string Shell(const std::string& command) {
    const std::string full = "cd '" + dir.path() + "' && " + command;
    std::string text;
    if (FILE* pipe = popen(full.c_str(), "r")) {
      std::array<char, 4096> buf;
      while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe)) text.append(buf.data(), n);
      status = pclose(pipe);
    }
    return text;
  }

  std::string Read(const std::string& name) {
    std::ifstream f(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

  TempFolder dir;
  std::string out, err;
  int status = 0;  // of the last Shell command
};

// A MIDI file's notes as mido reads them: "onset_ms length_ms key" and a
// lyric line "onset_ms lyric TEXT" (read as UTF-8) before its note, one per
// line, and "end ms" last.
inline constexpr const char* kMidoNotes = R"PY(/usr/bin/python3 -c '
import sys, mido
f = mido.MidiFile(sys.argv[1], charset="utf-8")
t = 0.0
on = {}
out = []
for m in f:
    t += m.time
    ms = round(t * 1000, 1)
    if m.type == "lyrics":
        out.append((ms, 0, "%.1f lyric %s" % (ms, m.text)))
    elif m.type == "note_on" and m.velocity > 0:
        on[m.note] = t
    elif m.type in ("note_off", "note_on") and m.note in on:
        s = on.pop(m.note)
        out.append((round(s * 1000, 1), 1, "%.1f %.1f %d" % (s * 1000, (t - s) * 1000, m.note)))
for o in sorted(out, key=lambda o: (o[0], o[1])):
    print(o[2])
print("end %.1f" % (t * 1000))
' )PY";

}  // namespace varlo::test
