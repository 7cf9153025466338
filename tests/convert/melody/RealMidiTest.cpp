// The tune of real MIDI files from Debian's packages, as the table in
// docs/melody-choice.md gives it, where those packages are installed; a
// MuseScore score in the table is exported to MIDI by MuseScore itself.
#include <filesystem>
#include <fstream>

#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

struct Row {
  std::string package, file, track, channel;
};

std::vector<Row> TableRows() {
  std::ifstream page(std::string(VARLO_DOCS) + "/melody-choice.md");
  std::vector<Row> rows;
  for (std::string line; std::getline(page, line);) {
    if (!line.starts_with("| ") || line.find(" | /") == std::string::npos) continue;
    std::vector<std::string> cells;
    for (std::size_t at = 2; at < line.size();) {
      const std::size_t end = line.find(" |", at);
      if (end == std::string::npos) break;
      cells.push_back(line.substr(at, end - at));
      at = end + 3;
    }
    if (cells.size() >= 4) rows.push_back({cells[0], cells[1], cells[2], cells[3]});
  }
  return rows;
}

bool IsScore(const std::string& file) {
  return file.ends_with(".mscz") || file.ends_with(".mscx");
}

TEST_F(ConvertTest, RealFilesGiveTheTuneOfTheTable) {
  const std::vector<Row> rows = TableRows();
  ASSERT_GE(rows.size(), 10u);
  // Every score in one MuseScore run, which takes a while to start.
  auto exported = [&](const Row& r) {
    const std::string name = std::filesystem::path(r.file).stem().string();
    return dir.path() + "/" + name + ".mid";
  };
  std::string job;
  for (const Row& r : rows)
    if (IsScore(r.file) && std::filesystem::exists(r.file))
      job += std::string(job.empty() ? "[" : ",") + "{\"in\":\"" + r.file + "\",\"out\":\"" +
             exported(r) + "\"}";
  Shell("command -v mscore3 && command -v xvfb-run");
  const bool musescore = status == 0;
  if (musescore && !job.empty()) {
    std::ofstream(dir / "job.json") << job << "]";
    Shell("timeout 120 xvfb-run -a mscore3 -j job.json >/dev/null 2>&1");
  }
  int run = 0;
  std::string missing;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    const bool noExport = IsScore(r.file) && !musescore;
    if (!std::filesystem::exists(r.file) || noExport) {
      const std::string what = noExport ? "mscore3" : r.package;
      if (missing.find(what) == std::string::npos) missing += " " + what;
      continue;
    }
    const std::string midi = IsScore(r.file) ? exported(r) : r.file;
    ASSERT_TRUE(std::filesystem::exists(midi)) << "mscore3 did not export it";
    ++run;
    ASSERT_EQ(Convert({midi, "tune.vlo"}), 0) << err;
    // "track 2 \"Name\", channel 1 " or, unnamed, "track 2, channel 1 ".
    const std::string taken = "the melody taken from track " + r.track;
    const std::size_t at = err.find(taken);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_NE(std::string(" ,").find(err[at + taken.size()]), std::string::npos) << err;
    EXPECT_NE(err.find(", channel " + r.channel + " ", at), std::string::npos) << err;
  }
  if (run == 0) GTEST_SKIP() << "packages not installed:" << missing;
  if (!missing.empty()) std::cout << "not installed, not run:" << missing << "\n";
}

}  // namespace
}  // namespace varlo::test
