#include "convert/devices/Sketch.h"

#include <algorithm>
#include <cstdio>

#include "convert/song/ConvertError.h"
#include "convert/song/Counted.h"
#include "convert/song/Nearest.h"
#include "convert/song/Utf8Text.h"

namespace varlo::convert {

namespace {

// Timer2's slowest count on a 16 MHz board, 16 MHz / (2 x 1024 x 256), is
// 30.5 Hz: tone() cannot make a lower pitch.
constexpr int kLowestHz = 31;
constexpr int64_t kNsPerUs = 1'000;
// The deadlines compare as signed 32-bit microseconds: a step stays well
// within that, a longer one is several of the same.
constexpr int64_t kLongestStepUs = 1'800'000'000;
// A day of steps at most: the table stays small whatever the settings.
constexpr int64_t kLongestSongNs = 24LL * 3600 * 1'000'000'000;

struct Step {
  int hz;
  int64_t us;
  int slot;
};

// Text for a comment: control characters, which could end the line, shown
// as "?".
std::string Commented(const std::string& text) {
  std::string s;
  for (unsigned char c : text) s += c < 32 || c == 127 ? '?' : static_cast<char>(c);
  return s;
}

std::string Words(const SyllableText& syllable) {
  std::string s = syllable.str();
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return Cp437ToUtf8(s);
}

const char* kPlay = R"(// Each step ends at a deadline counted from the one before, so that the time
// tone() takes never adds up.
uint32_t due;
uint16_t sounding;

void play() {
  for (uint16_t i = 0; i < sizeof kSteps / sizeof kSteps[0]; ++i) {
    const uint16_t hz = pgm_read_word(&kSteps[i].hz);
    if (hz != sounding) {
      if (hz) {
        tone(kPin, hz);
      } else {
        noTone(kPin);
      }
      sounding = hz;
    }
    due += pgm_read_dword(&kSteps[i].us);
    while ((int32_t)(micros() - due) < 0) {
    }
  }
}

void setup() {
  due = micros();
  play();
}

)";

}  // namespace

Sketch WriteSketch(const Varlo& v, const Timeline& t, const std::string& title, int pin,
                   double unitUs) {
  if (t.end > kLongestSongNs)
    throw ConvertError{1, "the song plays longer than 24 hours; too long for a sketch"};
  Sketch sk;
  // Each edge at its own time rounded to the microsecond, so that none
  // drifts, however long the song. (Whole milliseconds would put a hold up
  // to 1 ms off.)
  std::vector<Step> steps;
  int low = 0;
  auto edgeUs = [](int64_t ns) { return Nearest(ns, kNsPerUs); };
  int64_t from = 0;
  int hz = 0, slot = 0;
  auto close = [&](int64_t until) {
    for (int64_t us = edgeUs(until) - edgeUs(from); us > 0; us -= kLongestStepUs)
      steps.push_back({hz, std::min(us, kLongestStepUs), slot});
    from = until;
  };
  for (const ToneChange& c : t.changes) {
    close(c.time);
    hz = c.hz;
    if (hz > 0 && hz < kLowestHz) {
      ++low;
      hz = 0;
    }
    slot = c.slot;
  }
  close(t.end);
  if (steps.empty()) steps.push_back({0, 0, 0});

  std::string& s = sk.text;
  char line[160];
  s += "// " + Commented(title) +
       ": a tune by Varlo for tone() on an Arduino, made by varlo-convert.\n";
  std::snprintf(line, sizeof line,
                "// Timed as Varlo plays it: Tempo %d, InterNote %d, a Wait unit of %g us.\n",
                v.Tempo, v.InterNote, unitUs);
  s += line;
  s += t.endedAtMarker
           ? "// It plays once from the start, then from its restart marker on for ever.\n"
           : "// It plays once at start-up.\n";
  s += "\n#include <Arduino.h>\n\nconst uint8_t kPin = " + std::to_string(pin) + ";\n\n";
  s += "// Each step: a frequency in Hz (0: silence) and how long it lasts in\n"
       "// microseconds.\n";
  s += "struct Step {\n  uint16_t hz;\n  uint32_t us;\n};\n\n";
  s += "const Step kSteps[] PROGMEM = {\n";
  // One line per slot that sounded: its tone, the silence after it, its
  // syllable.
  for (std::size_t i = 0; i < steps.size();) {
    std::string row = " ";
    const int rowSlot = steps[i].slot;
    std::string words;
    if (steps[i].hz > 0 && rowSlot >= 1 && rowSlot <= kSlots)
      words = Words(v.Song[rowSlot].Syllable);
    do {
      row += " {" + std::to_string(steps[i].hz) + ", " + std::to_string(steps[i].us) + "},";
      ++i;
    } while (i < steps.size() && steps[i].hz == 0 && steps[i].slot == rowSlot);
    if (!words.empty()) row += "  // \"" + words + "\"";
    s += row + "\n";
  }
  s += "};\n\n";
  s += kPlay;
  s += t.endedAtMarker ? "void loop() {\n  play();\n}\n" : "void loop() {}\n";
  if (low)
    sk.notices.push_back(Counted(static_cast<std::size_t>(low), "note") +
                         " below 31 Hz, which tone() cannot make on a 16 MHz board, left silent");
  return sk;
}

}  // namespace varlo::convert
