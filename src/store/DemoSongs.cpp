#include "store/DemoSongs.h"

namespace varlo {

// Placeholders until the demo songs are written.
const std::vector<DemoSong>& DemoSongs() {
  static const std::vector<DemoSong> songs;
  return songs;
}
void MakeDummy(Varlo&) {}

}  // namespace varlo
