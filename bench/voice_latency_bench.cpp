// Mouth-to-ear latency of live voice through a real host on loopback.
//
// A private PulseAudio server holds the microphone (a source remapped from
// the null sink "micsink"), A's speakers and B's own null sink. Session A
// hosts, session B joins; both stand in the living room with UDP voice
// confirmed. A's voice engine sends its packets as the client-session tests'
// minimal voice sender does; B (muted) queues what its session receives.
// The bench plays 1 kHz bursts into micsink and listens to B's sink's
// monitor, timing both on the monotonic clock in its own stream callbacks,
// corrected by each stream's reported latency. On the way it marks when A's
// capture buffer held the burst, when B received the packet, when B's mixer
// woke for the tick that wrote it and when that tick wrote it.
//
//   voice_latency_bench [bursts]      (default 200)

#include "media/audio_device.h"
#include "media/pulse_device.h"
#include "media/voice_engine.h"
#include "platform/clock.h"
#include "session/host_manager.h"
#include "tests/session/voice_sender.h"
#include "tests/support/pulse_server.h"
#include "tests/support/test_support.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

constexpr int kRate = 16000;
constexpr int kBurstMs = 120;
constexpr int kPeriodMs = 613; // not a multiple of 20 ms: onsets fall at every phase of the buffers
constexpr int kWarmup = 6;
constexpr int16_t kLoud = 2000; // a sample above this is sound

int64_t nowUs() { return vl::realClock().monotonicUs(); }

// Onsets of sound after at least `quietMs` of quiet, as times in us.
class Onsets {
public:
  explicit Onsets(int64_t quietMs = 200) : quietUs_(quietMs * 1000) {}
  // `loud` at time t; records t when it starts a burst.
  void see(bool loud, int64_t t) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (loud) {
      if (t - lastLoud_ > quietUs_) times_.push_back(t);
      lastLoud_ = t;
    }
  }
  std::vector<int64_t> times() {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_;
  }

private:
  int64_t quietUs_;
  std::mutex mutex_;
  int64_t lastLoud_ = -(int64_t{1} << 60);
  std::vector<int64_t> times_;
};

bool loud(const int16_t* s, size_t n, size_t* first = nullptr) {
  for (size_t i = 0; i < n; ++i)
    if (std::abs(static_cast<int>(s[i])) > kLoud) {
      if (first) *first = i;
      return true;
    }
  return false;
}

// The bench's own streams on the server: a mouth playing bursts into the
// microphone's sink and an ear on B's sink's monitor.
class Probe {
public:
  Probe() {
    loop_ = pa_threaded_mainloop_new();
    ctx_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "bench");
    pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    pa_threaded_mainloop_start(loop_);
    for (int i = 0; i < 500; ++i) {
      pa_threaded_mainloop_lock(loop_);
      const pa_context_state_t st = pa_context_get_state(ctx_);
      pa_threaded_mainloop_unlock(loop_);
      if (st == PA_CONTEXT_READY) break;
      std::this_thread::sleep_for(milliseconds(10));
    }
  }
  ~Probe() {
    pa_threaded_mainloop_lock(loop_);
    for (pa_stream* s : {mouth_, ear_})
      if (s) {
        pa_stream_disconnect(s);
        pa_stream_unref(s);
      }
    pa_context_disconnect(ctx_);
    pa_context_unref(ctx_);
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

  void open() {
    pa_sample_spec ss{PA_SAMPLE_S16LE, kRate, 1};
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    pa_threaded_mainloop_lock(loop_);
    mouth_ = pa_stream_new(ctx_, "boca", &ss, nullptr);
    pa_stream_set_write_callback(mouth_, &Probe::onWrite, this);
    pa_buffer_attr pa{};
    pa.maxlength = static_cast<uint32_t>(-1);
    pa.tlength = 640; // 20 ms
    pa.prebuf = static_cast<uint32_t>(-1);
    pa.minreq = 160;
    pa.fragsize = static_cast<uint32_t>(-1);
    pa_stream_connect_playback(mouth_, "micsink", &pa, flags, nullptr, nullptr);
    ear_ = pa_stream_new(ctx_, "oido", &ss, nullptr);
    pa_stream_set_read_callback(ear_, &Probe::onRead, this);
    pa_buffer_attr ra{};
    ra.maxlength = static_cast<uint32_t>(-1);
    ra.fragsize = 160; // 5 ms
    ra.tlength = ra.prebuf = ra.minreq = static_cast<uint32_t>(-1);
    pa_stream_connect_record(ear_, "bsink.monitor", &ra, flags);
    pa_threaded_mainloop_unlock(loop_);
  }

  Onsets mouth{100};
  Onsets ear;

private:
  static int64_t latencyUs(pa_stream* s) {
    pa_usec_t us = 0;
    int negative = 0;
    if (pa_stream_get_latency(s, &us, &negative) < 0) return 0;
    return negative ? -static_cast<int64_t>(us) : static_cast<int64_t>(us);
  }

  // Loop thread: writes the next stretch of the burst pattern; a burst's
  // first sample plays `latency` after it is written, plus its offset.
  static void onWrite(pa_stream* s, size_t bytes, void* u) {
    auto* me = static_cast<Probe*>(u);
    const int64_t t = nowUs();
    const int64_t latency = latencyUs(s);
    const size_t n = bytes / 2;
    std::vector<int16_t> buf(n);
    const size_t period = kRate * kPeriodMs / 1000, burst = kRate * kBurstMs / 1000;
    for (size_t i = 0; i < n; ++i, ++me->pos_) {
      const size_t at = me->pos_ % period;
      if (at < burst) {
        buf[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1000 * static_cast<double>(at) / kRate));
        if (at == 0) me->mouth.see(true, t + latency + static_cast<int64_t>(i) * 1'000'000 / kRate);
      }
    }
    pa_stream_write(s, buf.data(), n * 2, nullptr, 0, PA_SEEK_RELATIVE);
  }

  // Loop thread: a sample at the read index was captured `latency` ago.
  static void onRead(pa_stream* s, size_t, void* u) {
    auto* me = static_cast<Probe*>(u);
    for (;;) {
      const void* data = nullptr;
      size_t n = 0;
      if (pa_stream_peek(s, &data, &n) < 0 || n == 0) return;
      const int64_t t = nowUs();
      const int64_t latency = latencyUs(s);
      size_t first = 0;
      if (data != nullptr && loud(static_cast<const int16_t*>(data), n / 2, &first))
        me->ear.see(true, t - latency + static_cast<int64_t>(first) * 1'000'000 / kRate);
      pa_stream_drop(s);
    }
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* ctx_ = nullptr;
  pa_stream* mouth_ = nullptr;
  pa_stream* ear_ = nullptr;
  size_t pos_ = 0;
};

// What a session needs for this bench: its own folder and the house's ports.
vl::HostConfig config(const vl::test::TempDir& dir, uint16_t port, const char* id, const char* name) {
  vl::HostConfig c;
  c.userId = id;
  c.name = name;
  c.port = port;
  c.discoveryPort = static_cast<uint16_t>(port + 1);
  c.discoveryAddress = "127.0.0.1";
  c.peers = {"127.0.0.1"};
  c.statePath = (dir.path() / "house_state.json").string();
  return c;
}

struct Stats {
  double median = 0, p95 = 0, worst = 0;
};

Stats stats(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v[v.size() / 2];
  s.p95 = v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(0.95 * static_cast<double>(v.size()))) - 1)];
  s.worst = v.back();
  return s;
}

// The first time in `times` within (from, from + window].
int64_t after(const std::vector<int64_t>& times, int64_t from, int64_t windowUs = 400'000) {
  for (int64_t t : times)
    if (t > from && t <= from + windowUs) return t;
  return -1;
}

} // namespace

int main(int argc, char** argv) {
  const int bursts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  vl::test::PulseServer server(
      "load-module module-null-sink sink_name=bsink rate=16000 channels=1 "
      "sink_properties='device.description=\"Salida de B\"'\n");
  if (!server.ok()) {
    std::fprintf(stderr, "sin servidor de sonido: %s\n", server.error().c_str());
    return 1;
  }

  // Sessions: A hosts, B joins, UDP voice confirmed on both.
  const uint16_t port = vl::test::freeLoopbackPortRun(3);
  vl::test::TempDir dirA, dirB;
  vl::HostManager a, b;
  a.start(config(dirA, port, "aaaa", "Ana"));
  if (!vl::test::waitFor([&] { return a.hosting && a.connected; }, milliseconds(10000))) return 1;
  b.start(config(dirB, port, "bbbb", "Beto"));
  if (!vl::test::waitFor([&] { return a.udpConfirmed && b.udpConfirmed && a.sessionId && b.sessionId; },
                         milliseconds(10000))) {
    std::fprintf(stderr, "las sesiones no se confirmaron\n");
    return 1;
  }

  // Marks on the way.
  Onsets captured(100), received(100), written(100);
  std::atomic<int64_t> lastWake{0};
  std::mutex wakesMutex;
  std::vector<std::pair<int64_t, int64_t>> tickOfWrite; // (wake, write)

  // A: the real devices, its capture marked.
  vl::AudioSystem audioA = vl::pulseAudioSystem();
  auto openCapture = audioA.openCapture;
  audioA.openCapture = [&, openCapture](int32_t n, vl::AudioFormat f, size_t bytes, vl::CaptureCallback cb) {
    return openCapture(n, f, bytes, [&captured, cb](const int16_t* s, size_t len) {
      captured.see(loud(s, len / 2), nowUs());
      cb(s, len);
    });
  };
  vl::VoiceEngine engineA(vl::realClock(), audioA);
  engineA.onPacket = [&](const vl::VoicePacket& p) { vl::test::sendVoice(a, p); };

  // B: its own sink, its mixer's wakes and writes marked.
  vl::Clock clockB = vl::realClock();
  auto sleepB = clockB.sleepUntilUs;
  clockB.sleepUntilUs = [&, sleepB](int64_t d) {
    sleepB(d);
    lastWake = nowUs();
  };
  vl::AudioSystem audioB = vl::pulseAudioSystem();
  auto openPlayback = audioB.openPlayback;
  audioB.openPlayback = [&, openPlayback](int32_t n, vl::AudioFormat f, int32_t slots, int32_t samples) {
    vl::AudioPlayback p = openPlayback(n, f, slots, samples);
    if (!p) return p;
    auto write = p.write;
    p.write = [&, write, samples](int32_t slot, const int16_t* s) {
      const int64_t wake = lastWake;
      write(slot, s);
      const int64_t t = nowUs();
      if (loud(s, static_cast<size_t>(samples))) {
        written.see(true, t);
        std::lock_guard<std::mutex> lock(wakesMutex);
        tickOfWrite.emplace_back(wake, t);
      }
    };
    return p;
  };
  vl::VoiceEngine engineB(clockB, audioB);
  engineB.muted = true;
  {
    std::lock_guard<std::mutex> lock(b.callbacksMutex);
    b.onVoice = [&](const vl::VoicePacket& p) {
      vl::VoiceEngine::Frame f{};
      vl::adpcm::decodeFrame(p.frame.data(), f.data());
      received.see(loud(f.data(), f.size()), nowUs());
      engineB.pushIncomingPacket(p);
    };
  }
  engineA.start();
  engineB.setDevices(u"", u"Salida de B");
  engineB.start();
  if (!engineA.capturing || !engineB.playing) {
    std::fprintf(stderr, "los dispositivos no abrieron\n");
    return 1;
  }

  Probe probe;
  probe.open();
  const int total = bursts + kWarmup;
  std::fprintf(stderr, "%d ráfagas de %d ms cada %d ms...\n", total, kBurstMs, kPeriodMs);
  vl::test::waitFor([&] { return probe.mouth.times().size() >= static_cast<size_t>(total) + 1; },
                    milliseconds(static_cast<int64_t>(total + 5) * kPeriodMs));
  std::this_thread::sleep_for(milliseconds(500));
  engineA.stop();
  engineB.stop();
  b.stop();
  a.stop();

  const auto mouths = probe.mouth.times();
  const auto ears = probe.ear.times();
  const auto caps = captured.times();
  const auto recv = received.times();
  const auto writes = written.times();
  std::vector<double> totalMs, captureMs, networkMs, queueMs, tickMs, playMs;
  int lost = 0;
  for (size_t k = kWarmup; k < mouths.size() && totalMs.size() < static_cast<size_t>(bursts); ++k) {
    const int64_t m = mouths[k];
    const int64_t e = after(ears, m), c = after(caps, m - 20'000), r = after(recv, c), w = after(writes, r);
    if (e < 0 || c < 0 || r < 0 || w < 0) {
      ++lost;
      continue;
    }
    int64_t wake = -1;
    {
      std::lock_guard<std::mutex> lock(wakesMutex);
      for (auto [wk, wr] : tickOfWrite)
        if (wr == w) wake = wk;
    }
    totalMs.push_back((e - m) / 1000.0);
    captureMs.push_back((c - m) / 1000.0);
    networkMs.push_back((r - c) / 1000.0);
    queueMs.push_back((std::max(wake, r) - r) / 1000.0);
    tickMs.push_back((w - std::max(wake, r)) / 1000.0);
    playMs.push_back((e - w) / 1000.0);
  }
  auto line = [](const char* what, const std::vector<double>& v) {
    const Stats s = stats(v);
    std::printf("%-34s median %7.1f ms   p95 %7.1f ms   worst %7.1f ms\n", what, s.median, s.p95, s.worst);
  };
  std::printf("bursts measured: %zu (lost %d)\n", totalMs.size(), lost);
  line("mouth to ear", totalMs);
  line("  capture (mouth to A's buffer)", captureMs);
  line("  coding, network, host", networkMs);
  line("  jitter queue (to B's tick)", queueMs);
  line("  mixer tick", tickMs);
  line("  playback buffer (to the ear)", playMs);
  return totalMs.empty() ? 1 : 0;
}
