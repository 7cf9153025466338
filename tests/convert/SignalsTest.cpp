// The built program ended by a signal in the middle of a long write: every
// signal it can catch leaves the folder as it was, the old output whole and
// no temporary file; SIGKILL, which it cannot, leaves one temporary file
// named as the manual says.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "convert/ConvertFixture.h"

extern char** environ;

namespace varlo::test {
namespace {

bool IsConvertTemporary(const std::string& name) {
  const std::string prefix = ".varlo-convert-";
  return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
         name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                prefix.size()) == std::string::npos;
}

TEST_F(ConvertTest, ASignalDuringAWriteLeavesTheFolderAsItWas) {
  // About 16 minutes of audio: seconds of Ogg encoding.
  std::string song;
  for (int i = 0; i < 30; ++i) song += std::to_string(20 + i) + " 32767 la\r\n";
  dir.Put("long.vlo", song);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    dir.Put("out.ogg", "the old file");
    const std::vector<std::string> before = dir.Names();

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    const std::string in = dir.path() + "/long.vlo", out = dir.path() + "/out.ogg";
    const char* argv[] = {VARLO_CONVERT, in.c_str(), out.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VARLO_CONVERT, nullptr, &attr, const_cast<char**>(argv), environ),
              0);
    posix_spawnattr_destroy(&attr);

    // The signal once the temporary file is there and growing.
    std::string temporary;
    for (int i = 0; i < 500 && temporary.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      for (const std::string& name : dir.Names())
        if (IsConvertTemporary(name) && std::filesystem::file_size(dir / name) > 0)
          temporary = name;
    }
    EXPECT_FALSE(temporary.empty()) << "no temporary file seen";
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;

    std::vector<std::string> after = dir.Names();
    if (sig == SIGKILL) {
      EXPECT_EQ(std::erase(after, temporary), 1u) << "the killed write's file, " << temporary;
      std::filesystem::remove(dir / temporary);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(Read("out.ogg"), "the old file");
  }
}

}  // namespace
}  // namespace varlo::test
