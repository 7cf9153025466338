// The exit a call of the program ends with, for tests of its errors.
#pragma once

#include <gtest/gtest.h>

#include "platform/ProgramExit.h"

namespace varlo::test {

template <typename F>
ProgramExit ExitOf(F f) {
  try {
    f();
  } catch (ProgramExit& e) {
    return e;
  }
  ADD_FAILURE() << "the call ended without an exit";
  return {};
}

}  // namespace varlo::test
