// What the terminal sends, in the character set of the locale, as UTF-8 for
// the key decoder: a terminal in ISO-8859-1 sends é as the one byte E9.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace varlo {

class LocaleInput {
 public:
  LocaleInput() = default;
  LocaleInput(const LocaleInput&) = delete;
  LocaleInput& operator=(const LocaleInput&) = delete;
  ~LocaleInput() { Stop(); }

  // Once the locale is set: bytes are taken in its character set
  // (nl_langinfo(CODESET)); in UTF-8 they pass as they are.
  void Start();
  // Bytes taken in the set named `codeset`, as iconv names it.
  void Start(const char* codeset);
  void Stop();

  // `bytes` as UTF-8. A character cut by the end of `bytes` waits for the
  // rest; a byte that is no character of the set is dropped.
  std::string ToUtf8(std::string_view bytes);

 private:
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  std::string carry_;
};

}  // namespace varlo
