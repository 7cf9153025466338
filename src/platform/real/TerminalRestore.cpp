/*
 * Keeps in file-level state what a signal handler needs to give the terminal back: the shell's
 * modes, a ready-made reset string and the descriptors. PrepareRestore looks up capabilities, so
 * it needs a loaded terminal description; RestoreNow then only writes stored bytes and sets stored
 * modes. OpenTerminalDescriptors registers LetGoNow for the first ending signal, and
 * CloseTerminalDescriptors withdraws it before closing the descriptors it uses.
 */
#include "platform/real/TerminalRestore.h"

#include <curses.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/ExitDeadline.h"
#include "platform/real/BoundedWrite.h"
#include "platform/real/Signals.h"

namespace varlo {

namespace {

constexpr char kPopTitle[] = "\x1b[23;0t";

int gCursesFd = -1;
int gNullFd = -1;
int gBoundedFd = -1;
volatile sig_atomic_t gLetGo = 0;

// What a fatal signal leaves the terminal as: the shell's modes and a reset
// string made while curses ran, written with plain write(2) from the handler.
termios gShellModes{};
bool gHaveShellModes = false;
char gReset[256];
std::size_t gResetLen = 0;
volatile sig_atomic_t gRestoreArmed = 0;

// Async-signal-safe: the first ending signal's action.
void LetGoNow() {
  // dup2 changes what the number refers to, not the number, so curses' stream stays valid and its
  // later writes go to /dev/null.
  if (gCursesFd >= 0 && gNullFd >= 0) dup2(gNullFd, gCursesFd);
  gLetGo = 1;
}

// Async-signal-safe. Waits for room no longer than the way out may take.
void WriteBounded(const char* bytes, std::size_t n) {
  if (gBoundedFd >= 0) {
    WriteWithin(gBoundedFd, bytes, n, WaitDeadlineNs());
    return;
  }
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, bytes, n);
    if (w <= 0) return;
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
}

void AppendReset(const char* s) {
  if (s == nullptr) return;
  std::size_t n = std::strlen(s);
  // A string that does not fit whole is left out, so no sequence is cut in half: with 250 bytes
  // held, 6 more fit and 7 are skipped.
  if (gResetLen + n > sizeof gReset) return;
  std::memcpy(gReset + gResetLen, s, n);
  gResetLen += n;
}

}  // namespace

const char* Cap(const char* name) {
  char* s = tigetstr(name);
  return s == nullptr || s == reinterpret_cast<char*>(-1) || *s == '\0' ? nullptr : s;
}

bool KeepShellModes() {
  gHaveShellModes = tcgetattr(STDIN_FILENO, &gShellModes) == 0;
  return gHaveShellModes;
}

void GiveShellModes() {
  if (gHaveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &gShellModes);
}

void PrepareRestore(const std::string& pasteOff) {
  gResetLen = 0;
  AppendReset(Cap("sgr0"));
  AppendReset(Cap("cnorm"));
  AppendReset(pasteOff.c_str());
  AppendReset(Cap("rmcup"));
  gRestoreArmed = 1;
}

void ArmRestore(bool armed) {
  gRestoreArmed = armed ? 1 : 0;
}

void RestoreNow() {
  if (gRestoreArmed == 0) return;
  // Disarmed before the write, so a call that interrupts this one returns at once.
  gRestoreArmed = 0;
  WriteBounded(gReset, gResetLen);
  if (gHaveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &gShellModes);
}

std::FILE* OpenTerminalDescriptors() {
  gLetGo = 0;
  gBoundedFd = OpenOwnTerminalDescriptor(STDOUT_FILENO);
  gNullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // The 3 keeps the duplicate off descriptors 0 to 2, even if one of them is closed.
  gCursesFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  std::FILE* cursesOut = gCursesFd >= 0 ? fdopen(gCursesFd, "w") : nullptr;
  if (cursesOut == nullptr) {
    // A failed fdopen leaves the descriptor open; after a successful one, fclose on the stream
    // closes it.
    if (gCursesFd >= 0) close(gCursesFd);
    gCursesFd = -1;
  } else {
    signals::OnEnding(LetGoNow);
  }
  return cursesOut;
}

void CloseTerminalDescriptors(std::FILE* cursesOut) {
  signals::OnEnding(nullptr);
  gCursesFd = -1;
  if (cursesOut != nullptr) std::fclose(cursesOut);
  for (int* fd : {&gNullFd, &gBoundedFd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

int CursesFd() {
  return gCursesFd;
}

int BoundedFd() {
  return gBoundedFd;
}

bool LetGo() {
  return gLetGo != 0;
}

void SendControl(std::string_view bytes) {
  const int fd = gCursesFd >= 0 ? gCursesFd : STDOUT_FILENO;
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PopTitle() {
  WriteBounded(kPopTitle, sizeof kPopTitle - 1);
}

}  // namespace varlo
