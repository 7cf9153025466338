/*
 * Points descriptor 2 at an unlinked temporary file, so that what is written to stderr meanwhile
 * is held until Replay puts the descriptor back and writes it out.
 */
#include "platform/real/StderrCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/real/BoundedWrite.h"

namespace varlo {

namespace {

int OpenTemporary() {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/varlo-XXXXXX";
  int fd = mkostemp(name.data(), O_CLOEXEC);
  // Without a name, the file vanishes with its last descriptor, even after a crash.
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

}  // namespace

bool StderrCapture::Start() {
  if (file_ >= 0) return true;
  int file = OpenTemporary();
  if (file < 0) return false;
  // Text buffered so far still goes to the old stderr.
  std::fflush(stderr);
  int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved < 0 || dup2(file, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    close(file);
    return false;
  }
  saved_ = saved;
  file_ = file;
  return true;
}

void StderrCapture::Replay() {
  if (file_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  char buf[4096];
  // Descriptor 2 shared this offset, which its writes left at their end.
  lseek(file_, 0, SEEK_SET);
  std::string kept;
  for (ssize_t n; (n = read(file_, buf, sizeof buf)) > 0;)
    kept.append(buf, static_cast<std::size_t>(n));
  SayWithinExitBound(STDERR_FILENO, kept);
  close(file_);
  saved_ = file_ = -1;
}

}  // namespace varlo
