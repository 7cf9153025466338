// The temporary files of this process's writes: their names, and the ones
// open now, so that a handler of an ending signal can remove them. Each is
// a hidden file beside the file it will replace, the prefix and six letters
// or digits; the prefix says which program made it.
#pragma once

#include <sys/types.h>

#include <string>

namespace varlo {

// The prefix of every temporary file made from now on (at most 32 bytes);
// Varlo's ".varlo-" until a program sets its own.
void SetTemporaryPrefix(const char* prefix);
// A new temporary file in `folder`, created exclusively with `mode` (the
// kernel takes the umask off) and remembered until ForgetTemporary; -1 with
// errno on failure. `path` is its path.
int OpenTemporary(const std::string& folder, mode_t mode, std::string& path);
// After the file is renamed into place or removed.
void ForgetTemporary(const std::string& path);
// Removes every temporary file remembered: async-signal-safe, for a signal
// handler.
void RemoveTemporaries();

}  // namespace varlo
