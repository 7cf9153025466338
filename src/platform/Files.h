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
// The work is split by job: Files.cpp names and lookup, TextIn.cpp reading,
// TextOut.cpp writing, Temporaries.cpp the temporary files' names and the
// ones open now, BytesIn.cpp whole files read as they are and the place of
// a failed read.
#pragma once

#include <sys/types.h>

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

// Parses one integer token: optional sign, then decimal digits or "$" and hex
// digits (either case), within the 32-bit signed range; gives the low 16 bits
// as signed. False for anything else.
bool ParseIntToken(std::string_view token, int16_t& value);

class Files;

// How a write finds the file it replaces.
enum class NameMatch {
  kLoose,  // the file a load of the name opens, a case variant too
  kExact,  // the name as given only: every case variant is another file
  kNew,    // a new file only: Close never replaces a file of the exact name
           // (one made meanwhile by another process included), see Taken
};

// The whole of the file `name` stands for (found as TextIn finds it), its
// bytes as they are: no line ends, no byte 26. At most `max` + 1 bytes are
// read, so a longer file shows as one byte too many. Empty with the error
// pending on failure.
std::string ReadBytes(Files& files, std::string_view name, std::size_t max);

// Where a read that failed stood in the text file `name`: the token that
// ends `end` bytes into it (TextIn::Consumed after the read) and its line,
// from 1, as an editor shows it (a CR, a CR LF or a lone LF ends one).
struct TokenPlace {
  long line = 1;
  std::string token;
};
TokenPlace TokenEndingAt(Files& files, std::string_view name, uint64_t end);

class TextIn {
 public:
  explicit TextIn(Files& files) : files_(files) {}
  ~TextIn();
  TextIn(const TextIn&) = delete;
  TextIn& operator=(const TextIn&) = delete;

  // Opens `name` in the files' folder for reading, matching its case loosely.
  // Its line end is CR, or LF when no CR comes before the end of its text;
  // a UTF-8 byte-order mark at its start is skipped. Its text is UTF-8 when
  // it starts with that mark, or when it has no CR and is valid UTF-8 with a
  // byte above 127: ReadText then gives each character as its CP437 byte.
  void Open(std::string_view name);
  // The text ends `bytes` into the file at the latest, as at a byte 26: what
  // lies beyond is never read. Before the first read, so that the line end
  // is judged within it too.
  void Reach(uint64_t bytes) { reach_ = bytes; }
  // Skips bytes 0..32 (across lines), then reads a token up to the next byte
  // of 32 or less; 0 at the end of the text; error 106 for a bad token.
  int16_t ReadInt();
  // Bytes up to the line end, byte 26 or the end, keeping at most `max` (the
  // rest of the line is left for SkipLine). In a UTF-8 text each character
  // is one byte: its CP437 byte, or "?" where code page 437 has none (or
  // only a byte that would end the line or the text).
  std::string ReadText(std::size_t max);
  // Past the next line end (a CR takes one LF right after it along); stops
  // at the end of text.
  void SkipLine();
  // No byte left, or the next byte is 26. Skips nothing.
  bool Eof();
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Bytes passed since Open: where a failed read stands, for a report.
  uint64_t Consumed() const { return base_ + pos_; }
  // The characters of a UTF-8 text that ReadText gave as "?" since Open.
  std::size_t Unmapped() const { return unmapped_; }

 private:
  int Peek();  // next byte, or -1 at the end of text (byte 26 included)
  void Next() { ++pos_; }
  char NextCharacter();
  bool Fill();
  void Prepare();
  Files& files_;
  int fd_ = -1;
  bool ended_ = false;
  int lineEnd_ = 13;
  bool prepared_ = false;
  uint64_t reach_ = UINT64_MAX;
  bool utf8_ = false;
  std::size_t unmapped_ = 0;
  std::string buf_;
  std::size_t pos_ = 0;
  uint64_t base_ = 0;  // bytes of the buffers before buf_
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
