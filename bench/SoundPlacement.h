// Where the SDL2 output (on SDL's disk driver, or through PulseAudio) places each tone change,
// against the clock time the change carries.
#pragma once

#include <string>

namespace varlo::bench {

struct PlacementFigures {
  int changes = 0;
  double maxErrorSamples = -1;  // the worst change, in samples at the output's rate
  double worstResidual = 0;     // how far the output is from the synthesiser's own
  // Subtracted before comparing: where the first change landed in the
  // recording against its clock time (the file's or recording's own start).
  double constantSamples = 0;
  int dropouts = 0;  // gaps the device (the sound server) made inside a tone
  int moved = 0;     // changes more than a sample off their distance to the one before
  std::string error;
};

// Opens the program's SDL2 output with SDL_AUDIODRIVER=disk, switches tones
// on and off at chosen clock times (a few seconds in all) and reads the
// driver's file `rawPath` back.
// With `pulseServer`, through SDL's pulseaudio driver instead, parec
// recording the null sink's monitor into `rawPath`.
PlacementFigures MeasureSdlPlacement(const std::string& rawPath, const std::string& pulseServer);

}  // namespace varlo::bench
