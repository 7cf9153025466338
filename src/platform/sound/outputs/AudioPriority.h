// The audio thread asks to run before the machine's ordinary work, as sound
// servers' own clients do, so that a busy machine (a build, a video beside)
// does not leave holes inside a note.
#pragma once

namespace varlo {

// Calling thread, once: a real-time round-robin slot of low priority where
// the system grants one (RLIMIT_RTPRIO, or the right to set it), else a
// better nice level where allowed, else nothing. Never inherited by a fork.
// Says what was granted, for the trace: "realtime", "nice" or "none".
const char* RaiseAudioThreadPriority();

}  // namespace varlo
