#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/real/FatalSignals.h"
#include "platform/sound/outputs/Outputs.h"
#include "platform/sound/outputs/PcspkrOutput.h"
#include "support/TempFolder.h"

namespace varlo {
namespace {

// The read end of a FIFO standing in for the speaker's input device: what
// arrives is decoded as the kernel's input_event records, and only the tones
// (EV_SND, SND_TONE) are kept.
class SpeakerFifo {
 public:
  SpeakerFifo() : path_((dir_ / "speaker").string()) {
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << std::strerror(errno);
    fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0) << std::strerror(errno);
  }
  ~SpeakerFifo() { close(fd_); }

  const std::string& path() const { return path_; }
  std::string spec() const { return "pcspkr:" + path_; }

  // The tones that have arrived since the last call; other records skipped.
  std::vector<int> Tones() {
    char buf[4096];
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) bytes_.append(buf, n);
    std::vector<int> tones;
    std::size_t at = 0;
    for (; at + sizeof(input_event) <= bytes_.size(); at += sizeof(input_event)) {
      input_event e;
      std::memcpy(&e, bytes_.data() + at, sizeof e);
      if (e.type == EV_SND && e.code == SND_TONE) tones.push_back(e.value);
    }
    bytes_.erase(0, at);
    return tones;
  }
  // Bytes left that make no whole record.
  std::size_t Partial() const { return bytes_.size(); }

 private:
  test::TempFolder dir_;
  std::string path_;
  int fd_ = -1;
  std::string bytes_;
};

using Tones = std::vector<int>;

TEST(PcspkrOutputTest, EachChangeGoesOutAtOnceAndOnlyOnce) {
  SpeakerFifo fifo;
  std::string warning;
  auto out = OpenSoundOutput(fifo.spec(), 0, warning);
  EXPECT_EQ(warning, "");
  // A killed run may have left the speaker sounding.
  EXPECT_EQ(fifo.Tones(), Tones{0}) << "no silence at the start";
  struct Step {
    int hz;
    Tones arrives;
  };
  const Step steps[] = {
      {440, {440}}, {440, {}}, {262, {262}}, {0, {0}},       {0, {}},
      {58, {58}},   {-5, {0}}, {-5, {}},     {1760, {1760}},
  };
  int64_t t = 1'000'000;
  for (const Step& s : steps) {
    out->SetTone(s.hz, t += 1'000'000);
    // Read right after the call: nothing is held back for later.
    EXPECT_EQ(fifo.Tones(), s.arrives) << "after SetTone(" << s.hz << ")";
  }
  out->Close(t);
  EXPECT_EQ(fifo.Tones(), Tones{0}) << "a close while sounding silences";
  out->Close(t);
  out->SetTone(440, t);
  EXPECT_EQ(fifo.Tones(), Tones{}) << "nothing after the close";
  EXPECT_EQ(fifo.Partial(), 0u);
}

// A device whose reader stalls until it is full (a FIFO of 64 KiB) misses
// the changes made meanwhile, never holds the program for them, and never
// misses the last state: the closing silence goes out as soon as there is
// room, within the bound of the way out, or the shell is told.
TEST(PcspkrOutputTest, AFullDeviceMissesChangesButNeverTheSilence) {
  for (bool drained : {true, false}) {
    SCOPED_TRACE(drained ? "the reader drains at last" : "the reader never drains");
    SpeakerFifo fifo;
    std::string warning;
    auto out = OpenSoundOutput(fifo.spec(), 0, warning);
    ASSERT_EQ(warning, "");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4000; ++i) out->SetTone(i % 2 == 0 ? 440 : 262, i);
    out->SetTone(523, 4000);  // the FIFO is full: this change waits
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
        << "a full device held the program";
    Tones heard;
    std::thread reader([&] {
      if (!drained) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      for (int i = 0; i < 40; ++i) {
        for (int hz : fifo.Tones()) heard.push_back(hz);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    out->Close(4001);
    reader.join();
    if (drained) {
      for (int hz : fifo.Tones()) heard.push_back(hz);
      ASSERT_FALSE(heard.empty());
      EXPECT_EQ(heard.back(), 0) << "the speaker was left sounding";
      EXPECT_EQ(out->Report(), "");
    } else {
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
      EXPECT_EQ(out->Report(),
                "varlo: the speaker may still sound: its device took no silence within 500 ms");
    }
  }
}

TEST(PcspkrOutputTest, ACloseWhileSilentSendsNothingMore) {
  SpeakerFifo fifo;
  std::string warning;
  {
    auto out = OpenSoundOutput(fifo.spec(), 0, warning);
    out->SetTone(330, 1);
    out->SetTone(0, 2);
    out->Close(3);
  }
  EXPECT_EQ(fifo.Tones(), (Tones{0, 330, 0}));
  {
    // Dropped without a close: the destructor still silences.
    auto out = OpenSoundOutput(fifo.spec(), 0, warning);
    out->SetTone(330, 1);
  }
  EXPECT_EQ(fifo.Tones(), (Tones{0, 330, 0}));
}

TEST(PcspkrOutputTest, AReaderThatGoesAwayEndsTheSoundNotTheProgram) {
  std::string warning;
  test::TempFolder dir;
  const std::string path = (dir / "speaker").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  auto out = OpenSoundOutput("pcspkr:" + path, 0, warning);
  ASSERT_EQ(warning, "");
  close(reader);
  // Without a reader a write fails with EPIPE; SIGPIPE would end the process.
  out->SetTone(440, 1);
  out->SetTone(0, 2);
  out->Close(3);
  SUCCEED();
}

TEST(PcspkrOutputTest, WhatCannotBeOpenedSaysWhyAndWhatToDo) {
  const std::string kRecordInstead =
      "\nvarlo: VARLO_AUDIO=wav:FILE records the sound in a WAV file instead";
  test::TempFolder dir;
  const std::string missing = (dir / "no-speaker").string();
  const std::string lonely = (dir / "lonely").string();
  ASSERT_EQ(mkfifo(lonely.c_str(), 0600), 0);
  dir.Put("song.vlo", "27 100 la\r\n");
  const std::string file = (dir / "song.vlo").string();
  struct Case {
    std::string spec, warning;
  };
  for (const Case& c : std::vector<Case>{
           {"pcspkr:" + missing,
            "varlo: no sound: pcspkr: cannot open " + missing +
                ": No such file or directory; is the speaker's driver loaded? (sudo modprobe "
                "pcspkr)" +
                kRecordInstead},
           {"pcspkr:" + lonely, "varlo: no sound: pcspkr: cannot open " + lonely +
                                    ": No such device or address (no program reads the FIFO)" +
                                    kRecordInstead},
           {"pcspkr:" + file,
            "varlo: no sound: pcspkr: " + file + " is not a device" + kRecordInstead},
           {"pcspkr:/dev/null",
            "varlo: no sound: pcspkr: /dev/null is not an input device" + kRecordInstead},
           {"pcspkr:",
            "varlo: no sound: VARLO_AUDIO \"pcspkr:\" is not pulse, sdl, wav:PATH, "
            "pcspkr[:DEVICE] or none" +
                kRecordInstead},
       }) {
    std::string warning;
    auto out = OpenSoundOutput(c.spec, 0, warning);
    EXPECT_EQ(warning, c.warning);
    ASSERT_NE(out, nullptr);
    out->SetTone(440, 1);
    out->Close(2);
  }
  EXPECT_EQ(dir.Get("song.vlo"), "27 100 la\r\n") << "a file named as the device is not touched";
}

TEST(PcspkrOutputTest, TheDefaultDeviceIsTheSpeakerDriversNode) {
  if (std::filesystem::exists(kPcspkrDevice)) GTEST_SKIP() << "this machine has a speaker";
  std::string warning;
  auto out = OpenSoundOutput("pcspkr", 0, warning);
  EXPECT_EQ(warning, "varlo: no sound: pcspkr: cannot open " + std::string(kPcspkrDevice) +
                         ": No such file or directory; is the speaker's driver loaded? (sudo "
                         "modprobe pcspkr)\nvarlo: VARLO_AUDIO=wav:FILE records the sound in a WAV "
                         "file instead");
}

TEST(PcspkrOutputTest, TheConsoleNeedsAVirtualConsole) {
  std::string warning;
  auto out = OpenSoundOutput("pcspkr:console", 0, warning);
  if (warning.empty()) GTEST_SKIP() << "running on a virtual console";
  EXPECT_TRUE(warning.starts_with("varlo: no sound: pcspkr: ")) << warning;
}

TEST(PcspkrOutputTest, TheConsoleTimerDivisorIsRounded) {
  struct Case {
    int hz;
    unsigned divisor;
  };
  // 1193182 / hz: 2711.8, 4554.1, 20572.1, 677.9, 2386364, 36.4.
  for (Case c : {Case{440, 2712},
                 {262, 4554},
                 {58, 20572},
                 {1760, 678},
                 {0, 0},
                 {-3, 0},
                 {1, 1193182},
                 {32767, 36}}) {
    EXPECT_EQ(ConsoleDivisor(c.hz), c.divisor) << c.hz << " Hz";
  }
}

TEST(PcspkrOutputTest, AListTakesTheFirstOutputThatOpens) {
  SpeakerFifo fifo;
  test::TempFolder dir;
  const std::string missing = (dir / "no-speaker").string();
  const std::string wav = (dir / "a,b.wav").string();
  {
    std::string warning;
    auto out = OpenSoundOutput("pcspkr:" + missing + "," + fifo.spec() + ",none", 0, warning);
    EXPECT_EQ(warning, "");
    out->SetTone(440, 1);
    out->Close(2);
    EXPECT_EQ(fifo.Tones(), (Tones{0, 440, 0})) << "the second pcspkr is the one that opened";
  }
  {
    // A comma in a path stays part of it.
    std::string warning;
    auto out = OpenSoundOutput("pcspkr:" + missing + ",wav:" + wav, 0, warning);
    EXPECT_EQ(warning, "");
    out->Close(1'000'000);
    EXPECT_TRUE(dir.Has("a,b.wav"));
  }
  {
    // None opens: every reason, each named. An unknown name first, since
    // after a path it would be taken as part of the path.
    std::string warning;
    auto out =
        OpenSoundOutput("bogus,pcspkr:" + missing + ",wav:" + missing + "/x.wav", 0, warning);
    EXPECT_EQ(warning,
              "varlo: no sound: VARLO_AUDIO \"bogus\" is not pulse, sdl, wav:PATH, "
              "pcspkr[:DEVICE] or none; pcspkr: cannot open " +
                  missing +
                  ": No such file or directory; is the speaker's driver loaded? (sudo "
                  "modprobe pcspkr); wav: " +
                  missing + "/x.wav cannot be written: No such file or directory");
    ASSERT_NE(out, nullptr);
  }
}

// A crash while a tone sounds: the speaker is silenced, then the signal
// ends the process as it would have without the handler.
void SoundThenCrash(const std::string& spec, int sig) {
  InstallFatalSignals();
  std::string warning;
  auto out = OpenSoundOutput(spec, 0, warning);
  out->SetTone(523, 1);
  if (sig == SIGSEGV) {
    // A real fault, on a page that may not be touched (not a null pointer,
    // which the undefined-behaviour sanitizer would report instead).
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
  } else if (sig == SIGABRT) {
    std::abort();
  } else {
    raise(sig);
  }
  std::_Exit(0);  // not reached
}

TEST(PcspkrOutputDeathTest, ACrashSilencesTheSpeakerFirst) {
  // Forked, not run again from the start: the child writes to this FIFO.
  GTEST_FLAG_SET(death_test_style, "fast");
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    SpeakerFifo fifo;
    EXPECT_EXIT(SoundThenCrash(fifo.spec(), sig), testing::KilledBySignal(sig), "")
        << strsignal(sig);
    EXPECT_EQ(fifo.Tones(), (Tones{0, 523, 0})) << strsignal(sig);
  }
}

// The kernel's own input layer: a virtual device that takes tones, as the
// speaker driver's does. Needs /dev/uinput (and the right to open it).
TEST(PcspkrOutputTest, TonesReachAnInputDeviceThroughTheKernel) {
  const int ui = open("/dev/uinput", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (ui < 0) GTEST_SKIP() << "no /dev/uinput here (" << std::strerror(errno) << ")";
  ASSERT_EQ(ioctl(ui, UI_SET_EVBIT, EV_SND), 0);
  ASSERT_EQ(ioctl(ui, UI_SET_SNDBIT, SND_TONE), 0);
  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;
  std::strcpy(setup.name, "varlo test speaker");
  ASSERT_EQ(ioctl(ui, UI_DEV_SETUP, &setup), 0);
  ASSERT_EQ(ioctl(ui, UI_DEV_CREATE), 0);
  char sysname[64] = {};
  ASSERT_GE(ioctl(ui, UI_GET_SYSNAME(sizeof sysname), sysname), 0);
  std::string node;
  const std::filesystem::path sys = std::filesystem::path("/sys/devices/virtual/input") / sysname;
  // udev may take a moment to make the node.
  for (int i = 0; i < 200 && node.empty(); ++i) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(sys, ec)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("event") && std::filesystem::exists("/dev/input/" + name))
        node = "/dev/input/" + name;
    }
    if (node.empty()) usleep(10'000);
  }
  ASSERT_FALSE(node.empty()) << "no event node for " << sysname;

  std::string warning;
  auto out = OpenSoundOutput("pcspkr:" + node, 0, warning);
  EXPECT_EQ(warning, "");
  out->SetTone(440, 1);
  out->SetTone(262, 2);
  out->Close(3);

  std::vector<int> tones;
  for (int i = 0; i < 100 && tones.size() < 4; ++i) {
    pollfd p{ui, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    input_event e;
    while (read(ui, &e, sizeof e) == sizeof e)
      if (e.type == EV_SND && e.code == SND_TONE) tones.push_back(e.value);
  }
  ioctl(ui, UI_DEV_DESTROY);
  close(ui);
  EXPECT_EQ(tones, (Tones{0, 440, 262, 0}));
}

}  // namespace
}  // namespace varlo
