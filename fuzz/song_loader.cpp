// Arbitrary bytes as a song file: loaded, played, put through every
// transformation and saved in the three orders, each save loaded back and
// compared with the song that was saved.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "compose/Compose.h"
#include "core/Init.h"
#include "store/SongFile.h"

namespace varlo::fuzz {
namespace {

constexpr int16_t kTransformations[] = {8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25};

struct Run {
  Run() {
    p.files.SetFolder(Scratch::Get().path());
    LimitWork(p, 200'000, 4'000'000);
    init(v);
  }
  FakePlatform p;
  Varlo v{p};
};

void Load(Varlo& v, std::string_view name) {
  TextIn in(v.files());
  in.Open(name);
  v.files().Check("the fuzz target");
  LoadSlots(v, in);
}

// Saves with command `code` under `name` (the prompt's answer).
void Save(Run& r, int16_t code, std::string_view name) {
  r.p.Type(std::string(name) + "\r");
  Compose(r.v, code);
  Require(r.p.files.Pending() == 0, "a save left an error pending");
  Require(Scratch::Get().Has(std::string(name) + ".vlo"), "a save wrote no file");
  Require(r.v.Pitch == 1, "a save left Pitch other than 1");
  CheckState(r.v);
}

// Loads `name` and checks that it holds the slots of `song` in `order`.
void RequireSaved(const Varlo& song, std::string_view name, const std::vector<int>& order) {
  Run back;
  try {
    Load(back.v, name);
  } catch (const ProgramExit&) {
    Fail("a saved song does not load back");
  }
  const int n = static_cast<int>(order.size());
  Require(back.v.SongLength == n + 1, "a saved song loads back with another length");
  for (int i = 1; i <= n; ++i) {
    const SongSlot& saved = song.Song[order[i - 1]];
    const SongSlot& loaded = back.v.Song[i];
    Require(loaded.Note == saved.Note, "a saved note loads back changed");
    Require(loaded.Duration == saved.Duration, "a saved duration loads back changed");
    std::string syllable = (" " + saved.Syllable.str()).substr(0, SyllableText::kMax);
    Require(loaded.Syllable == syllable, "a saved syllable loads back changed");
  }
}

}  // namespace
}  // namespace varlo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varlo;
  using namespace varlo::fuzz;
  Scratch::Get().Empty();
  Scratch::Get().Put("song.vlo", std::string_view(reinterpret_cast<const char*>(data), size));
  Run r;
  auto exit = RunToEnd([&] {
    Load(r.v, "song.vlo");
    Require(r.v.SongLength >= 2 && r.v.SongLength <= kSlots, "a load gave a length outside 2..500");
    Require(r.v.NotePos == r.v.SongLength && r.v.Pitch == r.v.SongLength,
            "a load left NotePos or Pitch off the length");
    CheckState(r.v);

    // No hold and a gap of one unit: slot k ends at time k, so the backquote
    // at 501 lets every slot of the longest song play once, and ends a song
    // that restarts.
    r.v.Tempo = 0;
    r.v.InterNote = 1;
    r.p.TypeAt(r.p.now + kSlots + 1, "`x");
    Compose(r.v, 4);
    while (r.p.KeysLeft() > 0) r.p.ReadKeyChar();  // the key the instructions left
    CheckState(r.v);
    for (const FakePlatform::Tone& t : r.p.tones) Require(t.hz > 0, "a tone of 0 Hz or less");

    const int16_t length = r.v.SongLength;
    for (int16_t code : kTransformations) {
      Compose(r.v, code);
      Require(r.v.SongLength == length, "a transformation changed the length");
      CheckState(r.v);
    }

    Save(r, 5, "forward");
    Save(r, 22, "reversed");
    Save(r, 23, "evenodd");
    Require(!Scratch::Get().HasStrayTemporary(), "a save left its temporary file");
    if (length > kSlots - 1) return;  // the load cap: slot 500 would not come back
    std::vector<int> forward, reversed, evenOdd;
    for (int i = 1; i <= length; ++i) forward.push_back(i);
    for (int i = length; i >= 1; --i) reversed.push_back(i);
    for (int i = 2; i <= length; i += 2) evenOdd.push_back(i);
    for (int i = 1; i <= length; i += 2) evenOdd.push_back(i);
    RequireSaved(r.v, "forward.vlo", forward);
    RequireSaved(r.v, "reversed.vlo", reversed);
    RequireSaved(r.v, "evenodd.vlo", evenOdd);
  });
  RequireInvalidNumber(exit);
  return 0;
}
