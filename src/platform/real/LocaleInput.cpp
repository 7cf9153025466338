#include "platform/real/LocaleInput.h"

#include <langinfo.h>

#include <cerrno>
#include <cstring>

namespace varlo {

namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

}  // namespace

void LocaleInput::Start() {
  Start(nl_langinfo(CODESET));
}

void LocaleInput::Start(const char* set) {
  Stop();
  if (set == nullptr || std::strcmp(set, "UTF-8") == 0) return;
  // A set iconv does not know is read as UTF-8, as before there was a locale.
  cd_ = iconv_open("UTF-8", set);
}

void LocaleInput::Stop() {
  if (cd_ != kNone) iconv_close(cd_);
  cd_ = kNone;
  carry_.clear();
}

std::string LocaleInput::ToUtf8(std::string_view bytes) {
  if (cd_ == kNone) return std::string(bytes);
  carry_.append(bytes);
  // No character of any set takes more than four bytes of UTF-8 per byte.
  std::string out(carry_.size() * 4 + 16, '\0');
  char* in = carry_.data();
  std::size_t inLeft = carry_.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd_, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == EILSEQ) {
      ++in;  // no character: dropped, and the set's shift state with it
      --inLeft;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    } else {
      break;  // EINVAL: the rest of a character is still to come
    }
  }
  out.resize(out.size() - toLeft);
  carry_.erase(0, carry_.size() - inLeft);
  return out;
}

}  // namespace varlo
