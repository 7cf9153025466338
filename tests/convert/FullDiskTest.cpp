// Every output on a real full disk (a tmpfs over the folder): each format,
// with no room at all and with room for half the file, fails with the
// output's name and exit status 1, and the folder holds what it held, the
// old output byte for byte, no temporary file.
#include <map>

#include "convert/ConvertFixture.h"
#include "convert/audio/Audio.h"
#include "support/FullDisk.h"

namespace varlo::test {
namespace {

std::map<std::string, std::string> Contents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    out[e.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return out;
}

TEST_F(ConvertTest, AFullDiskKeepsTheOldFileOfEveryFormat) {
  // 499 short notes: 20 s of audio, and scores and pages of many notes.
  std::string song;
  for (int i = 0; i < 499; ++i) song += std::to_string(20 + i % 30) + " 40 la\r\n";
  dir.Put("big.vlo", song);
  ASSERT_EQ(Convert({"big.vlo", "big.mid"}), 0) << err;
  std::vector<std::pair<std::string, std::string>> conversions;  // input, output
  for (const convert::AudioFormat& f : convert::AudioFormats())
    conversions.push_back({"big.vlo", std::string("out.") + f.extension});
  for (const char* ext : {"mid", "musicxml", "html"})
    conversions.push_back({"big.vlo", "out." + std::string(ext)});
  conversions.push_back({"big.mid", "out.vlo"});

  std::filesystem::create_directory(dir / "full");
  for (const auto& [input, output] : conversions) {
    SCOPED_TRACE(output);
    ASSERT_EQ(Convert({input, output}), 0) << err;
    const std::uintmax_t size = std::filesystem::file_size(dir / output);
    std::vector<std::uintmax_t> rooms = {0};
    if (size / 2 >= 4096) rooms.push_back(size / 2 / 4096 * 4096);
    for (std::uintmax_t room : rooms) {
      SCOPED_TRACE(room);
      FullDisk disk((dir / "full").string(), "8m");
      if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
      std::filesystem::copy_file(dir / input, dir / "full" / input);
      std::ofstream(dir / "full" / output) << "the old file\n";
      disk.Fill(room);
      const auto before = Contents(dir / "full");
      const std::string out = dir.path() + "/full/" + output;
      EXPECT_EQ(Convert({dir.path() + "/full/" + input, out}), 1);
      EXPECT_EQ(err, "varlo-convert: " + out + ": cannot write: write error (disk full?)\n");
      EXPECT_EQ(Contents(dir / "full"), before);
    }
  }
}

}  // namespace
}  // namespace varlo::test
