// The signals of a crash or an abort (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT): the last words are said (the speaker silenced, ...), then the
// signal takes its default action, a core dump included, as if uncaught.
#pragma once

namespace varlo {

// Installs the handlers, on a stack of their own so that a stack overflow
// still gets its last words. Safe to call twice.
void InstallFatalSignals();

}  // namespace varlo
