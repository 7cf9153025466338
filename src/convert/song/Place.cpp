/*
 * Splits a typed path at its last slash and a name at its last dot, tells whether two paths lead
 * to one file, and words error numbers. PlaceOf makes the Place the other path functions take.
 * Only OutputIsInput asks the system about files.
 */
#include "convert/song/Place.h"

#include <sys/stat.h>

#include "platform/Files.h"

namespace varlo::convert {

Place PlaceOf(std::string_view path) {
  Place p{std::string(path), ".", std::string(path)};
  const auto slash = path.rfind('/');
  if (slash != std::string_view::npos) {
    // In "/a.vlo" the slash is at 0 and the cut would leave an empty folder, so the root is named
    // outright.
    p.folder = slash == 0 ? "/" : std::string(path.substr(0, slash));
    p.name = std::string(path.substr(slash + 1));
  }
  return p;
}

bool OutputIsInput(const Place& in, const Place& out) {
  auto file = [](const Place& p, int standard, struct stat& st) {
    const int got = p.path == "-" ? fstat(standard, &st) : stat(p.path.c_str(), &st);
    return got == 0 && S_ISREG(st.st_mode);
  };
  struct stat i {
  }, o{};
  // A file that cannot be examined, such as an output not yet made, counts as different.
  return file(in, 0, i) && file(out, 1, o) && i.st_dev == o.st_dev && i.st_ino == o.st_ino;
}

std::string ExtensionOf(const Place& place) {
  const auto dot = place.name.rfind('.');
  // A leading dot begins a hidden name, not an extension: ".vlo" gives none, and StemOf keeps it
  // whole.
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = place.name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return ext;
}

std::string StemOf(const Place& place) {
  const auto dot = place.name.rfind('.');
  return (dot == std::string::npos || dot == 0) ? place.name : place.name.substr(0, dot);
}

std::string IoErrorText(int number, bool writing) {
  switch (number) {
    case kFileNotFound:
      return writing ? "no such folder" : "no such file";
    case kPathNotFound:
      return "no such folder, or not a file name";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "access denied (or not a regular file, or read-only)";
    case kDiskReadError:
      return "read error";
    case kDiskWriteError:
      return "write error (disk full?)";
    default:
      return "error " + std::to_string(number);
  }
}

}  // namespace varlo::convert
