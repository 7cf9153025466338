// What kind of terminal Varlo runs on, from its terminal description:
// whether the screen can be drawn at all.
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

}  // namespace varlo
