// Program sound from PulseAudio: every sink input of a wanted process gets a
// record stream on its sink's monitor, limited to that sink input. Events of
// sink inputs, and of sinks coming and going, mark the set as changed; the
// capturing thread then lists both again and opens, replaces or ends streams.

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

  // Sink inputs for the programs, sinks for the outputs they may move to;
  // the connection's own device events go on, so the sink list read in
  // update follows outputs added, removed or renamed.
  bool subscribe() {
    return ctx_->hearAlso(PA_SUBSCRIPTION_MASK_SINK_INPUT,
                          [this](pa_subscription_event_type_t t, uint32_t) {
                            const unsigned facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
                            const unsigned type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
                            const bool device = facility == PA_SUBSCRIPTION_EVENT_SINK &&
                                                type != PA_SUBSCRIPTION_EVENT_CHANGE;
                            if ((facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT || device) && sink_.changed)
                              sink_.changed();
                          },
                          kListMs);
  }

  void update() {
    bool ok = false;
    const std::vector<SinkInput> now = sinkInputs(*ctx_, ok);
    if (!ok) return;
    std::map<uint32_t, std::string> monitors;
    for (const pulse::Device& d : pulse::sinks(*ctx_, kListMs)) monitors[d.index] = d.monitor;
    warmUp(monitors);
    std::set<uint32_t> present;
    for (const SinkInput& in : now) {
      present.insert(in.index);
      auto tap = taps_.find(in.index);
      auto m = monitors.find(in.sink);
      const std::string monitor = m == monitors.end() ? std::string() : m->second;
      if (tap != taps_.end()) {
        if (tap->second.sink == in.sink && tap->second.monitor == monitor) continue;
        end(tap->second);
        taps_.erase(tap);
      } else {
        if (!judged_.count(in.index)) judged_[in.index] = wanted_ && wanted_(in.pid);
        if (!judged_[in.index]) continue;
      }
      if (monitor.empty()) continue;
      Tap& t = taps_[in.index];
      t.owner = this;
      t.sink = in.sink;
      t.monitor = monitor;
      t.key = nextKey_++;
      open(t, in.index, monitor);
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
    ctx_->hearAlso(static_cast<pa_subscription_mask_t>(0), nullptr, kListMs);
    for (auto& [index, tap] : taps_) end(tap);
    taps_.clear();
    for (auto& [sink, stream] : warm_) drop(stream);
    warm_.clear();
    ctx_.reset();
  }

private:
  struct Tap {
    Capture* owner = nullptr;
    uint32_t sink = 0;
    std::string monitor;
    uint32_t key = 0;
    pa_stream* stream = nullptr;
  };

  static pa_sample_spec captureSpec() {
    pa_sample_spec ss{};
    ss.format = PA_SAMPLE_S16LE;
    ss.rate = 48000;
    ss.channels = 2;
    return ss;
  }

  static pa_buffer_attr smallFragments() {
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = 480 * kFrameBytes; // 10 ms
    return attr;
  }

  // A sink that nobody records at a small latency renders in blocks of up
  // to two seconds, and a record stream opened on it hears nothing until
  // the block under way ends: a program moved there would be that long
  // silent. A corked stream asking for the small latency on every sink's
  // monitor keeps each ready; corked, it is sent nothing.
  void warmUp(const std::map<uint32_t, std::string>& monitors) {
    for (auto it = warm_.begin(); it != warm_.end();) {
      auto now = monitors.find(it->first);
      if (now != monitors.end() && now->second == it->second.monitor) {
        ++it;
        continue;
      }
      drop(it->second);
      it = warm_.erase(it);
    }
    for (const auto& [sink, monitor] : monitors) {
      if (monitor.empty() || warm_.count(sink)) continue;
      Warm& w = warm_[sink];
      w.monitor = monitor;
      const pa_sample_spec ss = captureSpec();
      const pa_buffer_attr attr = smallFragments();
      Context::Lock lock(*ctx_);
      w.stream = pa_stream_new(ctx_->get(), "Sonido compartido (espera)", &ss, nullptr);
      if (w.stream == nullptr) continue;
      if (pa_stream_connect_record(w.stream, monitor.c_str(), &attr,
                                   static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED)) < 0) {
        pa_stream_unref(w.stream);
        w.stream = nullptr;
      }
    }
  }

  struct Warm {
    std::string monitor;
    pa_stream* stream = nullptr;
  };

  void drop(Warm& w) {
    if (w.stream == nullptr) return;
    Context::Lock lock(*ctx_);
    pa_stream_disconnect(w.stream);
    pa_stream_unref(w.stream);
    w.stream = nullptr;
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
    const pa_sample_spec ss = captureSpec();
    const pa_buffer_attr attr = smallFragments();
    Context::Lock lock(*ctx_);
    t.stream = pa_stream_new(ctx_->get(), "Sonido compartido", &ss, nullptr);
    if (t.stream == nullptr) return;
    pa_stream_set_read_callback(t.stream, &Capture::onRead, &t);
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
  std::map<uint32_t, Warm> warm_;    // by sink; the capturing thread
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
