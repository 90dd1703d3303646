// Program sound from PulseAudio: every sink input of a wanted process gets a
// record stream on its sink's monitor, limited to that sink input. A
// subscription on sink inputs marks the set as changed; the capturing thread
// then lists them again and opens, replaces or ends streams.

#include "media/app_audio.h"
#include "media/pulse_context.h"

#include <charconv>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

namespace vl {

namespace {

using pulse::Context;

constexpr int32_t kConnectMs = 5000;
constexpr int32_t kListMs = 2000;
constexpr size_t kFrameBytes = 4; // 16-bit stereo

struct SinkInput {
  uint32_t index = 0;
  uint32_t sink = 0;
  int32_t pid = 0;
};

int32_t processId(const pa_proplist* props) {
  const char* v = props != nullptr ? pa_proplist_gets(props, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
  if (v == nullptr) return 0;
  int32_t pid = 0;
  const std::string_view s(v);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), pid);
  return ec == std::errc() && end == s.data() + s.size() && pid > 0 ? pid : 0;
}

std::vector<SinkInput> sinkInputs(Context& c, bool& ok) {
  std::vector<SinkInput> rows;
  ok = pulse::list<pa_sink_input_info>(c, kListMs, &pa_context_get_sink_input_info_list,
                                       [&](const pa_sink_input_info& i) {
                                         rows.push_back(SinkInput{i.index, i.sink, processId(i.proplist)});
                                       });
  return ok ? rows : std::vector<SinkInput>{};
}

class Capture {
public:
  Capture(std::shared_ptr<Context> ctx, std::function<bool(int32_t)> wanted, AppSoundSink sink)
      : ctx_(std::move(ctx)), wanted_(std::move(wanted)), sink_(std::move(sink)) {}
  ~Capture() { close(); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  bool subscribe() {
    pulse::Pending done;
    std::pair<Context*, pulse::Pending*> state{ctx_.get(), &done};
    pa_operation* op = nullptr;
    {
      Context::Lock lock(*ctx_);
      pa_context_set_subscribe_callback(ctx_->get(), &Capture::onEvent, this);
      op = pa_context_subscribe(
          ctx_->get(), PA_SUBSCRIPTION_MASK_SINK_INPUT,
          [](pa_context*, int, void* u) {
            auto* s = static_cast<std::pair<Context*, pulse::Pending*>*>(u);
            s->first->complete(*s->second);
          },
          &state);
    }
    const bool ok = op != nullptr && ctx_->wait(done, kListMs);
    ctx_->finish(op);
    return ok;
  }

  void update() {
    bool ok = false;
    const std::vector<SinkInput> now = sinkInputs(*ctx_, ok);
    if (!ok) return;
    std::map<uint32_t, std::string> monitors;
    for (const pulse::Device& d : pulse::sinks(*ctx_, kListMs)) monitors[d.index] = d.monitor;
    std::set<uint32_t> present;
    for (const SinkInput& in : now) {
      present.insert(in.index);
      auto tap = taps_.find(in.index);
      if (tap != taps_.end()) {
        if (tap->second.sink == in.sink) continue;
        end(tap->second);
        taps_.erase(tap);
      } else {
        if (!judged_.count(in.index)) judged_[in.index] = wanted_ && wanted_(in.pid);
        if (!judged_[in.index]) continue;
      }
      auto m = monitors.find(in.sink);
      if (m == monitors.end() || m->second.empty()) continue;
      Tap& t = taps_[in.index];
      t.owner = this;
      t.sink = in.sink;
      t.key = nextKey_++;
      open(t, in.index, m->second);
    }
    for (auto it = taps_.begin(); it != taps_.end();) {
      if (present.count(it->first)) {
        ++it;
        continue;
      }
      end(it->second);
      it = taps_.erase(it);
    }
    for (auto it = judged_.begin(); it != judged_.end();)
      it = present.count(it->first) ? std::next(it) : judged_.erase(it);
  }

  void close() {
    if (!ctx_) return;
    for (auto& [index, tap] : taps_) end(tap);
    taps_.clear();
    {
      Context::Lock lock(*ctx_);
      pa_context_set_subscribe_callback(ctx_->get(), nullptr, nullptr);
    }
    ctx_.reset();
  }

private:
  struct Tap {
    Capture* owner = nullptr;
    uint32_t sink = 0;
    uint32_t key = 0;
    pa_stream* stream = nullptr;
  };

  // Loop thread: a sink input came, changed or went.
  static void onEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* u) {
    auto* me = static_cast<Capture*>(u);
    if (me->sink_.changed) me->sink_.changed();
  }

  // Loop thread: copies what arrived.
  static void onRead(pa_stream* s, size_t, void* u) {
    auto* tap = static_cast<Tap*>(u);
    pulse::drain(s, [tap](const void* data, size_t n) {
      if (tap->owner->sink_.samples)
        tap->owner->sink_.samples(tap->key, static_cast<const int16_t*>(data), n / kFrameBytes);
    });
  }

  void open(Tap& t, uint32_t sinkInput, const std::string& monitor) {
    pa_sample_spec ss{};
    ss.format = PA_SAMPLE_S16LE;
    ss.rate = 48000;
    ss.channels = 2;
    Context::Lock lock(*ctx_);
    t.stream = pa_stream_new(ctx_->get(), "Sonido compartido", &ss, nullptr);
    if (t.stream == nullptr) return;
    pa_stream_set_read_callback(t.stream, &Capture::onRead, &t);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = 480 * kFrameBytes; // 10 ms
    if (pa_stream_set_monitor_stream(t.stream, sinkInput) < 0 ||
        pa_stream_connect_record(t.stream, monitor.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
      pa_stream_set_read_callback(t.stream, nullptr, nullptr);
      pa_stream_unref(t.stream);
      t.stream = nullptr;
    }
  }

  void end(Tap& t) {
    if (t.stream != nullptr) {
      Context::Lock lock(*ctx_);
      pa_stream_set_read_callback(t.stream, nullptr, nullptr);
      pa_stream_disconnect(t.stream);
      pa_stream_unref(t.stream);
      t.stream = nullptr;
    }
    if (sink_.ended) sink_.ended(t.key);
  }

  std::shared_ptr<Context> ctx_;
  std::function<bool(int32_t)> wanted_;
  AppSoundSink sink_;
  std::map<uint32_t, Tap> taps_;     // by sink input; the capturing thread
  std::map<uint32_t, bool> judged_;  // sink inputs already matched or refused
  uint32_t nextKey_ = 1;
};

} // namespace

AppSoundSource pulseAppSound() {
  AppSoundSource s;
  s.open = [](std::function<bool(int32_t)> wanted, AppSoundSink sink) -> AppSoundCapture {
    auto ctx = Context::connect(kConnectMs);
    if (!ctx) return {};
    auto c = std::make_shared<Capture>(ctx, std::move(wanted), std::move(sink));
    if (!c->subscribe()) return {};
    c->update();
    AppSoundCapture out;
    out.update = [c] { c->update(); };
    out.close = [c] { c->close(); };
    return out;
  };
  return s;
}

} // namespace vl
