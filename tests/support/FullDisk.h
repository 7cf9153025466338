// A small tmpfs mounted over a test's folder and filled up to its last byte,
// or to a few bytes short of it: a real full disk. Mounting needs root;
// where it is refused, mounted() is false and error() says why.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace varlo::test {

class FullDisk {
 public:
  explicit FullDisk(const std::string& path, const std::string& size = "64k") : path_(path) {
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
      error_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~FullDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  // Fills what is left but `room` bytes (whole pages of tmpfs), growing one
  // file, "filler".
  void Fill(std::uintmax_t room = 0) const {
    const std::string filler = path_ + "/filler";
    {
      std::ofstream out(filler, std::ios::binary | std::ios::app);
      std::string block(512, 'f');
      while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
      }
    }
    const std::uintmax_t size = std::filesystem::file_size(filler);
    std::filesystem::resize_file(filler, size > room ? size - room : 0);
  }
  void Empty() const { std::filesystem::remove(path_ + "/filler"); }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace varlo::test
