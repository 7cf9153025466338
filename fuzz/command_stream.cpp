// Arbitrary keys into the keyboard loop, the answers to its prompts coming
// from the same keys, in a folder with the settings and two songs to load.
// The state is checked at every wait, poll and key read.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "app/Startup.h"
#include "app/Step.h"
#include "core/Init.h"
#include "display/Stave.h"
#include "store/Settings.h"

namespace varlo::fuzz {
namespace {

constexpr std::string_view kSettings =
    "30 (tempo adjustment - 300 for 2 Ghz)\r\n"
    "100 (microscopic internote timing)\r\n"
    "400 (400 is standard duration of a quarter note)\r\n";
// A short song with syllables, and one that restarts until the backquote.
constexpr std::string_view kSong =
    "27 400 Twin\r\n34 400 kle\r\n0 200\r\n36 800  star\r\n0 100\r\n";
constexpr std::string_view kLoop = "30 100 la\r\n32 100 li\r\n0 100\r\n-1 100\r\n";

// Enough for a few hundred keys and a few played songs (a song of 500
// slots draws about 750 000 cells).
constexpr uint64_t kPresents = 100'000;
constexpr uint64_t kCellWrites = 3'000'000;
// Once the keys are used up only a song that restarts can go on (until a
// backquote that never comes), so little more is allowed.
constexpr uint64_t kCellWritesAfterTheKeys = 200'000;

}  // namespace
}  // namespace varlo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varlo;
  using namespace varlo::fuzz;
  Scratch& folder = Scratch::Get();
  folder.Empty();
  folder.Put("tempo.cfg", kSettings);
  folder.Put("song.vlo", kSong);
  folder.Put("Loop.vlo", kLoop);

  FakePlatform p;
  p.files.SetFolder(folder.path());
  Varlo v{p};
  uint64_t cellLimit = kCellWrites;
  p.onPresent = [&v, &cellLimit](FakePlatform& f) {
    if (f.KeysLeft() == 0)
      cellLimit = std::min(cellLimit, f.console.Version() + kCellWritesAfterTheKeys);
    if (f.presents > kPresents || f.console.Version() > cellLimit) throw BudgetSpent{};
    CheckState(v);
  };
  p.Type(std::string_view(reinterpret_cast<const char*>(data), size));
  bool quit = false;
  auto exit = RunToEnd([&] {
    init(v);
    GetConfig(v);
    DrawStave(v);
    Step(v);
    quit = true;
    CheckState(v);
    Callexit(v);
  });
  if (quit) {
    // The exit scroll may use up the budget; otherwise it ends with status 0.
    Require(!exit || exit->status == 0, "the quit did not end with status 0");
  } else {
    // A typo at a prompt or a song file that does not read is said, and
    // the session goes on: no key ends the program but Q.
    Require(!exit, "the keys ended the program otherwise than by Q");
  }
  Require(!folder.HasStrayTemporary(), "a write left its temporary file");
  return 0;
}
