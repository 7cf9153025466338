// What must still happen when a fatal signal (a crash, an abort) ends the
// program: each part that leaves something behind outside the process (the
// terminal's modes, a sounding speaker) registers one async-signal-safe
// action, and the signal handler runs them all before the default action.
#pragma once

namespace varlo {

using LastWord = void (*)();

// Registers `word` (at most 8; not async-signal-safe). Registering the same
// one twice keeps one.
void AddLastWord(LastWord word);
void RemoveLastWord(LastWord word);
// Runs every registered action, latest first. Async-signal-safe.
void SayLastWords();

}  // namespace varlo
