// What kind of terminal Varlo runs on, from its terminal description and its
// name: whether the screen can be drawn at all, and whether xterm's own
// controls (the window title) may be sent.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace varlo {

// True when the terminal named by TERM can place the cursor, so that the
// screen can be drawn. Otherwise `error` holds the one line to print. Reads
// the terminal description without writing to the terminal; call it before
// curses starts.
bool CanPlaceCursor(std::string& error);

// Runs `use` with the terminal description of TERM loaded (tigetstr works),
// without touching the terminal; not at all when there is none.
void WithTerminalDescription(const std::function<void()>& use);

// True when xterm's controls may be sent: the running terminal description
// says so (the XT flag or a bracketed-paste capability), or TERM names a
// terminal family that understands them. Call it once curses has started.
bool XtermCompatible();

// The name test alone: "xterm-256color", "tmux", "screen.xterm", ... .
bool NamesXtermCompatible(std::string_view term);

}  // namespace varlo
