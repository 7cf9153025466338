/*
 * Tests wavcheck from the recording to the exit status. Songs rendered by Varlo's own WAV output
 * are read back, measured by Analyse and held against the tone table they came from. The click
 * test damages such a recording, or builds a bare square, so that one known fault heads the
 * report. ReadExpected and Compare are tried together on hand-written tone lists, and Run gets
 * real files for its status and texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Analysis.h"
#include "Check.h"
#include "Cli.h"
#include "WavRead.h"
#include "platform/sound/outputs/Outputs.h"
#include "support/TempFolder.h"

namespace wavcheck {
namespace {

using varlo::test::TempFolder;

// With hz 0 the entry is a rest: Record starts no tone for it and Sounding drops it.
struct Tone {
  double startMs, endMs;
  int hz;
};

// A song of 100 ms notes with 3 ms gaps, a rest, and two changes of pitch
// without a gap, as Varlo's WAV output writes it.
const std::vector<Tone> kSong = {{20, 120, 58},      {123, 223, 262},  {226, 326, 440},
                                 {329, 429, 1760},   {432, 472, 1000}, {600, 700, 440},
                                 {700, 780, 494},    {780, 860, 58},   {863.5, 864.6, 0},
                                 {864.6, 900, 1397}, {903, 1003, 311}, {1003, 1013, 30000}};

// Writes the song through Varlo's WAV output; the output starts at clock 0.
std::string Record(const TempFolder& dir, const std::vector<Tone>& song) {
  const std::string path = (dir / "song.wav").string();
  std::string warning;
  auto out = varlo::OpenSoundOutput("wav:" + path, 0, warning);
  auto ns = [](double ms) { return static_cast<int64_t>(std::llround(ms * 1e6)); };
  for (const Tone& t : song) {
    // A rest skips the start and only repeats the stop. Where tones touch, as at 700 ms, the stop
    // and the next start carry the same time, in that order.
    if (t.hz > 0) out->SetTone(t.hz, ns(t.startMs));
    out->SetTone(0, ns(t.endMs));
  }
  // The extra 50 ms leave room for the last stop ramp and for silence behind it, which the gap
  // check then covers.
  out->Close(ns(song.back().endMs + 50));
  return path;
}

Audio Read(const std::string& path) {
  Audio audio;
  std::string error;
  // ASSERT cannot be used in a function that returns a value, so after a failed read the caller
  // goes on with whatever samples there are.
  EXPECT_TRUE(ReadWav(path, audio, error)) << error;
  return audio;
}

// The tones as they should sound: rests and what the speaker cannot play left out.
std::vector<Segment> Sounding(const std::vector<Tone>& song) {
  std::vector<Segment> out;
  for (const Tone& t : song) {
    // The rest and the 30000 Hz entry fall out here: of the twelve in kSong, ten remain.
    if (t.hz > 0 && t.hz < 12000) out.push_back({t.startMs, t.endMs, double(t.hz)});
  }
  return out;
}

TEST(WavcheckTest, FindsEveryToneOfARecordingToTheSample) {
  TempFolder dir;
  const Analysis a = Analyse(Read(Record(dir, kSong)));
  EXPECT_NEAR(a.level, 0.25, 0.001);
  // The message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(a.clicks.empty()) << a.clicks.front();
  const auto want = Sounding(kSong);
  ASSERT_EQ(a.segments.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const Segment &m = a.segments[i], &e = want[i];
    EXPECT_NEAR(m.hz, e.hz, e.hz * 0.001);
    // A change of pitch without a gap waits for the next edge of the square.
    const bool follows = i > 0 && want[i - 1].endMs == e.startMs;
    const bool followed = i + 1 < want.size() && want[i + 1].startMs == e.endMs;
    // The edge may come up to half a period (500 / hz ms) late, so the window is centred a quarter
    // period late and reaches as far either way. After the 440 Hz tone that stops at 700 ms the
    // quarter is 0.568 ms: the next start may lie from 700 to 701.136, give or take 0.03.
    EXPECT_NEAR(m.startMs, e.startMs + (follows ? 250 / want[i - 1].hz : 0),
                0.03 + (follows ? 250 / want[i - 1].hz : 0));
    // The wait depends on the earlier tone of the pair, which here is this one.
    EXPECT_NEAR(m.endMs, e.endMs + (followed ? 250 / e.hz : 0), 0.03 + (followed ? 250 / e.hz : 0));
  }
  EXPECT_TRUE(Compare(want, a.segments, {}).empty()) << Compare(want, a.segments, {}).front();
}

TEST(WavcheckTest, FindsClicks) {
  constexpr int kRate = 48000;
  auto tone = [](size_t n, double hz) {  // a plain square: its edges alias
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = std::fmod(i * hz / kRate, 1.0) < 0.5 ? 0.25f : -0.25f;
    return x;
  };
  auto soft = [](std::vector<float> x) {  // a 2 ms ramp at either end
    // 96 samples are 2 ms at 48 kHz; the outermost samples become 0.
    for (size_t i = 0; i < 96; ++i) x[i] *= i / 96.0f, x[x.size() - 1 - i] *= i / 96.0f;
    return x;
  };
  TempFolder dir;
  const std::string clean = Record(dir, {{10, 60, 440}});
  struct Case {
    const char* name;
    std::vector<float> samples;
    const char* click;  // the start of the first report
  };
  std::vector<Case> cases = {{"plain square", tone(4800, 440), "a step at"}};
  {
    auto x = Read(clean).samples;  // cut off in the middle of the tone, both ways
    // The last sample kept, 1899, lies at 39.5625 ms, hence the prefix 39.5.
    std::fill(x.begin() + 1900, x.end(), 0.0f);
    cases.push_back({"no stop ramp", x, "an abrupt stop at 39.5"});
    x = Read(clean).samples;
    std::fill(x.begin(), x.begin() + 1200, 0.0f);
    cases.push_back({"no start ramp", x, "an abrupt start at 25.000"});
    x = Read(clean).samples;
    // The hum starts at 62.5 ms, past the 1.5 ms margin after the tone. Its 0.01 is above a
    // hundredth of the 0.25 level but below a tenth, so the ramp check still takes it for quiet.
    for (size_t i = 3000; i < 3200; ++i) x[i] = 0.01f * std::sin(i * 0.2f);
    cases.push_back({"hum in the gap", x, "sound in a gap at"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto x = c.samples;
    if (std::string(c.name) == "plain square") {
      // Smoothed like a small speaker's cone, and with ramps: only the edges are wrong.
      x = soft(x);
      float y = 0;
      // Each sample moves y by 0.6 of its distance to v. An edge from -0.25 to 0.25 thus jumps 0.3
      // at once, 1.2 times the level and over the limit of 1.05.
      for (float& v : x) v = y += 0.6f * (v - y);
    }
    const Analysis a = Analyse({kRate, x});
    ASSERT_FALSE(a.clicks.empty());
    // rfind from position 0 can match only there, which makes this a prefix test.
    EXPECT_EQ(a.clicks.front().rfind(c.click, 0), 0u) << a.clicks.front();
  }
}

TEST(WavcheckTest, ComparesWithTheExpectedTones) {
  const std::vector<Segment> measured = {
      {10, 110, 440}, {113, 213, 262}, {213, 313, 294}, {316, 416, 330}};
  struct Case {
    const char* name;
    std::vector<Segment> expected;
    std::string difference;  // the first, or "" for none
  };
  // Only the first difference is compared, so order counts: in "gap" tone 2 also starts 1.1 ms
  // off, yet the gap is named. The late change of 1.8 ms passes because half a period of 262 Hz is
  // 1.908 ms. In "drift" each gap is just 0.6 ms off, but two add up to 1.2 by tone 4.
  const std::vector<Case> cases = {
      {"shifted as a whole",
       {{0, 100, 440}, {103, 203, 262}, {203, 303, 294}, {306, 406, 330}},
       ""},
      {"within 1%", {{10, 110, 444}, {113, 213, 260}, {213, 313, 294}, {316, 416, 327}}, ""},
      {"within 1 ms",
       {{10, 110.9, 440}, {113.4, 213.6, 262}, {213.6, 313, 294}, {316, 416, 330}},
       ""},
      {"a change of pitch may wait for an edge",
       {{10, 110, 440}, {113, 211.2, 262}, {211.2, 313, 294}, {316, 416, 330}},
       ""},
      {"frequency",
       {{10, 110, 440}, {113, 213, 266}, {213, 313, 294}, {316, 416, 330}},
       "tone 2: 262.00 Hz, expected 266.00 Hz"},
      {"hold",
       {{10, 111.5, 440}, {113, 213, 262}, {213, 313, 294}, {316, 416, 330}},
       "tone 1: ends at 110.000 ms, expected 111.500 ms"},
      {"gap",
       {{10, 110, 440}, {114.1, 214.1, 262}, {214.1, 314.1, 294}, {317.1, 417.1, 330}},
       "gap after tone 1: 3.000 ms, expected 4.100 ms"},
      {"drift",
       {{10, 110, 440}, {113.6, 213.6, 262}, {213.6, 313.6, 294}, {317.2, 417.2, 330}},
       "tone 4: starts at 316.000 ms, expected 317.200 ms"},
      {"a rest missing",
       {{10, 110, 440}, {113, 313, 262}, {316, 416, 330}},
       "tones: found 4, expected 3"},
      {"merged",
       {{10, 110, 440}, {113, 213, 262}, {213, 313, 262}, {316, 416, 330}},
       "tones: found 4, expected 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Segment> expected;
    // Through the file reader, which also merges touching tones of one pitch.
    TempFolder dir;
    std::string text = "start_ms\tend_ms\thz\n# a comment\n\n";
    for (const Segment& s : c.expected) {
      text += std::to_string(s.startMs) + "\t" + std::to_string(s.endMs) + "\t" +
              std::to_string(s.hz) + "\n";
    }
    dir.Put("expected.tsv", text);
    std::string error;
    ASSERT_TRUE(ReadExpected((dir / "expected.tsv").string(), expected, error)) << error;
    const auto differences = Compare(expected, measured, {});
    EXPECT_EQ(differences.empty() ? "" : differences.front(), c.difference);
  }
}

TEST(WavcheckTest, CommandLineForShellTests) {
  TempFolder dir;
  const std::string wav = Record(dir, kSong);
  std::string expected;
  for (const Segment& s : Sounding(kSong)) {
    // Shifted by a second, which the alignment on the first start must cancel.
    expected += std::to_string(s.startMs + 1000) + " " + std::to_string(s.endMs + 1000) + " " +
                std::to_string(s.hz) + "\n";
  }
  dir.Put("good.tsv", expected);
  dir.Put("bad.tsv", "0 100 440\n");
  dir.Put("broken.tsv", "0 100 440\n1 2 x\n");
  // Raw float samples as SDL's disk driver writes them.
  const Audio audio = Read(wav);
  // The bytes carry no rate and the raw run below passes no --rate, so its times match only if the
  // default is the recording's rate.
  dir.Put("song.raw", std::string(reinterpret_cast<const char*>(audio.samples.data()),
                                  audio.samples.size() * sizeof(float)));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // its start
  };
  const std::string raw = (dir / "song.raw").string();
  for (const Case& c : std::vector<Case>{
           {{wav}, 0, ""},
           {{wav, (dir / "good.tsv").string()}, 0, ""},
           {{"--raw-f32", raw, (dir / "good.tsv").string()}, 0, ""},
           {{"--tolerance-ms", "0.001", wav, (dir / "good.tsv").string()},
            1,
            "wavcheck: gap after tone 4"},
           {{wav, (dir / "bad.tsv").string()}, 1, "wavcheck: tones: found 10, expected 1"},
           {{wav, (dir / "broken.tsv").string()}, 2, "wavcheck: "},
           {{(dir / "good.tsv").string()}, 2, "wavcheck: "},
           {{(dir / "none.wav").string()}, 2, "wavcheck: cannot read"},
           {{"--rate", "x", raw}, 2, "wavcheck: --rate needs a positive number"},
           {{}, 2, "usage: wavcheck"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(wavcheck::Run(c.args, out, err), c.status) << err.str();
    EXPECT_EQ(err.str().rfind(c.err, 0), 0u) << err.str();
    if (c.status != 2) {
      // The header takes 19 characters and the first row 21. Status 1 prints the table too.
      EXPECT_EQ(out.str().substr(0, 40), "start_ms\tend_ms\thz\n20.014\t120.014\t58.00\n");
    }
  }
}

}  // namespace
}  // namespace wavcheck
