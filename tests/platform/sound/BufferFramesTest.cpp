/*
 * Sets one environment variable to each table value and checks the frame count and the warning
 * together, since both follow its value at the time of the call. An unset or empty variable gives
 * 256 silently, while a rejected value gives 256 with a warning.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/sound/BufferFrames.h"

namespace varlo {
namespace {

// A value that is set but not a buffer size is said, and the default used.
TEST(BufferFrames, TakenFromTheEnvironmentOrSaid) {
  struct Case {
    const char* text;
    int frames;
    bool said;
  } cases[] = {
      {nullptr, 256, false}, {"", 256, false},   {"1024", 1024, false}, {"32", 32, false},
      {"8192", 8192, false}, {"5", 256, true},   {"8193", 256, true},   {"abc", 256, true},
      {"512x", 256, true},   {"-64", 256, true}, {" ", 256, true},
  };
  for (const Case& c : cases) {
    if (c.text) {
      // The 1 replaces the value left by the case before.
      setenv("VARLO_AUDIO_FRAMES", c.text, 1);
    } else {
      unsetenv("VARLO_AUDIO_FRAMES");
    }
    const std::string what = c.text ? c.text : "(unset)";
    EXPECT_EQ(BufferFrames(), c.frames) << what;
    EXPECT_EQ(!BufferFramesWarning().empty(), c.said) << what;
  }
  setenv("VARLO_AUDIO_FRAMES", "5", 1);
  EXPECT_EQ(BufferFramesWarning(),
            "VARLO_AUDIO_FRAMES \"5\" is not a whole number from 32 to 8192; 256 is used");
  unsetenv("VARLO_AUDIO_FRAMES");
}

}  // namespace
}  // namespace varlo
