// Shared by the fuzz targets: a private folder for the files a run reads and
// writes, a bound on the work of one input, the ways a run may end, and the
// invariants every run must keep.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "core/Varlo.h"
#include "platform/Files.h"
#include "platform/ProgramExit.h"
#include "platform/fake/FakePlatform.h"
#include "support/TempFolder.h"

namespace varlo::fuzz {

// A finding: says what broke and aborts, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "\nvarlo fuzz finding: %s\n", what);
  std::abort();
}
inline void Require(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// One folder per process, emptied before each input and removed at exit.
class Scratch : public test::TempFolder {
 public:
  using TempFolder::Get;  // a file's bytes, beside the process's one folder
  static Scratch& Get() {
    static Scratch s;
    return s;
  }
  void Empty() const {
    for (const auto& e : std::filesystem::directory_iterator(path()))
      std::filesystem::remove_all(e.path());
  }
  // A temporary file of an unfinished write left behind: ".varlo-" and six
  // letters or digits. A typed song name never gives one, since it ends in
  // ".vlo" or has 20 characters.
  bool HasStrayTemporary() const {
    for (const auto& e : std::filesystem::directory_iterator(path())) {
      std::string name = e.path().filename().string();
      if (name.size() == 13 && name.starts_with(".varlo-") &&
          name.find('.', 1) == std::string::npos)
        return true;
    }
    return false;
  }

 private:
  Scratch() {
    if (path().empty()) Fail("cannot make the scratch folder");
  }
};

// Thrown from the fake platform once an input has used up its work: a song
// with a restart marker plays until a key comes, and the fake clock costs
// nothing, so the bound is on waits, polls and drawing instead.
struct BudgetSpent {};

inline void LimitWork(FakePlatform& p, uint64_t presents, uint64_t cellWrites) {
  p.onPresent = [presents, cellWrites](FakePlatform& f) {
    if (f.presents > presents || f.console.Version() > cellWrites) throw BudgetSpent{};
  };
}

// The state every command leaves within its limits.
inline void CheckState(const Varlo& v) {
  Require(v.NotePos >= 0 && v.NotePos <= kSlots, "NotePos outside 0..500");
  Require(v.SongLength >= -1 && v.SongLength <= kSlots, "SongLength outside -1..500");
  const SongSlot& none = v.Song[0];
  Require(none.Note == 0 && none.Duration == 100 && none.Syllable.empty(), "slot 0 was written");
  const Console& c = v.platform.console;
  Require(c.CursorCol() >= 1 && c.CursorCol() <= Console::kCols && c.CursorRow() >= 1 &&
              c.CursorRow() <= Console::kRows,
          "console cursor off the screen");
}

// Runs `body`; a run-time error, the end of the scripted keys and the spent
// budget are normal ends. Gives the program's exit, if it ended that way.
template <typename Body>
std::optional<ProgramExit> RunToEnd(Body&& body) {
  try {
    body();
  } catch (const ProgramExit& e) {
    return e;
  } catch (const ScriptEnded&) {
  } catch (const BudgetSpent&) {
  }
  return std::nullopt;
}

// The only run-time error outside input can cause when no file operation
// fails: an invalid number, reported as the program writes it.
inline void RequireInvalidNumber(const std::optional<ProgramExit>& e) {
  if (!e) return;
  Require(e->status == kInvalidNumber, "exit status other than 106");
  Require(e->report.starts_with("Runtime error 106 at ") && e->report.ends_with("."),
          "malformed run-time error report");
}

}  // namespace varlo::fuzz
