#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/sound/ChangeQueue.h"
#include "platform/sound/Synth.h"
#include "platform/sound/outputs/Outputs.h"
#include "support/Child.h"
#include "support/FileSizeLimit.h"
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
  out->SetTone(440, kStart + 10 * kMs);
  out->SetTone(0, kStart + 110 * kMs + 7'000);     // 110.007 ms: rounds to sample 5280
  out->SetTone(262, kStart + 120 * kMs + 11'000);  // 120.011 ms: rounds to 5761
  out->SetTone(294, kStart + 150 * kMs);
  out->Close(kStart + 200 * kMs);
  out->Close(kStart + 300 * kMs);  // a second close changes nothing

  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.wav"});
  const std::string wav = dir.Get("out.wav");
  ExpectHeader(wav);
  // Up to the close, then the 1 ms stop ramp.
  const size_t n = 9600 + Synth::kRampSamples;
  ASSERT_EQ(wav.size(), 44 + 2 * n);
  EXPECT_EQ(Samples(wav),
            Expected({{480, 440}, {5280, 0}, {5761, 262}, {7200, 294}, {9600, 0}}, n));
}

// A recording goes to a temporary file beside its path, valid at every
// change, and replaces the old file only when it ends: one cut short (here
// dropped without a close, as a kill leaves it) never replaces it.
TEST(WavOutputTest, ACutRecordingNeverReplacesTheOldFile) {
  test::TempFolder dir;
  dir.Put("out.wav", "the take before");
  std::string warning;
  auto out = OpenSoundOutput("wav:" + (dir / "out.wav").string(), kStart, warning);
  ASSERT_EQ(warning, "");
  out->SetTone(440, kStart + 10 * kMs);
  out->SetTone(0, kStart + 500 * kMs);
  const std::vector<std::string> names = dir.Names();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].starts_with(".varlo-")) << names[0];
  const std::string cut = dir.Get(names[0]);
  ExpectHeader(cut);
  EXPECT_EQ(cut.size(), 44 + 2 * 24000u);
  EXPECT_EQ(dir.Get("out.wav"), "the take before");
  out.reset();
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(dir.Get("out.wav"), "the take before");

  out = OpenSoundOutput("wav:" + (dir / "out.wav").string(), kStart, warning);
  out->Close(kStart + 10 * kMs);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.wav"});
  ExpectHeader(dir.Get("out.wav"));
}

// A write that fails (a size limit here) drops the recording: the old file
// stays, and the end of the run says why.
TEST(WavOutputTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
  test::TempFolder dir;
  dir.Put("out.wav", "the take before");
  std::string warning;
  auto out = OpenSoundOutput("wav:" + (dir / "out.wav").string(), kStart, warning);
  {
    test::FileSizeLimit limit(4096);
    out->SetTone(440, kStart);
    out->SetTone(0, kStart + 500 * kMs);
    out->Close(kStart + 600 * kMs);
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(dir.Get("out.wav"), "the take before");
  EXPECT_EQ(out->Report(), "varlo: the recording was not kept: cannot write " +
                               (dir / "out.wav").string() + ": File too large");
}

// The path is written by the rules of a save: a link another user planted in
// a shared folder, a link to nothing, a read-only file and a folder are
// refused and left as they are; the user's own link is written through.
TEST(WavOutputTest, ThePathIsWrittenAsASaveWritesIt) {
  test::TempFolder elsewhere;
  test::TempFolder dir;
  const std::string target = (elsewhere / "precious").string();
  const std::string path = (dir / "out.wav").string();
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string warning;  // empty: recorded through the link
    bool needsRoot = false;
  };
  const Case cases[] = {
      {"a link another user planted in a shared folder",
       [&] {
         ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
         ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
         ASSERT_EQ(lchown(path.c_str(), test::kNobody, test::kNogroup), 0);
       },
       path + " is a link another user made in a shared folder: not followed", true},
      {"a link to nothing",
       [&] { ASSERT_EQ(symlink((elsewhere / "none").c_str(), path.c_str()), 0); },
       path + " is a link to a file that does not exist"},
      {"a read-only file",
       [&] {
         dir.Put("out.wav", "read-only");
         ASSERT_EQ(chmod(path.c_str(), 0444), 0);
       },
       path + " is read-only"},
      {"a folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); },
       path + " is a folder, not a file"},
      {"the user's own link", [&] { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && geteuid() != 0) continue;  // only root can give a link away
    std::filesystem::remove_all(path);
    chmod(dir.path().c_str(), 0755);
    elsewhere.Put("precious", "the user's file");
    c.make();
    const std::vector<std::string> before = dir.Names();
    std::string warning;
    auto out = OpenSoundOutput("wav:" + path, kStart, warning);
    out->SetTone(440, kStart);
    out->Close(kStart + 10 * kMs);
    if (c.warning.empty()) {
      EXPECT_EQ(warning, "");
      EXPECT_TRUE(std::filesystem::is_symlink(path));
      ExpectHeader(elsewhere.Get("precious"));
    } else {
      EXPECT_EQ(warning, "varlo: no sound: wav: " + c.warning);
      EXPECT_EQ(elsewhere.Get("precious"), "the user's file");
      EXPECT_FALSE(elsewhere.Has("none"));
    }
    EXPECT_EQ(dir.Names(), before);
    EXPECT_EQ(elsewhere.Names(), std::vector<std::string>{"precious"});
  }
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
  for (const Case& c : std::vector<Case>{
           {"wav:" + missing,
            "varlo: no sound: wav: " + missing + " cannot be written: No such file or directory"},
           {"wav:" + dir.path(),
            "varlo: no sound: wav: " + dir.path() + " is a folder, not a file"},
           {"wav:" + dir.path() + "/",
            "varlo: no sound: wav: cannot write " + dir.path() + "/: not a file name"},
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
                "pcspkr); wav: " +
                dir.path() + " is a folder, not a file"},
           {"none", ""}}) {
    std::string warning;
    auto out = OpenSoundOutput(c.spec, kStart, warning);
    EXPECT_EQ(warning, c.warning);
    ASSERT_NE(out, nullptr);
    out->SetTone(440, kStart);
    out->Close(kStart + kMs);
  }
}

}  // namespace
}  // namespace varlo
