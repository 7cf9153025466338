// Songs to audio files, read back by soxi (and opusinfo): format, rate,
// length; lossy formats within their encoder delay.
#include <cstdlib>

#include "convert/ConvertFixture.h"
#include "convert/audio/Audio.h"

namespace varlo::test {
namespace {

// Birthday plays 393000 Wait units of 33.333 us (its 29 lines and the empty
// slot a load adds): 13.099869 s, 628794 samples at 48 kHz.
constexpr long kBirthdaySamples = 628794;

struct Case {
  const char* extension;
  const char* encoding;  // soxi -e
  long tolerance;        // samples
};

TEST_F(ConvertTest, BirthdayAsAudio) {
  const Case cases[] = {
      {"wav", "Signed Integer PCM", 0},
      {"flac", "FLAC", 0},
      {"ogg", "Vorbis", 1024},
      {"mp3", "MPEG audio (layer I, II or III)", 2 * 1152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    const std::string name = std::string("Birthday.") + c.extension;
    if (!convert::FindAudioFormat(c.extension)) {
      EXPECT_STRNE(c.extension, "wav");
      continue;
    }
    ASSERT_EQ(Convert({"Birthday.vlo", name}), 0) << err;
    EXPECT_EQ(Shell("soxi -r " + name), "48000\n");
    EXPECT_EQ(Shell("soxi -c " + name), "1\n");
    EXPECT_EQ(Shell("soxi -e " + name), std::string(c.encoding) + "\n");
    const long samples = std::atol(Shell("soxi -s " + name).c_str());
    EXPECT_NEAR(samples, kBirthdaySamples, c.tolerance);
  }
  if (convert::FindAudioFormat("opus")) {
    ASSERT_EQ(Convert({"Birthday.vlo", "Birthday.opus"}), 0) << err;
    const std::string info = Shell("opusinfo Birthday.opus");
    EXPECT_NE(info.find("Channels: 1"), std::string::npos) << info;
    EXPECT_NE(info.find("Original sample rate: 48000 Hz"), std::string::npos) << info;
    const auto length = info.find("Playback length: 0m:");
    ASSERT_NE(length, std::string::npos) << info;
    EXPECT_NEAR(std::stod(info.substr(length + 20)), kBirthdaySamples / 48000.0, 0.01) << info;
  }
}

TEST_F(ConvertTest, EveryAudioFormatCarriesTheTitle) {
  if (Shell("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe (ffmpeg) is not installed";
  for (const char* ext : {"wav", "flac", "ogg", "opus", "mp3"}) {
    SCOPED_TRACE(ext);
    if (!convert::FindAudioFormat(ext)) continue;
    const std::string name = std::string("Birthday.") + ext;
    const std::string title =
        "ffprobe -v error -show_entries format_tags=title:stream_tags=title -of "
        "default=nw=1:nk=1 " +
        name;
    ASSERT_EQ(Convert({"Birthday.vlo", name}), 0) << err;
    EXPECT_EQ(Shell(title), "Birthday\n");
    ASSERT_EQ(Convert({"--title", "Caf\xC3\xA9 & co", "Birthday.vlo", name}), 0) << err;
    EXPECT_EQ(Shell(title), "Caf\xC3\xA9 & co\n");
  }
}

TEST_F(ConvertTest, WavHoldsTheSongsTones) {
  // The tones as wavcheck finds them, independently of the synthesiser: at
  // 10 us a unit, a Duration of 400 holds 120 ms and the gap lasts 10 ms.
  dir.Put("tune.vlo", "36 400 la\r\n27 200 do\r\n0 300\r\n1 400 low\r\n60 200 high\r\n");
  dir.Put("tempo.cfg", "30 (t)\r\n1000 (g)\r\n400 (q)\r\n");
  dir.Put("expected", "0 120 440\n130 190 262\n300 420 58\n430 490 1760\n");
  ASSERT_EQ(Convert({"--wait-unit-us", "10", "tune.vlo", "tune.wav"}), 0) << err;
  const std::string tones = Shell(std::string(VARLO_WAVCHECK) + " tune.wav expected 2>&1");
  EXPECT_EQ(status, 0) << tones;
  // The empty slot a load adds: 30 x 100 + 1000 units after the last gap.
  const long samples = std::atol(Shell("soxi -s tune.wav").c_str());
  EXPECT_EQ(samples, (500 + 40) * 48);
}

}  // namespace
}  // namespace varlo::test
