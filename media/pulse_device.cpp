#include "media/pulse_device.h"

#include "media/pulse_context.h"
#include "model/text.h"
#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace vl {

namespace {

using pulse::Context;

constexpr int32_t kConnectMs = 1000;
constexpr int32_t kTimeoutMs = 500;
// After a server failed to answer, calls fail at once for a while, so that
// a start that lists and opens four times waits for one time-out, not four.
constexpr int64_t kRetryMs = 3000;

// The connection, made on first use and again once the server went away.
class Server {
public:
  std::shared_ptr<Context> get() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ctx_ && ctx_->alive()) return ctx_;
    ctx_.reset();
    const int64_t now = clock_.monotonicMs();
    if (failedAt_ != 0 && now - failedAt_ < kRetryMs) return nullptr;
    ctx_ = Context::connect(kConnectMs);
    failedAt_ = ctx_ ? 0 : now;
    return ctx_;
  }

private:
  Clock clock_ = realClock();
  std::mutex mutex_;
  std::shared_ptr<Context> ctx_;
  int64_t failedAt_ = 0;
};

std::vector<std::u16string> names(const std::vector<pulse::Device>& rows) {
  std::vector<std::u16string> out;
  out.reserve(rows.size());
  for (const pulse::Device& d : rows) out.push_back(utf8ToWide(d.description));
  return out;
}

// The server's name of device `number` in the list; empty (the default) for
// -1 or a number past the end.
std::string pick(const std::vector<pulse::Device>& rows, int32_t number) {
  if (number < 0 || static_cast<size_t>(number) >= rows.size()) return {};
  return rows[static_cast<size_t>(number)].name;
}

pa_sample_spec spec(AudioFormat f) {
  pa_sample_spec ss{};
  ss.format = PA_SAMPLE_S16LE;
  ss.rate = static_cast<uint32_t>(f.rate);
  ss.channels = static_cast<uint8_t>(f.channels);
  return ss;
}

// A record stream cut into buffers of an exact size on a thread of its own,
// so the buffer callback never runs inside libpulse.
class Capture {
public:
  Capture(std::shared_ptr<Context> ctx, size_t bufferBytes, CaptureCallback cb)
      : ctx_(std::move(ctx)), bufferBytes_(bufferBytes), cb_(std::move(cb)) {}
  ~Capture() { close(); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  bool open(const std::string& device, AudioFormat f) {
    if (bufferBytes_ == 0 || bufferBytes_ % 2 != 0) return false;
    const pa_sample_spec ss = spec(f);
    {
      Context::Lock lock(*ctx_);
      stream_ = pa_stream_new(ctx_->get(), "Voz", &ss, nullptr);
      if (stream_ == nullptr) return false;
      pa_stream_set_read_callback(stream_, &Capture::onRead, this);
    }
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(bufferBytes_);
    const bool ok = pulse::connectStream(*ctx_, stream_, kTimeoutMs, [&] {
      return pa_stream_connect_record(stream_, device.empty() ? nullptr : device.c_str(), &attr,
                                      PA_STREAM_ADJUST_LATENCY);
    });
    if (!ok) return false;
    worker_ = std::thread([this] { run(); });
    return true;
  }

  void close() {
    if (stream_ != nullptr) {
      Context::Lock lock(*ctx_);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

private:
  // Loop thread: copies what arrived and wakes the worker.
  static void onRead(pa_stream* s, size_t, void* u) {
    auto* me = static_cast<Capture*>(u);
    pulse::drain(s, [me](const void* data, size_t n) { me->append(static_cast<const uint8_t*>(data), n); });
  }

  void append(const uint8_t* data, size_t n) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const size_t at = fifo_.size();
      if (data != nullptr)
        fifo_.insert(fifo_.end(), data, data + n);
      else
        fifo_.resize(at + n, 0); // a hole in the stream reads as silence
      // A worker held up for a second loses the oldest sound, whole buffers.
      const size_t limit = 50 * bufferBytes_;
      if (fifo_.size() - head_ > limit)
        head_ += (fifo_.size() - head_ - limit + bufferBytes_ - 1) / bufferBytes_ * bufferBytes_;
      compactLocked();
    }
    cv_.notify_one();
  }

  void compactLocked() {
    if (head_ < 16 * bufferBytes_) return;
    fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(std::min(head_, fifo_.size())));
    head_ = 0;
  }

  void run() {
    std::vector<int16_t> buffer(bufferBytes_ / 2);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return stopping_ || fifo_.size() - head_ >= bufferBytes_; });
      if (stopping_) return;
      std::memcpy(buffer.data(), fifo_.data() + head_, bufferBytes_);
      head_ += bufferBytes_;
      compactLocked();
      lock.unlock();
      cb_(buffer.data(), bufferBytes_);
      lock.lock();
    }
  }

  std::shared_ptr<Context> ctx_;
  size_t bufferBytes_;
  CaptureCallback cb_;
  pa_stream* stream_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<uint8_t> fifo_; // mutex_
  size_t head_ = 0;           // mutex_
  bool stopping_ = false;     // mutex_
  std::thread worker_;
};

// A playback stream kept like a ring of wave-out buffers. It asks for a
// latency of `slots` buffers (the server splits it between the sink and the
// stream), a prebuffer of one (a lone buffer plays at once) and requests of
// one buffer. A slot is still queued while the bytes the stream holds reach
// back to its last write, and every slot reads as queued while less than
// one buffer is writable, so writers never run ahead of the device.
class Playback {
public:
  Playback(std::shared_ptr<Context> ctx, int32_t slots, size_t slotBytes)
      : ctx_(std::move(ctx)), slotBytes_(slotBytes), lastWrite_(static_cast<size_t>(slots), -1) {}
  ~Playback() { close(); }
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  bool open(const std::string& device, AudioFormat f) {
    const pa_sample_spec ss = spec(f);
    {
      Context::Lock lock(*ctx_);
      stream_ = pa_stream_new(ctx_->get(), "Voz", &ss, nullptr);
      if (stream_ == nullptr) return false;
      pa_stream_set_write_callback(stream_, &Playback::onWrite, this);
    }
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(slotBytes_ * lastWrite_.size());
    attr.prebuf = static_cast<uint32_t>(slotBytes_);
    attr.minreq = static_cast<uint32_t>(slotBytes_);
    attr.fragsize = static_cast<uint32_t>(-1);
    const bool ok = pulse::connectStream(*ctx_, stream_, kTimeoutMs, [&] {
      return pa_stream_connect_playback(stream_, device.empty() ? nullptr : device.c_str(), &attr,
                                        PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
    });
    if (!ok) return false;
    Context::Lock lock(*ctx_);
    const pa_buffer_attr* got = pa_stream_get_buffer_attr(stream_);
    tlength_ = got != nullptr ? got->tlength : attr.tlength;
    return true;
  }

  bool queued(int32_t slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= lastWrite_.size()) return false;
    Context::Lock lock(*ctx_);
    if (stream_ == nullptr || lastWrite_[static_cast<size_t>(slot)] < 0) return false;
    const size_t writable = pa_stream_writable_size(stream_);
    if (writable == static_cast<size_t>(-1)) return false;
    if (writable < slotBytes_) return true;
    const size_t held = tlength_ > writable ? tlength_ - writable : 0;
    const int64_t heldWrites = static_cast<int64_t>((held + slotBytes_ - 1) / slotBytes_);
    return writes_ - lastWrite_[static_cast<size_t>(slot)] <= heldWrites;
  }

  void write(int32_t slot, const int16_t* samples) {
    if (slot < 0 || static_cast<size_t>(slot) >= lastWrite_.size()) return;
    Context::Lock lock(*ctx_);
    if (stream_ == nullptr || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    if (pa_stream_write(stream_, samples, slotBytes_, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    lastWrite_[static_cast<size_t>(slot)] = writes_++;
  }

  void wait(int32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] { return signalled_; });
    signalled_ = false;
  }

  void close() {
    if (stream_ == nullptr) return;
    Context::Lock lock(*ctx_);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }

private:
  // Loop thread: the server asks for more, so a buffer finished playing.
  static void onWrite(pa_stream*, size_t, void* u) {
    auto* me = static_cast<Playback*>(u);
    {
      std::lock_guard<std::mutex> lock(me->mutex_);
      me->signalled_ = true;
    }
    me->cv_.notify_all();
  }

  std::shared_ptr<Context> ctx_;
  size_t slotBytes_;
  std::vector<int64_t> lastWrite_; // loop lock
  int64_t writes_ = 0;             // loop lock
  uint32_t tlength_ = 0;
  pa_stream* stream_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false; // mutex_
};

} // namespace

AudioSystem pulseAudioSystem() {
  auto server = std::make_shared<Server>();
  AudioSystem a;
  a.inputs = [server] {
    auto ctx = server->get();
    return ctx ? names(pulse::sources(*ctx, kTimeoutMs)) : std::vector<std::u16string>{};
  };
  a.outputs = [server] {
    auto ctx = server->get();
    return ctx ? names(pulse::sinks(*ctx, kTimeoutMs)) : std::vector<std::u16string>{};
  };
  a.serverUp = [server] { return server->get() != nullptr; };
  a.openCapture = [server](int32_t number, AudioFormat f, size_t bufferBytes,
                           CaptureCallback cb) -> AudioCapture {
    auto ctx = server->get();
    if (!ctx || !cb) return {};
    const std::string device = number >= 0 ? pick(pulse::sources(*ctx, kTimeoutMs), number) : "";
    auto c = std::make_shared<Capture>(ctx, bufferBytes, std::move(cb));
    if (!c->open(device, f)) return {};
    return AudioCapture{[c] { c->close(); }};
  };
  a.openPlayback = [server](int32_t number, AudioFormat f, int32_t slots,
                            int32_t slotSamples) -> AudioPlayback {
    auto ctx = server->get();
    if (!ctx || slots < 1 || slotSamples < 1) return {};
    const std::string device = number >= 0 ? pick(pulse::sinks(*ctx, kTimeoutMs), number) : "";
    auto p = std::make_shared<Playback>(ctx, slots, static_cast<size_t>(slotSamples) * 2);
    if (!p->open(device, f)) return {};
    AudioPlayback out;
    out.queued = [p](int32_t slot) { return p->queued(slot); };
    out.write = [p](int32_t slot, const int16_t* samples) { p->write(slot, samples); };
    out.wait = [p](int32_t ms) { p->wait(ms); };
    out.close = [p] { p->close(); };
    return out;
  };
  return a;
}

} // namespace vl
