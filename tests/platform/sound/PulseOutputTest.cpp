#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Monotonic.h"
#include "platform/sound/outputs/SoundOutput.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

constexpr int64_t kMs = 1'000'000;

// A server's socket that takes the connection and never says a word, as a
// hung server does.
class MuteServer {
 public:
  explicit MuteServer(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             listen(fd_, 4) == 0;
  }
  ~MuteServer() { close(fd_); }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

class PulseOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PULSE_SERVER", ("unix:" + (dir / "native").string()).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PULSE_SERVER");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
  }
  test::TempFolder dir;
};

// Where no server answers, the output says why in one line and the default
// goes on to SDL without waiting: what SDL's disk device wrote shows that the
// tone went there.
TEST_F(PulseOutputTest, WithoutAServerTheDefaultIsSdl) {
  std::string warning;
  auto pulse = OpenSoundOutput("pulse", MonotonicNowNs(), warning);
  EXPECT_TRUE(warning.starts_with("varlo: no sound: pulse: no PulseAudio server (")) << warning;
  pulse->Close(MonotonicNowNs());

  warning.clear();
  const int64_t start = MonotonicNowNs();
  auto out = OpenSoundOutput("", start, warning);
  // A refused connection is taken at once, not waited out.
  EXPECT_LT(MonotonicNowNs() - start, 400 * kMs);
  if (!warning.empty()) GTEST_SKIP() << warning;
  out->SetLiveTone(440, MonotonicNowNs());
  out->SetTone(0, MonotonicNowNs() + 20 * kMs);
  out->Close(MonotonicNowNs() + 30 * kMs);
  const std::string raw = dir.Get("out.raw");
  EXPECT_GT(raw.size(), 0u) << "SDL's disk device was not written";
}

// A server that takes the connection and never answers is given up on, and
// the next output in the list opens.
TEST_F(PulseOutputTest, AServerThatNeverAnswersIsGivenUp) {
  MuteServer mute((dir / "native").string());
  ASSERT_TRUE(mute.bound());
  std::string warning;
  auto out = OpenSoundOutput("pulse,none", MonotonicNowNs(), warning);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(warning, "");
  warning.clear();
  out = OpenSoundOutput("pulse", MonotonicNowNs(), warning);
  EXPECT_TRUE(warning.starts_with("varlo: no sound: pulse: the PulseAudio server did not answer\n"))
      << warning;
}

}  // namespace
}  // namespace varlo
