// wavcheck: the tones in a recording of Varlo's speaker, checked against the
// tones a song should make.
#include <iostream>

#include "Cli.h"

int main(int argc, char** argv) {
  return wavcheck::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
