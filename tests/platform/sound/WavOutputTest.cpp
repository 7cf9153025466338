/*
 * Records short runs of tone changes to a WAV file and compares its samples, bit for bit, with
 * what the synthesiser renders from the same changes. The output gets SetTone and Close calls
 * stamped with clock times in nanoseconds, while the expected side gets sample positions worked
 * out by hand at 48 samples a millisecond. Other tests check that the header fits the data before
 * any close, and that an output which cannot be opened still gives a usable object and an exact
 * warning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sound/ChangeQueue.h"
#include "platform/sound/Synth.h"
#include "platform/sound/outputs/SoundOutput.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

constexpr int64_t kStart = 5'000'000'000;  // the output's start on the clock
constexpr int64_t kMs = 1'000'000;

// Little-endian: the byte at the highest offset goes in first and ends up on top. The cast to
// uint8_t keeps a byte of 0x80 or more from being sign-extended over the others.
uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

std::vector<int16_t> Samples(const std::string& wav) {
  // Needs a file of at least 44 bytes: the subtraction is unsigned and would wrap below that.
  std::vector<int16_t> s((wav.size() - 44) / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(U16(wav, 44 + 2 * i));
  return s;
}

// What the synthesiser makes of `changes`, as 16-bit samples.
std::vector<int16_t> Expected(const std::vector<ToneChange>& changes, size_t n) {
  ChangeQueue queue;
  for (const ToneChange& c : changes) queue.Push(c);
  Voice voice;
  std::vector<float> out(n);
  int64_t offset = 0;
  RenderQueued(voice, queue, 0, offset, out);
  std::vector<int16_t> s(n);
  // Full scale is 32767 both ways, so -1.0 gives -32767. lround goes to the nearest value, where a
  // bare cast would cut towards zero and could be one off.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(std::lround(out[i] * 32767));
  return s;
}

// Header fields as written and as the data chunk's length needs them.
void ExpectHeader(const std::string& wav) {
  // A failed ASSERT leaves only this helper; the test that called it goes on.
  ASSERT_GE(wav.size(), 44u);
  const uint32_t data = static_cast<uint32_t>(wav.size() - 44);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(U32(wav, 4), 36 + data);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(U32(wav, 16), 16u);
  EXPECT_EQ(U16(wav, 20), 1);  // PCM
  EXPECT_EQ(U16(wav, 22), 1);  // mono
  EXPECT_EQ(U32(wav, 24), 48000u);
  EXPECT_EQ(U32(wav, 28), 96000u);
  EXPECT_EQ(U16(wav, 32), 2);
  EXPECT_EQ(U16(wav, 34), 16);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(U32(wav, 40), data);
}

TEST(WavOutputTest, TonesLandOnTheSamplesOfTheirClockTimes) {
  test::TempFolder dir;
  std::string warning;
  auto out = OpenSoundOutput("wav:" + (dir / "out.wav").string(), kStart, warning);
  EXPECT_EQ(warning, "");
  // 10 ms after the start is sample 10 x 48 = 480.
  out->SetTone(440, kStart + 10 * kMs);
  out->SetTone(0, kStart + 110 * kMs + 7'000);     // 110.007 ms: rounds to sample 5280
  out->SetTone(262, kStart + 120 * kMs + 11'000);  // 120.011 ms: rounds to 5761
  out->SetTone(294, kStart + 150 * kMs);
  out->Close(kStart + 200 * kMs);
  out->Close(kStart + 300 * kMs);  // a second close changes nothing

  const std::string wav = dir.Get("out.wav");
  ExpectHeader(wav);
  // Up to the close, then the 1 ms stop ramp.
  const size_t n = 9600 + Synth::kRampSamples;
  ASSERT_EQ(wav.size(), 44 + 2 * n);
  EXPECT_EQ(Samples(wav),
            Expected({{480, 440}, {5280, 0}, {5761, 262}, {7200, 294}, {9600, 0}}, n));
}

TEST(WavOutputTest, TheFileIsValidAtEveryChangeEvenWithoutAClose) {
  test::TempFolder dir;
  std::string warning;
  auto out = OpenSoundOutput("wav:" + (dir / "out.wav").string(), kStart, warning);
  ExpectHeader(dir.Get("out.wav"));
  out->SetTone(440, kStart + 10 * kMs);
  out->SetTone(0, kStart + 500 * kMs);
  const std::string cut = dir.Get("out.wav");
  ExpectHeader(cut);
  // 500 ms is 24000 samples, so the file reaches exactly to the last change, with no stop ramp
  // yet.
  EXPECT_EQ(cut.size(), 44 + 2 * 24000u);
  out.reset();  // as if killed: what was written stays valid
  EXPECT_EQ(dir.Get("out.wav"), cut);
}

TEST(WavOutputTest, ATimeBeforeTheLastChangeTakesEffectAtOnce) {
  test::TempFolder dir;
  std::string warning;
  auto out = OpenSoundOutput("wav:" + (dir / "out.wav").string(), kStart, warning);
  out->SetTone(440, kStart - 10 * kMs);  // before the start
  out->SetTone(0, kStart + 20 * kMs);
  out->SetTone(262, kStart + 10 * kMs);  // behind the clock
  out->Close(kStart + 30 * kMs);
  // The tone stamped before the start lands on sample 0. The one stamped 10 ms lands on 960, where
  // the change at 20 ms had already brought the output, and not on 480. The close at 30 ms is
  // sample 1440.
  const size_t n = 1440 + Synth::kRampSamples;
  EXPECT_EQ(Samples(dir.Get("out.wav")), Expected({{0, 440}, {960, 0}, {960, 262}, {1440, 0}}, n));
}

// Which outputs were tried and why each failed; where no file was tried, a
// second line says how to record instead.
TEST(WavOutputTest, WhatCannotBeOpenedIsSilentWithAWarning) {
  const std::string kRecordInstead =
      "\nvarlo: VARLO_AUDIO=wav:FILE records the sound in a WAV file instead";
  test::TempFolder dir;
  struct Case {
    std::string spec, warning;
  };
  const std::string missing = (dir / "no" / "out.wav").string();
  // The escape byte 0x1b is expected as "?" in the warning. In the spec with two outputs the
  // second is tried after the first fails, and the two reasons are joined by "; ".
  for (const Case& c : std::vector<Case>{
           {"wav:" + missing,
            "varlo: no sound: wav: cannot write " + missing + ": No such file or directory"},
           {"wav:" + dir.path(),
            "varlo: no sound: wav: cannot write " + dir.path() + ": Is a directory"},
           {"wav:",
            "varlo: no sound: VARLO_AUDIO \"wav:\" is not pulse, sdl, wav:PATH, pcspkr[:DEVICE] or "
            "none" +
                kRecordInstead},
           {"beep\x1b[2J",
            "varlo: no sound: VARLO_AUDIO \"beep?[2J\" is not pulse, sdl, wav:PATH, "
            "pcspkr[:DEVICE] or "
            "none" +
                kRecordInstead},
           {"pcspkr:" + missing + ",wav:" + dir.path(),
            "varlo: no sound: pcspkr: cannot open " + missing +
                ": No such file or directory; is the speaker's driver loaded? (sudo modprobe "
                "pcspkr); wav: cannot write " +
                dir.path() + ": Is a directory"},
           {"none", ""}}) {
    std::string warning;
    auto out = OpenSoundOutput(c.spec, kStart, warning);
    EXPECT_EQ(warning, c.warning);
    // A failed open still gives an object, so the calls below need no special case.
    ASSERT_NE(out, nullptr);
    out->SetTone(440, kStart);
    out->Close(kStart + kMs);
  }
}

}  // namespace
}  // namespace varlo
