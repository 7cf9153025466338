// --help and --version print and end; every other argument is ignored.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace varlo {
namespace {

struct Outcome {
  std::optional<int> status;
  std::string out;
};

Outcome RunWith(std::vector<const char*> args) {
  args.insert(args.begin(), "varlo");
  std::FILE* out = std::tmpfile();
  Outcome run{RunCommandLine(static_cast<int>(args.size()), args.data(), out), {}};
  std::rewind(out);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) run.out.append(buf, n);
  std::fclose(out);
  return run;
}

TEST(CommandLine, HelpFitsOneScreen) {
  Outcome run = RunWith({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: varlo [--help | --version]\n")) << run.out;
  for (const char* needed :
       {"tempo.cfg", "Oratel.vlo", "willcirc.vlo", "VARLO_AUDIO", "VARLO_WAIT_UNIT_US", "man varlo",
        "Every other argument is ignored"}) {
    EXPECT_NE(run.out.find(needed), std::string::npos) << needed;
  }
  std::istringstream lines(run.out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_LE(count, 23);  // with the shell's prompt after it, one 24-row screen
}

TEST(CommandLine, FirstOptionWinsOthersIgnored) {
  Outcome version = RunWith({"song.vlo", "--version", "--help"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "varlo " VARLO_TEST_VERSION "\n");
  EXPECT_TRUE(RunWith({"--help", "--version"}).out.starts_with("Usage:"));
  for (auto args : std::vector<std::vector<const char*>>{
           {}, {"song.vlo"}, {"-h"}, {"--HELP"}, {"--help=1"}, {"-"}, {""}}) {
    Outcome run = RunWith(args);
    EXPECT_FALSE(run.status.has_value()) << (args.empty() ? "no arguments" : args[0]);
    EXPECT_EQ(run.out, "");
  }
}

TEST(CommandLine, AnUnwritableOutputFails) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  const char* args[] = {"varlo", "--help"};
  EXPECT_EQ(RunCommandLine(2, args, full), 1);
  std::fclose(full);
}

}  // namespace
}  // namespace varlo
