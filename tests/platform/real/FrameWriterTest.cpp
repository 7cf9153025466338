#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/real/FrameWriter.h"

namespace varlo {
namespace {

constexpr std::size_t kKiB = 1024;
constexpr char kAfterDrop[] = "\x18\x1b[m";

// A terminal that reads nothing: a pipe full to the brim, written without
// blocking, with curses writing to a descriptor of its own on it.
class StuckTerminal {
 public:
  StuckTerminal() {
    EXPECT_EQ(pipe2(pipe_, O_CLOEXEC | O_NONBLOCK), 0);
    fcntl(pipe_[1], F_SETPIPE_SZ, 4096);
    const std::string fill(4096, 'f');
    while (write(pipe_[1], fill.data(), fill.size()) > 0) {
    }
    curses_ = dup(pipe_[1]);
  }
  ~StuckTerminal() {
    for (int fd : {pipe_[0], pipe_[1], curses_}) close(fd);
  }
  int curses() const { return curses_; }
  int terminal() const { return pipe_[1]; }
  // What the terminal shows from now on, the fill before it skipped.
  std::string ReadFrom(FrameWriter& writer) {
    std::string shown;
    char buf[65536];
    for (int round = 0; round < 1000; ++round) {
      ssize_t n;
      while ((n = read(pipe_[0], buf, sizeof buf)) > 0) shown.append(buf, static_cast<size_t>(n));
      if (!writer.Pending()) break;
      writer.Flush();
    }
    while (!shown.empty() && shown.front() == 'f') shown.erase(0, 1);
    return shown;
  }

 private:
  int pipe_[2] = {-1, -1};
  int curses_ = -1;
};

// Frames pile up while the terminal takes nothing; past 256 KiB kept they
// are dropped for a cancel, and the next frame must be whole. Below it every
// byte waits and reaches the terminal once it reads again.
TEST(FrameWriterTest, KeepsFramesForAStuckTerminalUpTo256KiB) {
  struct Case {
    std::vector<std::size_t> frames;
    bool dropped;
  } cases[] = {
      {{200 * kKiB}, false},
      {{255 * kKiB, kKiB}, false},
      {{300 * kKiB}, true},
      {{150 * kKiB, 150 * kKiB}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames.size() * 1000 + c.frames[0] / kKiB);
    StuckTerminal tty;
    FrameWriter writer;
    ASSERT_TRUE(writer.Start(tty.curses(), tty.terminal()));
    std::string sent;
    char letter = 'a';
    for (std::size_t bytes : c.frames) {
      const std::string frame(bytes, letter++);
      writer.Begin();
      ASSERT_EQ(write(tty.curses(), frame.data(), frame.size()), static_cast<ssize_t>(bytes));
      writer.End();
      sent += frame;
    }
    EXPECT_EQ(writer.TakeDropped(), c.dropped);
    const std::string shown = tty.ReadFrom(writer);
    if (c.dropped) {
      EXPECT_EQ(shown, kAfterDrop);
    } else {
      EXPECT_EQ(shown.size(), sent.size());
      EXPECT_TRUE(shown == sent);
    }
  }
}

// Controls of our own count against the same bound.
TEST(FrameWriterTest, AddedBytesPastTheBoundAreDropped) {
  StuckTerminal tty;
  FrameWriter writer;
  ASSERT_TRUE(writer.Start(tty.curses(), tty.terminal()));
  writer.Add(std::string(200 * kKiB, 'a'));
  EXPECT_FALSE(writer.TakeDropped());
  writer.Add(std::string(100 * kKiB, 'b'));
  EXPECT_TRUE(writer.TakeDropped());
  EXPECT_EQ(tty.ReadFrom(writer), kAfterDrop);
}

}  // namespace
}  // namespace varlo
