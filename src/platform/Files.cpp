#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/ProgramExit.h"
#include "platform/Text.h"

namespace varlo {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Accumulates one integer token byte by byte, so a token of any length is
// judged without being stored.
class IntToken {
 public:
  void Feed(char c) {
    ++count_;
    if (count_ == 1 && (c == '+' || c == '-')) {
      sign_ = true;
      negative_ = c == '-';
      return;
    }
    if (c == '$' && !hex_ && count_ == (sign_ ? 2u : 1u)) {
      hex_ = true;
      return;
    }
    int d = Digit(c);
    if (d < 0) {
      bad_ = true;
      return;
    }
    ++digits_;
    magnitude_ = std::min<uint64_t>(magnitude_ * (hex_ ? 16 : 10) + d, kTooBig);
  }
  bool Result(int16_t& value) const {
    if (bad_ || digits_ == 0) return false;
    uint64_t limit = negative_ ? 2147483648ULL : 2147483647ULL;
    if (magnitude_ > limit) return false;
    auto m = static_cast<int64_t>(magnitude_);
    value = Wrap16(negative_ ? -m : m);
    return true;
  }

 private:
  static constexpr uint64_t kTooBig = 1ULL << 40;
  int Digit(char c) const {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex_) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  std::size_t count_ = 0;
  std::size_t digits_ = 0;
  uint64_t magnitude_ = 0;
  bool sign_ = false;
  bool negative_ = false;
  bool hex_ = false;
  bool bad_ = false;
};

bool ValidName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && name != "." && name != "..";
}

bool SameLoosely(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

std::vector<std::string> LooseMatches(const std::string& folder, std::string_view name) {
  std::vector<std::string> found;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return found;
  while (dirent* e = readdir(dir))
    if (SameLoosely(e->d_name, name)) found.emplace_back(e->d_name);
  closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

bool ParseIntToken(std::string_view token, int16_t& value) {
  IntToken t;
  for (char c : token) t.Feed(c);
  return t.Result(value);
}

int IoErrorFromErrno(int err, bool writing) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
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

// ---- Files

std::string Files::Match(std::string_view name) const {
  if (!ValidName(name)) return {};
  std::vector<std::string> found = LooseMatches(folder_, name);
  for (const std::string& f : found)
    if (f == name) return f;
  return found.empty() ? std::string() : found.front();
}

std::string Files::PathOf(std::string_view entry) const {
  return folder_ + "/" + std::string(entry);
}

void Files::Check(std::string_view place) {
  if (pending_ != 0) throw RunError(TakeIoError(), place);
}

// ---- TextIn

TextIn::~TextIn() {
  if (fd_ >= 0) ::close(fd_);
}

void TextIn::Open(std::string_view name) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  buf_.clear();
  pos_ = 0;
  base_ = 0;
  ended_ = false;
  if (files_.Pending()) return;
  if (int f = files_.Inject(Files::Op::Open, name)) return files_.SetPending(f);
  if (!ValidName(name)) return files_.SetPending(name.empty() ? kFileNotFound : kPathNotFound);
  std::string entry = files_.Match(name);
  if (entry.empty()) return files_.SetPending(kFileNotFound);
  // Non-blocking, so that a FIFO of that name cannot hang the open.
  int fd = ::open(files_.PathOf(entry).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return files_.SetPending(IoErrorFromErrno(errno, false));
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return files_.SetPending(kAccessDenied);
  }
  fd_ = fd;
}

bool TextIn::Fill() {
  if (fd_ < 0) return false;
  if (int f = files_.Inject(Files::Op::Read, {}, 0)) {
    files_.SetPending(f);
    return false;
  }
  base_ += buf_.size();
  buf_.resize(kChunk);
  ssize_t n;
  do n = ::read(fd_, buf_.data(), kChunk);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    files_.SetPending(IoErrorFromErrno(errno, false));
    n = 0;
  }
  buf_.resize(static_cast<std::size_t>(n));
  pos_ = 0;
  return n > 0;
}

int TextIn::Peek() {
  if (ended_) return -1;
  if (pos_ >= buf_.size() && !Fill()) {
    ended_ = true;
    return -1;
  }
  auto c = static_cast<unsigned char>(buf_[pos_]);
  if (c == 26) {
    ended_ = true;
    return -1;
  }
  return c;
}

int16_t TextIn::ReadInt() {
  if (files_.Pending() || fd_ < 0) return 0;
  int c;
  while ((c = Peek()) >= 0 && c <= 32) Next();
  if (c < 0) return 0;
  IntToken token;
  for (; (c = Peek()) > 32; Next()) token.Feed(static_cast<char>(c));
  int16_t value = 0;
  if (!token.Result(value)) {
    files_.SetPending(kInvalidNumber);
    return 0;
  }
  return value;
}

std::string TextIn::ReadText(std::size_t max) {
  std::string out;
  if (files_.Pending() || fd_ < 0) return out;
  for (int c; out.size() < max && (c = Peek()) >= 0 && c != 13; Next())
    out.push_back(static_cast<char>(c));
  return out;
}

void TextIn::SkipLine() {
  if (files_.Pending() || fd_ < 0) return;
  for (int c; (c = Peek()) >= 0;) {
    Next();
    if (c == 13) {
      if (Peek() == 10) Next();
      return;
    }
  }
}

bool TextIn::Eof() {
  if (files_.Pending() || fd_ < 0) return true;
  return Peek() < 0;
}

void TextIn::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (files_.Pending()) return;
  if (int f = files_.Inject(Files::Op::Close, {}, 0)) files_.SetPending(f);
}

// ---- TextOut

TextOut::~TextOut() {
  Abandon();
}

void TextOut::Abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(tmpPath_.c_str());
  fd_ = -1;
  buf_.clear();
}

void TextOut::Create(std::string_view name) {
  Abandon();
  if (files_.Pending()) return;
  name_ = std::string(name);
  written_ = 0;
  if (int f = files_.Inject(Files::Op::Create, name)) return files_.SetPending(f);
  if (!ValidName(name)) return files_.SetPending(kPathNotFound);
  mode_t mode = 0666;
  std::string existing = files_.Match(name);
  if (!existing.empty()) {
    struct stat st;
    if (stat(files_.PathOf(existing).c_str(), &st) == 0) {
      // A read-only file is refused even for root, as a read-only file was.
      if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return files_.SetPending(kAccessDenied);
      mode = st.st_mode & 07777;
    }
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  tmpPath_ = files_.PathOf(".varlo-XXXXXX");
  int fd = mkostemp(tmpPath_.data(), O_CLOEXEC);
  if (fd < 0) return files_.SetPending(IoErrorFromErrno(errno, true));
  fchmod(fd, mode);
  fd_ = fd;
}

void TextOut::Write(std::string_view bytes) {
  if (files_.Pending() || fd_ < 0) return;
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
  std::size_t done = 0;
  while (done < buf_.size()) {
    ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      files_.SetPending(n < 0 ? IoErrorFromErrno(errno, true) : kDiskWriteError);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  buf_.clear();
}

void TextOut::Close() {
  if (fd_ < 0) return;
  if (!files_.Pending()) FlushBuffer();
  if (!files_.Pending())
    if (int f = files_.Inject(Files::Op::Close, name_, written_)) files_.SetPending(f);
  if (files_.Pending()) return Abandon();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    files_.SetPending(IoErrorFromErrno(errno, true));
    ::unlink(tmpPath_.c_str());
    return;
  }
  if (::rename(tmpPath_.c_str(), files_.PathOf(name_).c_str()) != 0) {
    files_.SetPending(IoErrorFromErrno(errno, true));
    ::unlink(tmpPath_.c_str());
    return;
  }
  // The new file replaces every old one of that name, whatever its case.
  for (const std::string& other : LooseMatches(files_.Folder(), name_))
    if (other != name_) ::unlink(files_.PathOf(other).c_str());
}

}  // namespace varlo
