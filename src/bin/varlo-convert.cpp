// varlo-convert: songs to audio and MIDI files, and MIDI melodies to songs.
#include <iostream>
#include <string>
#include <vector>

#include "convert/Cli.h"
#include "convert/EndingSignals.h"

int main(int argc, char** argv) {
  varlo::convert::RemoveTemporariesOnEndingSignals();
  std::vector<std::string> args(argv + 1, argv + argc);
  return varlo::convert::Run(args, std::cout, std::cerr);
}
