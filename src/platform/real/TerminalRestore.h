// The way back to the terminal as it was found: made ready before curses
// changes anything, and given on every way out, a crash's and an ending
// signal's included (from their handlers, so what it does is
// async-signal-safe). An ending signal also lets go of a terminal that
// stopped reading: curses writes through a descriptor of its own, which the
// handler points at /dev/null.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace varlo {

inline constexpr char kPushTitle[] = "\x1b[22;0t";

// A capability's string of the terminal description, or null when it has
// none.
const char* Cap(const char* name);

// Keeps the shell's modes of the terminal; false when it has none.
bool KeepShellModes();
// Gives the shell's modes back, where they were kept.
void GiveShellModes();
// Makes the way back from the terminal description (curses' set-up) with
// `pasteOff`, and arms it.
void PrepareRestore(const std::string& pasteOff);
// Armed while the program has the terminal; a stop gives it to the shell.
void ArmRestore(bool armed);
// Async-signal-safe: gives the way back once, if armed.
void RestoreNow();

// curses' own descriptor on the terminal (a duplicate of stdout) as a stream,
// and the non-blocking one of the way back; null when it cannot be made,
// and curses then writes to stdout.
std::FILE* OpenTerminalDescriptors();
void CloseTerminalDescriptors(std::FILE* cursesOut);
int CursesFd();
int BoundedFd();
// An ending signal has let go of the terminal: curses writes nowhere.
bool LetGo();

// Straight to the terminal, after curses has sent its frame: controls that
// are not part of any screen curses knows.
void SendControl(std::string_view bytes);
// Async-signal-safe: the title from before Varlo's, said by a crash too.
void PopTitle();

}  // namespace varlo
