#pragma once
// A connection to the PulseAudio server with its own loop thread, shared by
// media's PulseAudio layer files and included by nothing else. libpulse runs
// every callback on the loop thread with the loop's lock held, so callbacks
// only copy data out and mark what they finished; callers wait for those
// marks with a time-out, never on the loop itself.

#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vl::pulse {

// Something a callback finishes and a caller waits for.
struct Pending {
  bool done = false;
};

// A device as the server lists it.
struct Device {
  uint32_t index = 0;
  std::string name;
  std::string description;
  std::string monitor; // a sink's monitor source
  bool operator==(const Device&) const = default;
};

class Context {
public:
  // Connects within the time-out; null when no server answers. Never starts
  // a server of its own.
  static std::shared_ptr<Context> connect(int32_t timeoutMs);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Holds the loop's lock for a scope; every libpulse call made off the
  // loop thread needs it.
  class Lock {
  public:
    explicit Lock(const Context& c) : loop_(c.loop_) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    pa_threaded_mainloop* loop_;
  };

  pa_context* get() const { return ctx_; }
  // True while the connection is up.
  bool alive() const;

  // Marks p done and wakes the waiters; called from callbacks.
  void complete(Pending& p);
  // Waits, without the loop's lock, until p is done, the connection fails
  // or the time-out passes; true when p was done.
  bool wait(Pending& p, int32_t timeoutMs);
  // Drops an operation, cancelling it first when it has not finished, so
  // that its callback never runs afterwards. Takes the loop's lock.
  void finish(pa_operation* op);

  // The device list last read for sinks (or sources), kept for as long as
  // the server reports no sink (source) added, removed or renamed; false
  // when there is none to reuse.
  bool cachedDevices(bool sinks, std::vector<Device>& out) const;
  // Keeps a list read while the change count stood at `changes`; a list
  // that a change overtook is not kept.
  void keepDevices(bool sinks, uint64_t changes, const std::vector<Device>& rows);
  uint64_t deviceChanges(bool sinks) const;
  // A device the server reports changed, as it now reads (listed: whether
  // it belongs in its list); drops the kept list when it differs. Loop thread.
  void deviceChanged(bool sinks, const Device& now, bool listed);

  // Also hears the events of `extra` and hands every event the connection
  // hears to hook, on the loop thread, after the kept lists have taken it
  // in; false when the server did not take the subscription in time. A
  // null hook (and no extra) stops the handing on.
  using EventHook = std::function<void(pa_subscription_event_type_t type, uint32_t index)>;
  bool hearAlso(pa_subscription_mask_t extra, EventHook hook, int32_t timeoutMs);

private:
  Context() = default;
  static void onState(pa_context* c, void* self);
  static void onEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t index, void* self);
  void deviceEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t index);
  void dropDevices(bool sinks);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* ctx_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool failed_ = false; // mutex_
  Pending ready_;
  bool subscribed_ = false;            // set before any listing
  EventHook hook_;                     // under the loop's lock
  uint64_t changes_[2] = {0, 0};       // mutex_; sources, sinks
  bool kept_[2] = {false, false};      // mutex_
  std::vector<Device> devices_[2];     // mutex_
};

// Runs one of libpulse's list queries (pa_context_get_*_info_list) and
// hands every row to take, on the loop thread; false when the server did
// not answer in time.
template <typename Info, typename Take>
bool list(Context& c, int32_t timeoutMs,
          pa_operation* (*start)(pa_context*, void (*)(pa_context*, const Info*, int, void*), void*),
          Take take) {
  struct Listing {
    Context* context;
    Pending pending;
    Take take;
  } l{&c, {}, std::move(take)};
  pa_operation* op = nullptr;
  {
    Context::Lock lock(c);
    op = start(
        c.get(),
        [](pa_context*, const Info* i, int eol, void* u) {
          auto* me = static_cast<Listing*>(u);
          if (eol != 0)
            me->context->complete(me->pending);
          else if (i != nullptr)
            me->take(*i);
        },
        &l);
  }
  if (op == nullptr) return false;
  const bool done = c.wait(l.pending, timeoutMs);
  c.finish(op);
  return done;
}

// Connects a new stream with connect (called under the loop's lock; libpulse's
// connect result) and waits until it is ready; false when it failed or the
// time-out passed.
bool connectStream(Context& c, pa_stream* s, int32_t timeoutMs, const std::function<int()>& connect);

// Hands every fragment a record stream holds to take (data null for a hole
// in the stream) and drops it; called from a read callback.
template <typename Take>
void drain(pa_stream* s, Take&& take) {
  for (;;) {
    const void* data = nullptr;
    size_t n = 0;
    if (pa_stream_peek(s, &data, &n) < 0 || n == 0) return;
    take(data, n);
    pa_stream_drop(s);
  }
}

// The sources that are no sink's monitor, and the sinks, in index order;
// empty when the server does not answer in time.
std::vector<Device> sources(Context& c, int32_t timeoutMs);
std::vector<Device> sinks(Context& c, int32_t timeoutMs);


} // namespace vl::pulse
