// Names and lookup: which entry of the folder a name stands for, and the
// error numbers and words the file layer reports.
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Cp437.h"
#include "platform/FileReasons.h"
#include "platform/ProgramExit.h"

namespace varlo {

bool SameLoosely(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool ValidName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 32) return false;
  return true;
}

int IoErrorFromErrno(int err, bool writing) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    default:
      return writing ? kDiskWriteError : kDiskReadError;
  }
}

std::string WhyNotAFile(std::string_view entry, mode_t mode) {
  std::string why(entry);
  if (S_ISDIR(mode)) return why + " is a folder, not a file";
  if (S_ISFIFO(mode)) return why + " is a pipe (FIFO), not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return why + " is a device, not a file";
  if (S_ISSOCK(mode)) return why + " is a socket, not a file";
  return why + " is not a regular file";
}

std::string WhyFailed(std::string_view entry, int err, bool writing) {
  // The usual causes in fixed words, so the report reads the same in every
  // locale; the system's own text for the rest.
  const char* cause;
  switch (err) {
    case EACCES:
    case EPERM:
      cause = "permission denied";
      break;
    case EROFS:
      cause = "the file system is read-only";
      break;
    case ENOSPC:
      cause = "the disk is full";
      break;
    case EFBIG:
      cause = "the file is too large for its size limit";
      break;
    case ELOOP:
      cause = "a loop of links";
      break;
    default:
      cause = std::strerror(err);
  }
  return std::string(entry) + (writing ? " cannot be written: " : " cannot be read: ") + cause;
}

// ---- Files

Files::Found Files::FindExact(std::string_view name) const {
  Found found;
  if (!ValidName(name)) return found;
  struct stat st;
  if (lstat(PathOf(name).c_str(), &st) == 0) {
    found.entry = std::string(name);
  } else if (errno != ENOENT) {
    found.error = IoErrorFromErrno(errno, false);
    found.why = WhyFailed(name, errno, false);
  }
  return found;
}

Files::Found Files::Find(std::string_view name) const {
  Found found = FindSpelled(name);
  if (!found.entry.empty() || found.error) return found;
  // A name in UTF-8 also finds a file named in code page 437 bytes, as the
  // PC wrote it.
  std::optional<std::string> cp437 = Utf8NameToCp437(name);
  if (cp437 && *cp437 != name) return FindSpelled(*cp437);
  return found;
}

Files::Found Files::FindSpelled(std::string_view name) const {
  // The exact name first: it needs no listing, so a folder that cannot be
  // listed still gives its files by their own names.
  Found found = FindExact(name);
  if (!found.entry.empty() || found.error || !ValidName(name)) return found;
  // Not knowing whether a case variant exists is not the same as none existing.
  DIR* dir = opendir(folder_.c_str());
  if (!dir) {
    found.error = IoErrorFromErrno(errno, false);
    found.why = std::string(name) + " cannot be looked up: the folder cannot be read";
    return found;
  }
  for (;;) {
    errno = 0;
    dirent* e = readdir(dir);
    if (!e) break;
    std::string_view entry = e->d_name;
    if (SameLoosely(entry, name) && (found.entry.empty() || entry < found.entry))
      found.entry = std::string(entry);
  }
  if (errno != 0) {
    found.error = IoErrorFromErrno(errno, false);
    found.why = std::string(name) + " cannot be looked up: the folder cannot be read";
    found.entry.clear();
  }
  closedir(dir);
  return found;
}

int Files::OpenToRead(std::string_view name) {
  if (pending_) return -1;
  if (int f = Inject(Op::Open, name)) return SetPending(f), -1;
  if (!ValidName(name)) return SetPending(name.empty() ? kFileNotFound : kPathNotFound), -1;
  Found found = Find(name);
  if (found.error) return SetPending(found.error, found.why), -1;
  // Only here is a file missing: error 2 means that and nothing else.
  if (found.entry.empty()) return SetPending(kFileNotFound), -1;
  if (!MayFollow(found.entry)) return -1;
  const std::string path = PathOf(found.entry);
  // Non-blocking, so that a FIFO of that name cannot hang the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    int err = errno;
    struct stat link;
    if (err == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      SetPending(kPathNotFound, found.entry + " is a link to a file that does not exist");
    else
      SetPending(IoErrorFromErrno(err, false), WhyFailed(found.entry, err, false));
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetPending(kAccessDenied, WhyNotAFile(found.entry, st.st_mode));
    return -1;
  }
  return fd;
}

bool Files::MayFollow(std::string_view entry) {
  struct stat link {
  }, folder{};
  if (lstat(PathOf(entry).c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
  if (stat(folder_.c_str(), &folder) != 0) return true;  // the open says what is wrong
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  if (!shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid) return true;
  SetPending(kAccessDenied,
             std::string(entry) + " is a link another user made in a shared folder: not followed");
  return false;
}

bool Files::FolderWritable() const {
  return ::access(folder_.c_str(), W_OK | X_OK) == 0;
}

bool Files::IsFile(std::string_view name) const {
  std::string entry = Match(name);
  struct stat st;
  return !entry.empty() && stat(PathOf(entry).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Files::PathOf(std::string_view entry) const {
  return folder_ + "/" + std::string(entry);
}

void Files::Check(std::string_view place) {
  if (pending_ != 0) throw RunError(TakeIoError(), place);
}

}  // namespace varlo
