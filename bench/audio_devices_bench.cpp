// Switching the microphone as the settings page does it: the voice engine
// stopped and started again on the other capture device, beside closing
// and opening one record and one playback stream with libpulse directly.
// A private PulseAudio server holds two null sinks and two sources
// remapped from their monitors, each with its own description.
//
//   audio_devices_bench

#include "media/pulse_device.h"
#include "media/voice_engine.h"
#include "platform/clock.h"
#include "tests/support/pulse_server.h"

#include <benchmark/benchmark.h>
#include <pulse/pulseaudio.h>

#include <cstdio>
#include <chrono>
#include <string>
#include <thread>

namespace {

// Compares a full stop and start of the voice engine with reopening two bare libpulse streams,
// switching between the same two microphones. main starts the sound server first and keeps it
// alive until the benchmarks have finished, since both connect to it. Direct keeps one connection
// open and replaces only its streams, and its callbacks do nothing but wake the thread that waits
// for a state change.
vl::test::PulseServer* server = nullptr;

// The same two devices in the same order: libpulse is given the source name, the engine the
// description. The second entry must also match what main passes to listenSource.
const char* const kSources[2] = {"mic", "mic2"};
const char16_t* const kSourceNames[2] = {u"Micrófono", u"Micrófono 2"};

void BM_EngineStopStart(benchmark::State& state) {
  vl::VoiceEngine engine(vl::realClock(), vl::pulseAudioSystem());
  engine.start();
  if (!engine.capturing || !engine.playing) state.SkipWithError("no devices");
  int i = 0;
  double stopUs = 0, startUs = 0;
  for (auto _ : state) {
    // The engine has been running a while when the user steps the device.
    state.PauseTiming();
    // The pause varies from 25 to 31 ms and is not timed, so stop does not always come after the
    // same delay.
    std::this_thread::sleep_for(std::chrono::milliseconds(25 + i % 7));
    state.ResumeTiming();
    engine.inputDevice = kSourceNames[++i % 2];
    const auto t0 = std::chrono::steady_clock::now();
    engine.stop();
    const auto t1 = std::chrono::steady_clock::now();
    engine.start();
    const auto t2 = std::chrono::steady_clock::now();
    stopUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
    startUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  // Averages of the two halves, which together make up nearly all of the time measured per pass.
  state.counters["stop_us"] = stopUs / static_cast<double>(state.iterations());
  state.counters["start_us"] = startUs / static_cast<double>(state.iterations());
  if (!engine.capturing || !engine.playing) state.SkipWithError("devices lost");
  engine.stop();
}
BENCHMARK(BM_EngineStopStart)->Unit(benchmark::kMillisecond);

// One context kept, as the engine's sound server connection is.
class Direct {
public:
  Direct() {
    loop_ = pa_threaded_mainloop_new();
    ctx_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "bench");
    pa_context_set_state_callback(ctx_, &Direct::signal, this);
    // The lock is taken before the loop's thread starts, so no callback runs until the wait below
    // releases it.
    pa_threaded_mainloop_lock(loop_);
    pa_threaded_mainloop_start(loop_);
    // PA_CONTEXT_NOAUTOSPAWN makes a missing server an error instead of starting one.
    pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    for (;;) {
      const pa_context_state_t st = pa_context_get_state(ctx_);
      if (st == PA_CONTEXT_READY) {
        ok_ = true;
        break;
      }
      if (!PA_CONTEXT_IS_GOOD(st)) break;
      // Releases the lock while waiting and holds it again on return. The state is read under the
      // lock, so no change can slip in between the check and the wait.
      pa_threaded_mainloop_wait(loop_);
    }
    pa_threaded_mainloop_unlock(loop_);
  }
  ~Direct() {
    pa_threaded_mainloop_lock(loop_);
    close(record_);
    close(play_);
    pa_context_disconnect(ctx_);
    pa_context_unref(ctx_);
    // Must be unlocked before the stop, which waits for the loop's thread; that thread may need
    // the lock to finish.
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }
  bool ok() const { return ok_; }

  // Closes both streams and opens them again, the record one on source;
  // true once both are ready.
  bool reopen(const char* source) {
    pa_threaded_mainloop_lock(loop_);
    close(record_);
    close(play_);
    const pa_sample_spec ss{PA_SAMPLE_S16LE, 16000, 1};
    pa_buffer_attr ra{};
    // The largest unsigned value leaves the choice to the server.
    ra.maxlength = ra.tlength = ra.prebuf = ra.minreq = static_cast<uint32_t>(-1);
    // 640 bytes are 320 samples of two bytes, or 20 ms at 16 kHz. The playback target below is
    // four times that, 80 ms.
    ra.fragsize = 640;
    record_ = pa_stream_new(ctx_, "Voz", &ss, nullptr);
    pa_stream_set_state_callback(record_, &Direct::signalStream, this);
    pa_stream_connect_record(record_, source, &ra, PA_STREAM_ADJUST_LATENCY);
    pa_buffer_attr pa{};
    pa.maxlength = static_cast<uint32_t>(-1);
    pa.tlength = 4 * 640;
    pa.prebuf = pa.minreq = 640;
    pa.fragsize = static_cast<uint32_t>(-1);
    play_ = pa_stream_new(ctx_, "Voz", &ss, nullptr);
    pa_stream_set_state_callback(play_, &Direct::signalStream, this);
    // Connecting only sends the request. Both are sent before the wait, so the two streams are set
    // up side by side.
    pa_stream_connect_playback(play_, nullptr, &pa, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
    bool ready = false;
    for (;;) {
      const pa_stream_state_t a = pa_stream_get_state(record_), b = pa_stream_get_state(play_);
      if (a == PA_STREAM_READY && b == PA_STREAM_READY) {
        ready = true;
        break;
      }
      // One failed stream is enough to give up. Both stay in their fields, and the next reopen or
      // the destructor closes them.
      if (!PA_STREAM_IS_GOOD(a) || !PA_STREAM_IS_GOOD(b)) break;
      pa_threaded_mainloop_wait(loop_);
    }
    pa_threaded_mainloop_unlock(loop_);
    return ready;
  }

private:
  static void signal(pa_context*, void* u) { pa_threaded_mainloop_signal(static_cast<Direct*>(u)->loop_, 0); }
  static void signalStream(pa_stream*, void* u) {
    pa_threaded_mainloop_signal(static_cast<Direct*>(u)->loop_, 0);
  }
  // Call with the loop locked. The callback goes first, so that disconnecting does not signal, and
  // the pointer is cleared so that a second close does nothing.
  static void close(pa_stream*& s) {
    if (s == nullptr) return;
    pa_stream_set_state_callback(s, nullptr, nullptr);
    pa_stream_disconnect(s);
    pa_stream_unref(s);
    s = nullptr;
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* ctx_ = nullptr;
  pa_stream* record_ = nullptr;
  pa_stream* play_ = nullptr;
  bool ok_ = false;
};

void BM_LibpulseReopen(benchmark::State& state) {
  Direct direct;
  // The first opening is not timed, so each timed pass closes two live streams. It uses source 0,
  // and the loop starts with source 1, so each pass is a real switch.
  if (!direct.ok() || !direct.reopen(kSources[0])) state.SkipWithError("no server");
  int i = 0;
  for (auto _ : state)
    if (!direct.reopen(kSources[++i % 2])) state.SkipWithError("stream failed");
}
BENCHMARK(BM_LibpulseReopen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  vl::test::PulseServer pulse(vl::test::PulseServer::listenSource("speakers", "mic2", "Micrófono 2"));
  // Without a server there is nothing to measure, so the program ends with status 1 before any
  // benchmark runs.
  if (!pulse.ok()) {
    std::fprintf(stderr, "PulseAudio did not start: %s\n", pulse.error().c_str());
    return 1;
  }
  server = &pulse;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
