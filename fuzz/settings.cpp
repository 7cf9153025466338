// Arbitrary bytes as "tempo.cfg": read, and when they read, written back and
// read again to the same three values.
#include "store/Settings.h"

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/Init.h"

namespace varlo::fuzz {
namespace {

// One program instance over the shared scratch folder. Two of these alive at once see the same
// files, while each keeps its own platform and Varlo state.
struct Run {
  Run() {
    p.files.SetFolder(Scratch::Get().path());
    LimitWork(p, 10'000, 1'000'000);
    init(v);
  }
  // Declared before v, which is built from it: members are initialised in this order and destroyed
  // in reverse.
  FakePlatform p;
  Varlo v{p};
};

// The whole text expected from PutConfig, built here from the three values alone, line ends
// included, so a changed label fails as well as a changed number.
std::string Lines(const Varlo& v) {
  return std::to_string(v.Tempo) + " (tempo adjustment - 300 for 2 Ghz)\r\n" +
         std::to_string(v.InterNote) + " (microscopic internote timing)\r\n" +
         std::to_string(v.QuarterNote) + " (400 is standard duration of a quarter note)\r\n" +
         "Note: Adjust tempo and internote timing to suit your system!\r\n" +
         "Encode Flats as the Sharp of the next lower note.\r\n";
}

}  // namespace
}  // namespace varlo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varlo;
  using namespace varlo::fuzz;
  Scratch& folder = Scratch::Get();
  folder.Empty();
  folder.Put("tempo.cfg", std::string_view(reinterpret_cast<const char*>(data), size));
  Run r;
  auto exit = RunToEnd([&] { GetConfig(r.v); });
  RequireInvalidNumber(exit);
  // A file that opens is read, never replaced by the defaults and the demos.
  Require(folder.Get("tempo.cfg") == std::string_view(reinterpret_cast<const char*>(data), size),
          "reading the settings changed the file");
  // Input that ended the read left no settings to compare, so the round trip is skipped.
  if (exit) return 0;
  Require(r.v.Pitch == 42, "reading the settings moved Pitch");

  // A second instance, so that the comparison below cannot pass on values still held in r.
  Run back;
  auto failed = RunToEnd([&] {
    PutConfig(r.v);
    Require(folder.Get("tempo.cfg") == Lines(r.v), "the settings were written in another form");
    GetConfig(back.v);
  });
  Require(!failed, "written settings do not read back");
  Require(back.v.Tempo == r.v.Tempo && back.v.InterNote == r.v.InterNote &&
              back.v.QuarterNote == r.v.QuarterNote,
          "written settings read back to other values");
  Require(!folder.HasStrayTemporary(), "writing the settings left its temporary file");
  return 0;
}
