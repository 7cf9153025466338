// A fresh folder for a test's files, removed with everything in it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace varlo::test {

class TempFolder {
 public:
  TempFolder() : TempFolder(std::filesystem::temp_directory_path().string()) {}
  // In `base` instead of TMPDIR.
  explicit TempFolder(const std::string& base) {
    // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer of its own.
    std::string pattern = base + "/varlo-test-XXXXXX";
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  // A copy would remove the folder in its destructor while the other object still used it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const {
    return path_ / std::filesystem::path(name);
  }
  bool Has(std::string_view name) const { return std::filesystem::exists(*this / name); }
  // Replaces an existing file. The temporary stream closes at the end of the statement, so the
  // bytes can be read on return. Folders within the name must exist already.
  void Put(std::string_view name, std::string_view bytes) const {
    std::ofstream(*this / name, std::ios::binary) << bytes;
  }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Get(std::string_view name) const {
    // A missing file reads as an empty string; use Has to tell the two apart.
    std::ifstream in(*this / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::string path_;
};

}  // namespace varlo::test
