// The PulseAudio layer against a private server of null sinks: device
// lists, the voice path from microphone to speakers, one program's sound,
// and stream sound reaching the speakers. Every wait has a deadline.

#include "media/app_audio.h"
#include "media/pulse_device.h"
#include "media/stream_audio.h"
#include "media/stream_speaker.h"
#include "media/voice_engine.h"
#include "platform/proc.h"
#include "tests/media/media_test_support.h"
#include "tests/support/pulse_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>

namespace vl {
namespace {

using Samples = std::vector<int16_t>;
using std::chrono::milliseconds;

constexpr const char* kListen = "Escucha de los altavoces";
constexpr const char16_t* kListenName = u"Escucha de los altavoces";

class Pulse : public ::testing::Test {
protected:
  Pulse() : server(test::PulseServer::listenSource("speakers", "speakers_listen", kListen)) {}
  void SetUp() override {
    if (!server.ok()) GTEST_SKIP() << server.error();
  }
  test::PulseServer server;
};

// Records a device at 16 kHz mono from a thread of the layer's own.
class Recorder {
public:
  Recorder(AudioSystem& audio, const std::u16string& source) {
    const int32_t n = deviceNumber(audio.inputs(), source);
    capture_ = audio.openCapture(n, AudioFormat{16000, 1}, 640, [this](const int16_t* s, size_t bytes) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (bytes != 640) ++oddBuffers_;
      samples_.insert(samples_.end(), s, s + bytes / 2);
    });
  }
  ~Recorder() {
    if (capture_) capture_.close();
  }
  bool ok() const { return static_cast<bool>(capture_); }
  // Buffers that were not exactly 640 bytes.
  int oddBuffers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return oddBuffers_;
  }
  // True once the last 0.25 s carried mostly the pitch, loudly enough.
  bool hears(double freq, double minRms = 300) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t n = 4000;
    if (samples_.size() < n) return false;
    const int16_t* tail = samples_.data() + samples_.size() - n;
    double sq = 0;
    for (size_t i = 0; i < n; ++i) sq += double(tail[i]) * tail[i];
    return std::sqrt(sq / n) >= minRms && test::toneShare(tail, n, freq, 16000) > 0.7;
  }

private:
  AudioCapture capture_;
  std::mutex mutex_;
  Samples samples_;
  int oddBuffers_ = 0;
};

// Plays a tone into a device for as long as it lives, one buffer per slot
// that is free.
class TonePlayer {
public:
  TonePlayer(AudioSystem& audio, const std::u16string& sink, double freq, int32_t rate, int32_t channels)
      : freq_(freq), rate_(rate), channels_(channels) {
    const int32_t n = sink.empty() ? -1 : deviceNumber(audio.outputs(), sink);
    const int32_t frames = rate / 50;
    device_ = audio.openPlayback(n, AudioFormat{rate, channels}, 4, frames * channels);
    if (device_) thread_ = std::thread([this, frames] { run(frames); });
  }
  ~TonePlayer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (device_) device_.close();
  }
  bool ok() const { return static_cast<bool>(device_); }

private:
  void run(int32_t frames) {
    int32_t slot = 0;
    size_t t = 0;
    while (!stop_) {
      if (device_.queued(slot)) {
        device_.wait(10);
        continue;
      }
      Samples buf = test::tone(freq_, rate_, static_cast<size_t>(frames), 12000, channels_,
                               2 * 3.14159265358979 * freq_ * static_cast<double>(t) / rate_);
      t += static_cast<size_t>(frames);
      device_.write(slot, buf.data());
      slot = (slot + 1) % 4;
    }
  }
  double freq_;
  int32_t rate_;
  int32_t channels_;
  AudioPlayback device_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(Pulse, DevicesAreListedByDescriptionWithoutMonitors) {
  AudioSystem audio = pulseAudioSystem();
  const std::vector<std::u16string> inputs = audio.inputs();
  EXPECT_EQ(inputs, (std::vector<std::u16string>{u"Micrófono", u"Escucha de los altavoces"}));
  EXPECT_EQ(audio.outputs(), (std::vector<std::u16string>{u"Altavoces", u"Entrada del micrófono"}));
}

// Runs one command of the server's own command language (pactl 16 has no
// way to rename a device) through a command socket loaded for it.
bool serverCommand(const test::PulseServer& server, const std::string& socketPath, const std::string& command) {
  if (!std::filesystem::exists(socketPath) &&
      server.run({"/usr/bin/pactl", "load-module", "module-cli-protocol-unix", "socket=" + socketPath}) != 0)
    return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof(addr.sun_path)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size());
  const std::string line = command + "\n";
  bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0 &&
            write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  shutdown(fd, SHUT_WR);
  // The server answers or hangs up once it has run the command.
  pollfd p{fd, POLLIN, 0};
  char buf[256];
  while (ok && poll(&p, 1, 5000) > 0 && read(fd, buf, sizeof(buf)) > 0) {
  }
  close(fd);
  return ok;
}

// The lists are read once and reused, so they must still follow the server:
// a device added, renamed or removed shows in the next listing, while
// streams opening (which only change a device's state) keep what was read.
TEST_F(Pulse, ReusedListsFollowDevicesAddedRenamedAndRemoved) {
  test::TempDir dir;
  const std::string cli = dir.str() + "/cli";
  AudioSystem audio = pulseAudioSystem();
  const std::vector<std::u16string> outputs{u"Altavoces", u"Entrada del micrófono"};
  ASSERT_EQ(audio.outputs(), outputs);
  {
    TonePlayer player(audio, u"Altavoces", 440, 16000, 1);
    Recorder recorder(audio, kListenName);
    ASSERT_TRUE(player.ok() && recorder.ok());
    EXPECT_EQ(audio.outputs(), outputs);
  }
  auto outputsAre = [&](const std::vector<std::u16string>& want) {
    return test::waitFor([&] { return audio.outputs() == want; }, milliseconds(5000));
  };
  auto inputsHave = [&](const std::u16string& name, bool want) {
    return test::waitFor([&] {
      const auto in = audio.inputs();
      return (std::find(in.begin(), in.end(), name) != in.end()) == want;
    }, milliseconds(5000));
  };
  ASSERT_EQ(server.run({"/usr/bin/pactl", "load-module", "module-null-sink", "sink_name=extra",
                        "sink_properties=device.description=Extra"}), 0);
  EXPECT_TRUE(outputsAre({u"Altavoces", u"Entrada del micrófono", u"Extra"}));
  ASSERT_TRUE(serverCommand(server, cli, "update-sink-proplist extra device.description=Otra"));
  EXPECT_TRUE(outputsAre({u"Altavoces", u"Entrada del micrófono", u"Otra"}));
  ASSERT_EQ(server.run({"/usr/bin/pactl", "load-module", "module-remap-source", "source_name=extra_mic",
                        "master=extra.monitor", "source_properties=device.description=Micro"}), 0);
  EXPECT_TRUE(inputsHave(u"Micro", true));
  ASSERT_TRUE(serverCommand(server, cli, "update-source-proplist extra_mic device.description=Micro2"));
  EXPECT_TRUE(inputsHave(u"Micro2", true));
  EXPECT_TRUE(inputsHave(u"Micro", false));
  // Unloading by name removes every device the module made, the fixture's too.
  ASSERT_EQ(server.run({"/usr/bin/pactl", "unload-module", "module-remap-source"}), 0);
  EXPECT_TRUE(inputsHave(u"Micro2", false));
  ASSERT_EQ(server.run({"/usr/bin/pactl", "unload-module", "module-null-sink"}), 0);
  EXPECT_TRUE(outputsAre({}));
}

TEST(PulseAbsent, NoServerMeansNoDevicesAndAMixerThatRuns) {
  test::TempDir dir;
  test::ScopedEnv env("PULSE_SERVER", "unix:" + dir.str() + "/nobody/native");
  const auto t0 = std::chrono::steady_clock::now();
  VoiceEngine engine;
  EXPECT_TRUE(engine.inputDevices().empty());
  EXPECT_TRUE(engine.outputDevices().empty());
  engine.start();
  EXPECT_TRUE(engine.running);
  EXPECT_FALSE(engine.capturing);
  EXPECT_FALSE(engine.playing);
  EXPECT_TRUE(engine.mixer.joinable());
  engine.startChime(); // nothing to play it on: the mixer skips its ticks
  engine.stop();
  StreamSpeaker speaker;
  speaker.start(u"");
  speaker.push(Samples(1920, 100));
  speaker.stop();
  AppAudio app;
  app.running = true;
  EXPECT_FALSE(app.listen(0, nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, milliseconds(2000));
}

// A tone played into the microphone goes through capture, the send
// callback, the receiving queue and the mixer, and comes out of the
// speakers.
TEST_F(Pulse, VoiceGoesFromTheMicrophoneToTheSpeakers) {
  AudioSystem audio = pulseAudioSystem();
  VoiceEngine engine(realClock(), pulseAudioSystem());
  std::atomic<int> sent{0};
  engine.senderId = 77;
  engine.onPacket = [&](const VoicePacket& p) {
    ++sent;
    engine.pushIncomingPacket(p);
  };
  engine.start();
  ASSERT_TRUE(engine.capturing);
  ASSERT_TRUE(engine.playing);
  Recorder ear(audio, kListenName);
  ASSERT_TRUE(ear.ok());
  EXPECT_FALSE(ear.hears(440));
  TonePlayer mouth(audio, u"Entrada del micrófono", 440, 16000, 1);
  ASSERT_TRUE(mouth.ok());
  EXPECT_TRUE(test::waitFor([&] { return ear.hears(440); }, milliseconds(10000)));
  EXPECT_GT(sent, 0);
  EXPECT_TRUE(engine.speaking);
  EXPECT_EQ(ear.oddBuffers(), 0); // the server's fragments are cut into exact buffers
  engine.stop();
}

// One program's sound, found by its process or its parent's, and every
// program but this one.
class PulseApps : public Pulse {
protected:
  void SetUp() override {
    Pulse::SetUp();
    if (IsSkipped()) return;
    test::writeFile(dir / "tone.wav", test::wavBytes(test::tone(1000, 48000, 48000 * 30, 12000, 2), 48000, 2));
    shell = server.launch({"/bin/sh", "-c", "/usr/bin/paplay " + (dir / "tone.wav").string() + " & wait"});
    ASSERT_GT(shell, 0);
    ASSERT_TRUE(test::waitFor([&] {
      for (int32_t pid : proc::processIds())
        if (proc::parentId(pid) == shell) player = pid; // paplay (an alias of pacat)
      return player > 0;
    }));
  }
  void TearDown() override {
    if (player > 0) kill(player, SIGTERM);
    if (shell > 0) {
      kill(shell, SIGTERM);
      waitpid(shell, nullptr, 0);
    }
  }

  // Listens for `pid` until the payloads carry `freq`, or the deadline; the
  // share of `other` in what was heard by then.
  bool hears(int32_t pid, double freq, double other = 0, double* otherShare = nullptr) {
    AppAudio app;
    app.running = true;
    std::mutex m;
    Samples heard;
    std::thread t([&] {
      app.listen(pid, [&](const uint8_t* p, size_t n) {
        Samples chunk;
        stream_audio::unpack(p, n, chunk);
        std::lock_guard<std::mutex> lock(m);
        heard.insert(heard.end(), chunk.begin(), chunk.end());
      });
    });
    const bool ok = test::waitFor([&] {
      std::lock_guard<std::mutex> lock(m);
      if (heard.size() < 48000) return false;
      const int16_t* tail = heard.data() + heard.size() - 48000;
      return test::toneShare(tail, 48000, freq, 48000, 2, 0) > 0.7;
    }, milliseconds(10000));
    if (ok && otherShare != nullptr) {
      std::lock_guard<std::mutex> lock(m);
      *otherShare = test::toneShare(heard.data() + heard.size() - 48000, 48000, other, 48000, 2, 0);
    }
    app.running = false;
    t.join();
    return ok;
  }

  test::TempDir dir;
  pid_t shell = -1;
  int32_t player = -1;
};

TEST_F(PulseApps, HearsAProgramByItsPidAndByItsParentsPid) {
  EXPECT_TRUE(hears(player, 1000));
  EXPECT_TRUE(hears(shell, 1000));
}

TEST_F(PulseApps, EveryProgramButThisOne) {
  AudioSystem audio = pulseAudioSystem();
  TonePlayer own(audio, u"", 440, 48000, 2); // this process, on the same speakers
  ASSERT_TRUE(own.ok());
  double own440 = 1;
  EXPECT_TRUE(hears(0, 1000, 440, &own440));
  EXPECT_LT(own440, 0.05);
  // Listening for a process that plays nothing hears nothing.
  AppAudio app;
  app.running = true;
  std::atomic<int> chunks{0};
  std::thread t([&] { EXPECT_TRUE(app.listen(1 << 22, [&](const uint8_t*, size_t) { ++chunks; })); });
  std::this_thread::sleep_for(milliseconds(300));
  app.running = false;
  t.join();
  EXPECT_EQ(chunks, 0);
}

// The program's sound follows it from output to output: to one plugged in
// during the share, back to one that was there all along (each move costing
// no more silence than the server's own hand-over), and on when the output
// it plays on is removed.
TEST_F(PulseApps, TheProgramsSoundFollowsItToAnyOutput) {
  using Clock = std::chrono::steady_clock;
  AppAudio app;
  app.running = true;
  std::mutex m;
  std::vector<Clock::time_point> toned; // arrival of every payload that carries the tone
  std::thread t([&] {
    app.listen(player, [&](const uint8_t* p, size_t n) {
      Samples chunk;
      stream_audio::unpack(p, n, chunk);
      if (test::toneShare(chunk.data(), chunk.size(), 1000, 48000, 2, 0) < 0.5) return;
      std::lock_guard<std::mutex> lock(m);
      toned.push_back(Clock::now());
    });
  });
  auto count = [&] {
    std::lock_guard<std::mutex> lock(m);
    return toned.size();
  };
  // The longest silence between tone payloads from `from` until now.
  auto longestGap = [&](Clock::time_point from) {
    std::lock_guard<std::mutex> lock(m);
    Clock::time_point last = from;
    Clock::duration longest{};
    for (const Clock::time_point at : toned) {
      if (at < from) continue;
      longest = std::max(longest, at - last);
      last = at;
    }
    longest = std::max(longest, Clock::now() - last);
    return std::chrono::duration_cast<milliseconds>(longest);
  };
  const std::string listing = (dir / "inputs").string();
  auto moveTo = [&](const std::string& sink) {
    // The player's sink input: the only one on this server.
    if (server.run({"/bin/sh", "-c", "/usr/bin/pactl list short sink-inputs > " + listing}) != 0) return false;
    const std::string rows = test::readFile(dir / "inputs");
    const std::string index = rows.substr(0, rows.find('\t'));
    return !index.empty() && server.run({"/usr/bin/pactl", "move-sink-input", index, sink}) == 0;
  };
  ASSERT_TRUE(test::waitFor([&] { return count() >= 50; }, milliseconds(10000)));

  const std::string module = (dir / "module").string();
  ASSERT_EQ(server.run({"/bin/sh", "-c",
                        "/usr/bin/pactl load-module module-null-sink sink_name=phones "
                        "sink_properties=device.description=Auriculares > " + module}), 0);
  // Plugged in, then picked a while later. What the server itself takes:
  // a sink nobody records at a small latency renders in blocks of up to
  // 2 s, and a record stream opened on it hears nothing before the block
  // under way ends. A plain recorder opened on its monitor at the move
  // shows when that is; only the capture's own warm-up of the sink makes
  // the program heard sooner than that.
  std::this_thread::sleep_for(milliseconds(2500));
  const auto recorded = dir / "phones.raw";
  const auto toNew = Clock::now();
  const pid_t recorder = server.launch({"/bin/sh", "-c", "exec /usr/bin/parec --latency-msec=10 -d phones.monitor > " +
                                                             recorded.string()});
  ASSERT_GT(recorder, 0);
  ASSERT_TRUE(moveTo("phones"));
  std::error_code ec;
  EXPECT_TRUE(test::waitFor([&] { return std::filesystem::file_size(recorded, ec) > 0; }, milliseconds(5000)));
  const auto serverTook = std::chrono::duration_cast<milliseconds>(Clock::now() - toNew);
  kill(recorder, SIGTERM);
  waitpid(recorder, nullptr, 0);
  size_t before = count();
  EXPECT_TRUE(test::waitFor([&] { return count() >= before + 100; }, milliseconds(5000)))
      << "silent after the move to a new output";
  const milliseconds newGap = longestGap(toNew);

  const auto toOld = Clock::now();
  ASSERT_TRUE(moveTo(test::PulseServer::kSpeakers));
  before = count();
  EXPECT_TRUE(test::waitFor([&] { return count() >= before + 100; }, milliseconds(5000)))
      << "silent after the move back";
  const milliseconds oldGap = longestGap(toOld);

  // Unplugged while the program plays there: the server moves it on, and
  // so does the capture.
  ASSERT_TRUE(moveTo("phones"));
  before = count();
  ASSERT_TRUE(test::waitFor([&] { return count() >= before + 50; }, milliseconds(5000)));
  std::string index = test::readFile(dir / "module");
  index.erase(index.find_last_not_of(" \n") + 1);
  ASSERT_EQ(server.run({"/usr/bin/pactl", "unload-module", index}), 0);
  before = count();
  EXPECT_TRUE(test::waitFor([&] { return count() >= before + 100; }, milliseconds(5000)))
      << "silent after the output was removed";
  app.running = false;
  t.join();
  std::printf("silence after a move: %lld ms to a new output (the server's own recorder waited %lld ms), "
              "%lld ms to an existing one\n",
              static_cast<long long>(newGap.count()), static_cast<long long>(serverTook.count()),
              static_cast<long long>(oldGap.count()));
  // One 20 ms capture period beyond the server, with room for a loaded
  // machine; a sink left in its long blocks would be silent up to 2 s.
  EXPECT_LT(newGap, serverTook + milliseconds(150));
  EXPECT_LT(newGap, milliseconds(150));
  EXPECT_LT(oldGap, milliseconds(150));
}

TEST_F(Pulse, StreamSoundReachesTheSpeakers) {
  AudioSystem audio = pulseAudioSystem();
  Recorder ear(audio, kListenName);
  ASSERT_TRUE(ear.ok());
  StreamSpeaker speaker;
  speaker.start(u"Altavoces");
  const Samples sound = test::tone(1000, 48000, 48000, 12000, 2);
  size_t at = 0;
  EXPECT_TRUE(test::waitFor([&] {
    {
      std::lock_guard<std::mutex> lock(speaker.queueMutex);
      if (speaker.queue.size() >= 5) return ear.hears(1000);
    }
    speaker.push(Samples(sound.begin() + static_cast<std::ptrdiff_t>(at),
                         sound.begin() + static_cast<std::ptrdiff_t>(at + 1920)));
    at = (at + 1920) % sound.size();
    return ear.hears(1000);
  }, milliseconds(10000)));
  speaker.stop();
}

} // namespace
} // namespace vl

