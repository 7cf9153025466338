/*
 * Redirects the process's stderr descriptor itself, then restores it from a duplicate.
 */
#include "platform/sound/QuietStderr.h"

#include <fcntl.h>
#include <unistd.h>

namespace varlo {

QuietStderr::QuietStderr() : saved_(dup(STDERR_FILENO)) {
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Without a saved copy to restore, stderr stays untouched.
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

QuietStderr::~QuietStderr() {
  // When dup failed, nothing was redirected.
  if (saved_ < 0) return;
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace varlo
