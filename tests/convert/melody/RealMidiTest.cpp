// The tune of real MIDI files from Debian's packages, as the table in
// docs/melody-choice.md gives it, where those packages are installed.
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

TEST_F(ConvertTest, RealFilesGiveTheTuneOfTheTable) {
  const std::vector<Row> rows = TableRows();
  ASSERT_GE(rows.size(), 10u);
  int run = 0;
  std::string missing;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    if (!std::filesystem::exists(r.file)) {
      if (missing.find(r.package) == std::string::npos) missing += " " + r.package;
      continue;
    }
    ++run;
    ASSERT_EQ(Convert({r.file, "tune.vlo"}), 0) << err;
    EXPECT_NE(err.find("the melody taken from track " + r.track + " "), std::string::npos) << err;
    EXPECT_NE(err.find(", channel " + r.channel + " "), std::string::npos) << err;
  }
  if (run == 0) GTEST_SKIP() << "packages not installed:" << missing;
  if (!missing.empty()) std::cout << "not installed, not run:" << missing << "\n";
}

}  // namespace
}  // namespace varlo::test
