#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Monotonic.h"
#include "platform/sound/outputs/Outputs.h"
#include "support/PulseServer.h"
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

// A tone change never waits for the sound server: the program, woken 30 ms
// late on every fifth note (a busy machine), makes each change while the
// server's thread may be holding a buffer for it.
TEST_F(PulseOutputTest, AToneChangeNeverWaitsForTheServer) {
  test::PulseServer server;
  std::string why;
  if (!server.Start(dir.path(), why)) GTEST_SKIP() << why;
  setenv("PULSE_SERVER", server.address().c_str(), 1);
  std::string warning;
  auto out = OpenSoundOutput("pulse", MonotonicNowNs(), warning);
  ASSERT_EQ(warning, "");
  const int64_t lead = out->LeadNs();
  int64_t t = MonotonicNowNs();
  out->SetLiveTone(440, t);
  std::vector<int64_t> slow;
  for (int i = 1; i <= 300; ++i) {
    t += 20 * kMs;
    out->MadeUntil(t);
    int64_t left;
    while ((left = out->UntilPlayedNs(t - lead, MonotonicNowNs())) > 0) {
      pollfd wake{out->WakeFd(), POLLIN, 0};
      poll(&wake, 1, static_cast<int>(left / kMs) + 1);
      out->DrainWake();
    }
    if (i % 5 == 0) usleep(30'000);
    const int64_t before = MonotonicNowNs();
    out->SetTone(i % 2 == 0 ? 440 : 0, t);
    if (const int64_t took = MonotonicNowNs() - before; took > 1 * kMs) slow.push_back(took);
  }
  out->MadeUntil(SoundOutput::kAllMade);
  out->Close(t + 20 * kMs);
  std::string list;
  for (int64_t ns : slow) list += std::to_string(ns / 1000) + " us ";
  // A machine busy beside the test may take the thread away now and then;
  // a change held by the server's lock waits its 20 ms bound.
  EXPECT_LE(slow.size(), 3u) << list;
  for (int64_t ns : slow) EXPECT_LT(ns, 5 * kMs) << list;
}

}  // namespace
}  // namespace varlo
