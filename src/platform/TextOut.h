// Writing a file of the program's folder: to a temporary file beside it,
// renamed over the old one only when complete (Files.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Files.h"

namespace varlo {

// How a write finds the file it replaces.
enum class NameMatch {
  kLoose,  // the file a load of the name opens, a case variant too
  kExact,  // the name as given only: every case variant is another file
  kNew,    // a new file only: Close never replaces a file of the exact name
           // (one made meanwhile by another process included), see Taken
};

class TextOut {
 public:
  explicit TextOut(Files& files) : files_(files) {}
  ~TextOut();  // a file never closed is abandoned: the old one stays
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  // Creates `name`, or replaces the file a load of `name` would open: the
  // exact name if it exists, else the first case variant in byte order (then
  // written under `name`); every other case variant stays. With
  // NameMatch::kExact only the exact name is replaced and no variant goes. A
  // read-only file, one the user may not write, a dangling link and anything
  // but a regular file are refused; a link is written through, in the folder
  // of its target. A new file gets 0666 less the umask; a replaced one keeps
  // its mode (without set-id bits) and, where allowed, its owner and group.
  void Create(std::string_view name, NameMatch match = NameMatch::kLoose);
  void Write(std::string_view bytes);
  void WriteInt(long v);
  void WriteLn();  // CR LF
  // Completes the file, flushes it to disk, renames it into place and flushes
  // the folder; on any failure before the rename the temporary file is removed
  // and the old file stays as it was.
  void Close();
  // The temporary file, open for reading and writing from Create to Close,
  // for a writer that seeks (libsndfile's sf_open_fd, which must not close
  // it); Close completes it as any write. -1 when there is none. Bytes go
  // through it or through Write, never both.
  int Descriptor() const { return fd_; }
  // Instead of Create: the text goes to `sink` as it is written (standard
  // output, a pipe), with no temporary file and nothing renamed; a sink
  // that returns false is a write error. Close hands it the rest.
  void Stream(std::function<bool(std::string_view)> sink, std::string_view name);
  // With NameMatch::kNew: the name was taken, at Create or by the time Close
  // put the file in place; nothing was written and the error is pending.
  bool Taken() const { return taken_; }

 private:
  void Abandon();
  void FlushBuffer();
  void Refuse();
  bool PlaceNew();
  Files& files_;
  std::function<bool(std::string_view)> sink_;
  int fd_ = -1;
  std::string name_;
  std::string targetPath_;   // the file the rename replaces (a link's target)
  std::string variantPath_;  // the case variant replaced under the typed name
  dev_t variantDev_ = 0;
  ino_t variantIno_ = 0;
  std::string tmpPath_;
  std::string buf_;
  uint64_t written_ = 0;
  bool onlyNew_ = false;
  bool taken_ = false;
};

}  // namespace varlo
