// Where the SDL2 output (on SDL's disk driver) places each tone change,
// against the clock time the change carries.
#pragma once

#include <string>

namespace varlo::bench {

struct PlacementFigures {
  int changes = 0;
  double maxErrorSamples = -1;       // the worst change, in samples at the output's rate
  double naiveMaxErrorSamples = -1;  // each change at the start of the next 512-frame buffer
  double worstResidual = 0;          // how far the output is from the synthesiser's own
  std::string error;
};

// Opens the program's SDL2 output with SDL_AUDIODRIVER=disk, switches tones
// on and off at chosen clock times (a few seconds in all) and reads the
// driver's file `rawPath` back.
PlacementFigures MeasureSdlPlacement(const std::string& rawPath);

}  // namespace varlo::bench
