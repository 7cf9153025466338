// Text files as the program knows them: names in one folder matched without
// regard to case, CR LF line ends, byte 26 as end of text, and a sticky
// pending error number in place of failures (checked operations turn it into
// a run-time error, unchecked ones leave it for TakeIoError).
//
// Every write goes to a temporary file in the same folder that is flushed to
// disk and renamed over the old file only when complete, so a failed write
// never destroys it, and a save replaces one file only: the one a load of that
// name would open.
//
// One job a header: Files.h the folder, its names and the pending error;
// TextIn.h reading; TextOut.h writing; BytesIn.h whole files read as they
// are and the place of a failed read; Temporaries.h the temporary files'
// names and the ones open now.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace varlo {

// Error numbers the file layer leaves pending.
enum IoError : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kInvalidNumber = 106,
};

class Files {
 public:
  enum class Op { Open, Read, Create, Write, Close, Sync, RenameNoReplace };
  // Test seam: called before each operation on `name`; a non-zero result is
  // the error number the operation fails with. For Write, `offset` is the
  // number of bytes of the file already written. Sync comes twice for a
  // written file: before the file is flushed to disk (offset: bytes written)
  // and after the rename, before the folder is flushed (offset: UINT64_MAX).
  // RenameNoReplace comes before a NameMatch::kNew file is put in place; its
  // result is the errno the kernel's rename refuses with, so a file system
  // without that rename (EINVAL, ENOSYS) can be played.
  using Fault = std::function<int(Op op, std::string_view name, uint64_t offset)>;

  explicit Files(std::string folder = ".") : folder_(std::move(folder)) {}

  const std::string& Folder() const { return folder_; }
  void SetFolder(std::string folder) { folder_ = std::move(folder); }
  void SetFault(Fault f) { fault_ = std::move(f); }

  int Pending() const { return pending_; }
  // `why`, when given, says in words what is wrong with the file ("tempo.cfg
  // is a folder, not a file"), for a report that must name it.
  void SetPending(int number, std::string why = {}) {
    if (pending_ != 0) return;
    pending_ = number;
    why_ = std::move(why);
  }
  // What is wrong with the file of the pending error, or empty.
  const std::string& PendingWhy() const { return why_; }
  // The pending error number (0 if none), cleared.
  int TakeIoError() {
    int n = pending_;
    pending_ = 0;
    why_.clear();
    return n;
  }
  // After a checked operation: a pending error stops the program.
  void Check(std::string_view place);

  // The entry that `name` (UTF-8) stands for: the exact name if it exists,
  // else the first in byte order of the names matching it without regard to
  // the case of ASCII letters (é and É differ); failing both, the same for
  // the name in code page 437 bytes. Empty when there is none, or when the
  // folder cannot be searched (then `error` is set, with `why`).
  struct Found {
    std::string entry;
    int error = 0;
    std::string why;
  };
  Found Find(std::string_view name) const;
  // Find for the exact name alone: no case variant is looked for.
  Found FindExact(std::string_view name) const;
  // The regular file `name` stands for (Find), opened for reading without
  // blocking on a FIFO; -1 with the error pending (and its words) on failure.
  int OpenToRead(std::string_view name);
  // The entry of Find, or empty on any failure.
  std::string Match(std::string_view name) const { return Find(name).entry; }
  // True when `name` stands for a regular file (through a link too).
  bool IsFile(std::string_view name) const;
  // True when new files may be made in the folder (its permissions, a
  // read-only file system).
  bool FolderWritable() const;
  std::string PathOf(std::string_view entry) const;
  // Whether `entry`, when it is a link, may be followed: in a sticky folder
  // that anyone may write (/tmp), only a link of the user's own or of the
  // folder's owner is, as the kernel's protected_symlinks rule has it, so no
  // other user can point a name there at a file of the user's. False with
  // the error pending otherwise.
  bool MayFollow(std::string_view entry);
  int Inject(Op op, std::string_view name, uint64_t offset = 0) const {
    return fault_ ? fault_(op, name, offset) : 0;
  }

 private:
  std::string folder_;
  Found FindSpelled(std::string_view name) const;
  Fault fault_;
  int pending_ = 0;
  std::string why_;
};

// A name the file layer accepts: a name in the folder itself, not empty, not
// "." or "..", without "/" and without bytes below 32 (NUL included).
bool ValidName(std::string_view name);

// The same name without regard to the case of ASCII letters: a and A match,
// é and É (two letters of their own) do not.
bool SameLoosely(std::string_view a, std::string_view b);

// Maps a system errno onto the error numbers above.
int IoErrorFromErrno(int err, bool writing);

}  // namespace varlo
