#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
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

// A server that goes away is not waited on: the program's clock times the
// waits, and tones tried against a server that never answers in its place
// do not hold the program's thread. A server started again is come back to
// at a tone, and the line after the run says both.
TEST_F(PulseOutputTest, AServerThatGoesAwayIsComeBackTo) {
  std::optional<test::PulseServer> server(std::in_place);
  std::string why;
  if (!server->Start(dir.path(), why)) GTEST_SKIP() << why;
  setenv("PULSE_SERVER", server->address().c_str(), 1);
  std::string warning;
  auto out = OpenSoundOutput("pulse", MonotonicNowNs(), warning);
  ASSERT_EQ(warning, "");
  out->SetLiveTone(440, MonotonicNowNs());
  usleep(200'000);
  server.reset();
  usleep(200'000);
  int64_t now = MonotonicNowNs();
  EXPECT_EQ(out->UntilPlayedNs(now + 100 * kMs, now), 100 * kMs);
  EXPECT_FALSE(out->Running(now));

  {
    MuteServer mute((dir / "run" / "native").string());
    ASSERT_TRUE(mute.bound());
    int64_t slowest = 0;
    for (int i = 0; i < 75; ++i) {  // 1.5 s: two tries, each given up after 0.5 s
      const int64_t before = MonotonicNowNs();
      out->SetLiveTone(i % 2 == 0 ? 440 : 0, before);
      slowest = std::max(slowest, MonotonicNowNs() - before);
      usleep(20'000);
    }
    EXPECT_LT(slowest, 5 * kMs);
  }
  unlink((dir / "run" / "native").c_str());

  server.emplace();
  ASSERT_TRUE(server->Start(dir.path(), why)) << why;
  const int64_t deadline = MonotonicNowNs() + 3'000 * kMs;
  do {
    out->SetLiveTone(440, MonotonicNowNs());
    usleep(100'000);
    now = MonotonicNowNs();
  } while (!out->Running(now) && now < deadline);
  EXPECT_TRUE(out->Running(now));
  out->SetTone(0, MonotonicNowNs());
  out->Close(MonotonicNowNs());
  const std::string report = out->Report();
  EXPECT_NE(report.find("varlo: the sound server went away at 0."), std::string::npos) << report;
  EXPECT_NE(report.find(" s and came back at "), std::string::npos) << report;
}

}  // namespace
}  // namespace varlo
