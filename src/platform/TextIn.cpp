// Reading: the integer, text and skip-line reads of the text files.
#include "platform/TextIn.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Cp437.h"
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

}  // namespace

bool ParseIntToken(std::string_view token, int16_t& value) {
  IntToken t;
  for (char c : token) t.Feed(c);
  return t.Result(value);
}

namespace {

// Whether a text is UTF-8, judged piece by piece: a character cut by the end
// of a piece is judged with the next one.
class Utf8Check {
 public:
  void Feed(std::string_view piece) {
    carry_ += piece;
    std::size_t at = 0;
    while (at < carry_.size()) {
      const auto lead = static_cast<uint8_t>(carry_[at]);
      if (lead < 0x80) {
        ++at;
        continue;
      }
      high_ = true;
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      if (carry_.size() - at < length) break;
      const std::size_t from = at;
      // A replacement character of its own is three bytes; one for bytes
      // that are not UTF-8 moves on by one.
      if (NextUtf8(carry_, at) == 0xFFFD && at - from != 3) valid_ = false;
    }
    carry_.erase(0, at);
  }
  // At the end of the text: valid UTF-8 with a byte above 127.
  bool Utf8() const { return valid_ && high_ && carry_.empty(); }

 private:
  std::string carry_;
  bool valid_ = true;
  bool high_ = false;
};

}  // namespace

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
  lineEnd_ = 13;
  prepared_ = false;
  reach_ = UINT64_MAX;
  utf8_ = false;
  unmapped_ = 0;
  fd_ = files_.OpenToRead(name);
}

// A file with no CR before its end of text is one a Linux editor wrote: its
// lines end in LF, and its letters are UTF-8 where its bytes are. Any CR
// keeps the PC's rule and its bytes, so every file the PC wrote reads as it
// did. A UTF-8 byte-order mark at the very start is no text, and says that
// the text is UTF-8 whatever its line ends.
void TextIn::Prepare() {
  prepared_ = true;
  std::string piece(kChunk, '\0');
  bool cr = false;
  Utf8Check check;
  for (off_t at = 0; static_cast<uint64_t>(at) < reach_;) {
    const auto want = static_cast<std::size_t>(std::min<uint64_t>(kChunk, reach_ - at));
    ssize_t n = ::pread(fd_, piece.data(), want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a read error is met again, and reported, by the reads
    std::string_view got(piece.data(), static_cast<std::size_t>(n));
    if (at == 0 && got.starts_with("\xEF\xBB\xBF") && ::lseek(fd_, 3, SEEK_SET) == 3) {
      base_ = 3;
      utf8_ = true;
    }
    got = got.substr(0, got.find('\x1A'));
    if (got.find('\r') != got.npos) {
      cr = true;
      break;
    }
    check.Feed(got.substr(at == 0 ? base_ : 0));
    if (got.size() < static_cast<std::size_t>(n)) break;  // the end of text
    at += n;
  }
  if (!cr) {
    lineEnd_ = 10;
    utf8_ = utf8_ || check.Utf8();
  }
}

// The UTF-8 character that starts at the next byte, as its CP437 byte. The
// bytes that cannot go on it are left for the next read.
char TextIn::NextCharacter() {
  std::string bytes(1, static_cast<char>(Peek()));
  Next();
  const auto lead = static_cast<uint8_t>(bytes[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  for (int c; bytes.size() < length && (c = Peek()) >= 0 && (c & 0xC0) == 0x80; Next())
    bytes.push_back(static_cast<char>(c));
  std::size_t at = 0;
  const std::optional<uint8_t> byte = UnicodeToCp437(NextUtf8(bytes, at));
  // A glyph whose byte ends the line or the text would split the song's
  // line when it is saved.
  if (!byte || *byte == 10 || *byte == 13 || *byte == 26) {
    ++unmapped_;
    return '?';
  }
  return static_cast<char>(*byte);
}

bool TextIn::Fill() {
  if (fd_ < 0) return false;
  if (!prepared_) Prepare();
  if (int f = files_.Inject(Files::Op::Read, {}, 0)) {
    files_.SetPending(f);
    return false;
  }
  base_ += buf_.size();
  buf_.clear();
  pos_ = 0;
  if (base_ >= reach_) return false;
  const auto want = static_cast<std::size_t>(std::min<uint64_t>(kChunk, reach_ - base_));
  buf_.resize(want);
  ssize_t n;
  do n = ::read(fd_, buf_.data(), want);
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
  for (int c; out.size() < max && (c = Peek()) >= 0 && c != lineEnd_;) {
    if (utf8_ && c >= 0x80) {
      out.push_back(NextCharacter());
      continue;
    }
    out.push_back(static_cast<char>(c));
    Next();
  }
  return out;
}

void TextIn::SkipLine() {
  if (files_.Pending() || fd_ < 0) return;
  for (int c; (c = Peek()) >= 0;) {
    Next();
    if (c == lineEnd_) {
      if (c == 13 && Peek() == 10) Next();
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

}  // namespace varlo
