// Writing: every file goes to a temporary file beside the one it replaces,
// flushed to disk, and is renamed over it only when complete.
#include "platform/TextOut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/FileReasons.h"
#include "platform/Temporaries.h"

namespace varlo {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// After a rename only a flushed folder keeps the new name across a crash. A
// folder that cannot be opened for it, or a file system that cannot flush
// folders, leaves nothing more to do.
int SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return err;
}

}  // namespace

TextOut::~TextOut() {
  Abandon();
}

void TextOut::Abandon() {
  sink_ = nullptr;
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(tmpPath_.c_str());
  ForgetTemporary(tmpPath_);
  fd_ = -1;
  buf_.clear();
}

void TextOut::Refuse() {
  taken_ = true;
  files_.SetPending(kAccessDenied, name_ + " exists already");
}

// The finished temporary file under its name, unless that name exists: the
// check and the rename are one step, so two writers never replace each
// other's file. A file system without that rename makes a second name for
// the file, which refuses an existing name too.
bool TextOut::PlaceNew() {
  if (int refused = files_.Inject(Files::Op::RenameNoReplace, name_)) {
    errno = refused;
  } else if (::renameat2(AT_FDCWD, tmpPath_.c_str(), AT_FDCWD, targetPath_.c_str(),
                         RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (::link(tmpPath_.c_str(), targetPath_.c_str()) != 0) return false;
  ::unlink(tmpPath_.c_str());
  ForgetTemporary(tmpPath_);
  return true;
}

void TextOut::Create(std::string_view name, NameMatch match) {
  Abandon();
  if (files_.Pending()) return;
  name_ = std::string(name);
  written_ = 0;
  variantPath_.clear();
  onlyNew_ = match == NameMatch::kNew;
  taken_ = false;
  if (int f = files_.Inject(Files::Op::Create, name)) return files_.SetPending(f);
  if (!ValidName(name)) return files_.SetPending(kPathNotFound);
  Files::Found found = match == NameMatch::kLoose ? files_.Find(name) : files_.FindExact(name);
  if (found.error) return files_.SetPending(found.error, found.why);
  if (onlyNew_ && !found.entry.empty()) return Refuse();
  if (found.entry.empty()) {
    targetPath_ = files_.PathOf(name);
    int fd = OpenTemporary(files_.Folder(), 0666, tmpPath_);
    if (fd < 0)
      return files_.SetPending(IoErrorFromErrno(errno, true), WhyFailed(name, errno, true));
    fd_ = fd;
    return;
  }

  const std::string& entry = found.entry;
  targetPath_ = files_.PathOf(entry);
  struct stat lst {};
  if (lstat(targetPath_.c_str(), &lst) != 0)
    return files_.SetPending(IoErrorFromErrno(errno, true), WhyFailed(entry, errno, true));
  struct stat st = lst;
  if (S_ISLNK(lst.st_mode)) {
    if (!files_.MayFollow(entry)) return;
    // The link stays: its target is what gets replaced, in its own folder.
    char* real = realpath(targetPath_.c_str(), nullptr);
    if (!real) {
      if (errno == ENOENT)
        return files_.SetPending(kPathNotFound, entry + " is a link to a file that does not exist");
      return files_.SetPending(IoErrorFromErrno(errno, true), WhyFailed(entry, errno, true));
    }
    targetPath_ = real;
    std::free(real);
    if (stat(targetPath_.c_str(), &st) != 0)
      return files_.SetPending(IoErrorFromErrno(errno, true), WhyFailed(entry, errno, true));
  }
  if (!S_ISREG(st.st_mode)) return files_.SetPending(kAccessDenied, WhyNotAFile(entry, st.st_mode));
  // Read-only means no write bit at all, and holds for root as well.
  if ((st.st_mode & 0222) == 0) return files_.SetPending(kAccessDenied, entry + " is read-only");
  // The real user's right to write, not only the owner's bit.
  if (access(targetPath_.c_str(), W_OK) != 0)
    return files_.SetPending(IoErrorFromErrno(errno, true), WhyFailed(entry, errno, true));
  if (!S_ISLNK(lst.st_mode) && entry != name) {
    // A case variant is replaced by the file under the name as typed.
    variantPath_ = targetPath_;
    variantDev_ = st.st_dev;
    variantIno_ = st.st_ino;
    targetPath_ = files_.PathOf(name);
  }

  int fd = OpenTemporary(FolderOf(targetPath_), 0600, tmpPath_);
  if (fd < 0)
    return files_.SetPending(IoErrorFromErrno(errno, true), WhyFailed(entry, errno, true));
  // Root saving a user's song leaves it the user's; anyone else keeps at
  // least the group where it is theirs to give. The owner is set before the
  // mode, since a change of owner clears set-id bits.
  if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Neither is the user's to give: the file is the user's own.
  }
  // Set-id bits never come back on a file the program wrote.
  if (fchmod(fd, st.st_mode & 01777) != 0) {
    // The temporary file's 0600 stays: never more open than the old file.
  }
  fd_ = fd;
}

void TextOut::Stream(std::function<bool(std::string_view)> sink, std::string_view name) {
  Abandon();
  name_ = std::string(name);
  written_ = 0;
  sink_ = std::move(sink);
}

void TextOut::Write(std::string_view bytes) {
  if (files_.Pending() || (fd_ < 0 && !sink_)) return;
  if (int f = files_.Inject(Files::Op::Write, name_, written_)) return files_.SetPending(f);
  buf_.append(bytes);
  written_ += bytes.size();
  if (buf_.size() >= kChunk) FlushBuffer();
}

void TextOut::WriteInt(long v) {
  Write(std::to_string(v));
}

void TextOut::WriteLn() {
  Write("\r\n");
}

void TextOut::FlushBuffer() {
  if (sink_) {
    if (!buf_.empty() && !sink_(buf_)) files_.SetPending(kDiskWriteError);
    buf_.clear();
    return;
  }
  std::size_t done = 0;
  while (done < buf_.size()) {
    ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      files_.SetPending(IoErrorFromErrno(err, true), WhyFailed(name_, err, true));
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  buf_.clear();
}

void TextOut::Close() {
  if (sink_) {
    if (!files_.Pending()) FlushBuffer();
    sink_ = nullptr;
    return;
  }
  if (fd_ < 0) return;
  if (!files_.Pending()) FlushBuffer();
  if (!files_.Pending())
    if (int f = files_.Inject(Files::Op::Close, name_, written_)) files_.SetPending(f);
  if (!files_.Pending()) {
    if (int f = files_.Inject(Files::Op::Sync, name_, written_)) {
      files_.SetPending(f);
    } else if (::fsync(fd_) != 0) {
      files_.SetPending(IoErrorFromErrno(errno, true), WhyFailed(name_, errno, true));
    }
  }
  if (files_.Pending()) return Abandon();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    files_.SetPending(IoErrorFromErrno(errno, true), WhyFailed(name_, errno, true));
    ::unlink(tmpPath_.c_str());
    ForgetTemporary(tmpPath_);
    return;
  }
  if (onlyNew_ ? !PlaceNew() : ::rename(tmpPath_.c_str(), targetPath_.c_str()) != 0) {
    if (errno == EEXIST) {
      Refuse();
    } else {
      files_.SetPending(IoErrorFromErrno(errno, true), WhyFailed(name_, errno, true));
    }
    ::unlink(tmpPath_.c_str());
    ForgetTemporary(tmpPath_);
    return;
  }
  ForgetTemporary(tmpPath_);
  // The one case variant it replaces goes, and only if it is still that file.
  struct stat st;
  if (!variantPath_.empty() && lstat(variantPath_.c_str(), &st) == 0 && st.st_dev == variantDev_ &&
      st.st_ino == variantIno_)
    ::unlink(variantPath_.c_str());
  // The new file is in place; a folder that cannot be flushed still makes the
  // write a failed one, since it may not survive a crash.
  if (int f = files_.Inject(Files::Op::Sync, name_, UINT64_MAX)) {
    files_.SetPending(f);
  } else if (int err = SyncFolder(FolderOf(targetPath_))) {
    files_.SetPending(IoErrorFromErrno(err, true));
  }
}

}  // namespace varlo
