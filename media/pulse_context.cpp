/*
 * Keeps one PulseAudio connection and the device lists read over it. A caller sends a request
 * under the loop's lock, lets the lock go and sleeps in wait; the reply arrives on the loop
 * thread, which calls complete. Device events travel from onEvent through deviceEvent and
 * checkChanged to deviceChanged, which decides whether a kept list still holds. Where both locks
 * are needed, the loop's lock is taken before mutex_, and the reverse order could deadlock with a
 * callback.
 */
#include "media/pulse_context.h"

#include <algorithm>
#include <chrono>
#include <type_traits>

namespace vl::pulse {

namespace {

constexpr auto kDeviceEvents =
    static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE);

} // namespace

// An early return destroys the half-built Context, so the destructor has to cope with a null loop_
// or ctx_.
std::shared_ptr<Context> Context::connect(int32_t timeoutMs) {
  std::shared_ptr<Context> c(new Context());
  c->loop_ = pa_threaded_mainloop_new();
  if (c->loop_ == nullptr) return nullptr;
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Velmora");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "velmora");
  c->ctx_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(c->loop_), "Velmora", props);
  pa_proplist_free(props);
  if (c->ctx_ == nullptr) return nullptr;
  // Set before the loop starts, so that the change to ready cannot be missed. The raw pointer
  // stays good because the destructor clears the callback.
  pa_context_set_state_callback(c->ctx_, &Context::onState, c.get());
  if (pa_context_connect(c->ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
  if (pa_threaded_mainloop_start(c->loop_) < 0) return nullptr;
  // wait reports only that ready was reached at some time; alive then checks that the connection
  // has not dropped since.
  if (!c->wait(c->ready_, timeoutMs) || !c->alive()) return nullptr;
  {
    // Device events let the lists be read once and reused; the server
    // takes the subscription before any listing sent after it.
    Lock lock(*c);
    pa_context_set_subscribe_callback(c->ctx_, &Context::onEvent, c.get());
    pa_operation* op = pa_context_subscribe(c->ctx_, kDeviceEvents, nullptr, nullptr);
    if (op != nullptr) {
      pa_operation_unref(op);
      c->subscribed_ = true;
    }
  }
  return c;
}

Context::~Context() {
  // The loop may never have started when connecting failed early; locking
  // and stopping a loop that is not running is allowed.
  if (ctx_ != nullptr) {
    pa_threaded_mainloop_lock(loop_);
    // Cleared before the disconnect, which itself changes the state and would otherwise call
    // onState on an object being destroyed.
    pa_context_set_state_callback(ctx_, nullptr, nullptr);
    pa_context_set_subscribe_callback(ctx_, nullptr, nullptr);
    pa_context_disconnect(ctx_);
    pa_context_unref(ctx_);
    pa_threaded_mainloop_unlock(loop_);
  }
  if (loop_ != nullptr) {
    // Stopping joins the loop thread, so it needs the lock released and must not happen on that
    // thread.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }
}

void Context::onState(pa_context* c, void* self) {
  auto* me = static_cast<Context*>(self);
  switch (pa_context_get_state(c)) {
  case PA_CONTEXT_READY: me->complete(me->ready_); break;
  case PA_CONTEXT_FAILED:
  case PA_CONTEXT_TERMINATED: {
    std::lock_guard<std::mutex> lock(me->mutex_);
    // Never reset: once the connection is lost, every later wait on this Context returns at once
    // instead of using up its time-out.
    me->failed_ = true;
    me->cv_.notify_all();
    break;
  }
  default: break;
  }
}

bool Context::alive() const {
  Lock lock(*this);
  return pa_context_get_state(ctx_) == PA_CONTEXT_READY;
}

void Context::complete(Pending& p) {
  // Setting done under the mutex keeps a waiter from missing the wake-up between testing its
  // condition and going to sleep.
  std::lock_guard<std::mutex> lock(mutex_);
  p.done = true;
  // All waiters share one condition variable, so each must wake and test its own Pending.
  cv_.notify_all();
}

// A time-out of zero or less only tests the present state. After a false return a callback may
// still hold p, so the caller must cancel the operation or clear the callback before p goes out of
// scope.
bool Context::wait(Pending& p, int32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
               [&] { return p.done || failed_; });
  return p.done;
}

void Context::finish(pa_operation* op) {
  if (op == nullptr) return;
  Lock lock(*this);
  if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
  pa_operation_unref(op);
}

namespace {

const char* describe(const char* description, const char* name);

Device fromSource(const pa_source_info& i) {
  return Device{i.index, i.name != nullptr ? i.name : "", describe(i.description, i.name), ""};
}

Device fromSink(const pa_sink_info& i) {
  return Device{i.index, i.name != nullptr ? i.name : "", describe(i.description, i.name),
                i.monitor_source_name != nullptr ? i.monitor_source_name : ""};
}

// Compares a changed device with the kept list; loop thread.
template <typename Info>
void checkChanged(pa_context*, const Info* i, int eol, void* self);

} // namespace

bool Context::cachedDevices(bool sinks, std::vector<Device>& out) const {
  if (!subscribed_) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag, not the size, tells whether a list is kept, so a server with no devices still gives
  // a reusable empty list.
  if (!kept_[sinks]) return false;
  out = devices_[sinks];
  return true;
}

void Context::keepDevices(bool sinks, uint64_t changes, const std::vector<Device>& rows) {
  if (!subscribed_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // If the count was 4 when the listing began and a new sink made it 5, the rows are not stored;
  // the caller still returns them once.
  if (changes_[sinks] != changes) return;
  devices_[sinks] = rows;
  kept_[sinks] = true;
}

uint64_t Context::deviceChanges(bool sinks) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return changes_[sinks];
}

void Context::dropDevices(bool sinks) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted even when no list is kept, because a listing may be under way and keepDevices must see
  // that it was overtaken.
  ++changes_[sinks];
  kept_[sinks] = false;
  devices_[sinks].clear();
}

bool Context::hearAlso(pa_subscription_mask_t extra, EventHook hook, int32_t timeoutMs) {
  struct State {
    Context* context;
    Pending done;
    bool ok = false;
  } state{this, {}};
  pa_operation* op = nullptr;
  {
    Lock lock(*this);
    // Swapped under the loop's lock, so the loop thread cannot be running the old hook at that
    // moment.
    hook_ = std::move(hook);
    // The device events stay: a subscription replaces the one before it.
    op = pa_context_subscribe(
        ctx_, static_cast<pa_subscription_mask_t>(kDeviceEvents | extra),
        [](pa_context*, int success, void* u) {
          auto* me = static_cast<State*>(u);
          me->ok = success != 0;
          me->context->complete(me->done);
        },
        &state);
  }
  const bool done = op != nullptr && wait(state.done, timeoutMs);
  // state lives on this stack frame, so the operation must be finished before returning, or a late
  // reply would write to dead memory.
  finish(op);
  return done && state.ok;
}

void Context::onEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t index, void* self) {
  auto* me = static_cast<Context*>(self);
  me->deviceEvent(c, t, index);
  if (me->hook_) me->hook_(t, index);
}

void Context::deviceEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t index) {
  Context* me = this;
  const unsigned facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  if (facility != PA_SUBSCRIPTION_EVENT_SINK && facility != PA_SUBSCRIPTION_EVENT_SOURCE) return;
  const bool sinks = facility == PA_SUBSCRIPTION_EVENT_SINK;
  if ((t & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE) {
    me->dropDevices(sinks);
    return;
  }
  // Most changes are a state or a volume (a stream opening wakes its
  // device); only a new name, description or monitor drops the list.
  {
    std::lock_guard<std::mutex> lock(me->mutex_);
    if (!me->kept_[sinks]) return;
  }
  // This runs on the loop thread and cannot wait for the answer, so checkChanged takes it later.
  // Releasing the reference does not cancel the query. If it cannot be sent, the list can't be
  // verified and is dropped.
  pa_operation* op = sinks ? pa_context_get_sink_info_by_index(c, index, &checkChanged<pa_sink_info>, me)
                           : pa_context_get_source_info_by_index(c, index, &checkChanged<pa_source_info>, me);
  if (op == nullptr)
    me->dropDevices(sinks);
  else
    pa_operation_unref(op);
}

void Context::deviceChanged(bool sinks, const Device& now, bool listed) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!kept_[sinks]) return;
    const std::vector<Device>& rows = devices_[sinks];
    auto at = std::find_if(rows.begin(), rows.end(), [&](const Device& d) { return d.index == now.index; });
    // A source that became or stopped being a monitor changes the list too.
    if (at == rows.end() ? !listed : (listed && *at == now)) return;
  }
  // Called after the block has released mutex_, which dropDevices locks again and which is not
  // recursive.
  dropDevices(sinks);
}

namespace {

template <typename Info>
void checkChanged(pa_context*, const Info* i, int eol, void* self) {
  // A nonzero eol marks the end of the answer or an error, and neither carries a device.
  if (eol != 0 || i == nullptr) return;
  auto* me = static_cast<Context*>(self);
  // Only pa_source_info has monitor_of_sink, so the other branch must be discarded at compile
  // time. A sink always belongs in its list.
  if constexpr (std::is_same_v<Info, pa_sink_info>)
    me->deviceChanged(true, fromSink(*i), true);
  else
    me->deviceChanged(false, fromSource(*i), i->monitor_of_sink == PA_INVALID_INDEX);
}

// The result may point into libpulse's record, valid only during the callback; Device copies it
// into a string.
const char* describe(const char* description, const char* name) {
  return description != nullptr && *description != '\0' ? description : (name != nullptr ? name : "");
}

// A position in this order is the device number callers pass back: indexes 9, 2, 5 become 2, 5, 9,
// so number 1 means index 5.
std::vector<Device> sortedByIndex(std::vector<Device> rows) {
  std::sort(rows.begin(), rows.end(), [](const Device& a, const Device& b) { return a.index < b.index; });
  return rows;
}

} // namespace

std::vector<Device> sources(Context& c, int32_t timeoutMs) {
  std::vector<Device> rows;
  if (c.cachedDevices(false, rows)) return rows;
  // Read before the request goes out; read afterwards, it would hide a device added during the
  // listing.
  const uint64_t changes = c.deviceChanges(false);
  const bool ok = list<pa_source_info>(c, timeoutMs, &pa_context_get_source_info_list, [&](const pa_source_info& i) {
    if (i.monitor_of_sink == PA_INVALID_INDEX) rows.push_back(fromSource(i));
  });
  // Rows from an unfinished listing are thrown away and nothing is kept, so the next call asks
  // again.
  if (!ok) return {};
  rows = sortedByIndex(std::move(rows));
  c.keepDevices(false, changes, rows);
  return rows;
}

std::vector<Device> sinks(Context& c, int32_t timeoutMs) {
  std::vector<Device> rows;
  if (c.cachedDevices(true, rows)) return rows;
  const uint64_t changes = c.deviceChanges(true);
  const bool ok = list<pa_sink_info>(c, timeoutMs, &pa_context_get_sink_info_list,
                                     [&](const pa_sink_info& i) { rows.push_back(fromSink(i)); });
  if (!ok) return {};
  rows = sortedByIndex(std::move(rows));
  c.keepDevices(true, changes, rows);
  return rows;
}

bool connectStream(Context& c, pa_stream* s, int32_t timeoutMs, const std::function<int()>& connect) {
  struct State {
    Context* context;
    Pending ready;
  } state{&c, {}};
  {
    Context::Lock lock(c);
    pa_stream_set_state_callback(
        s,
        [](pa_stream* st, void* u) {
          auto* me = static_cast<State*>(u);
          const pa_stream_state_t now = pa_stream_get_state(st);
          // Failure also ends the wait, so a refused stream does not cost the whole time-out.
          if (now == PA_STREAM_READY || now == PA_STREAM_FAILED || now == PA_STREAM_TERMINATED)
            me->context->complete(me->ready);
        },
        &state);
    if (connect() < 0) {
      pa_stream_set_state_callback(s, nullptr, nullptr);
      return false;
    }
  }
  // The result is not needed, since the stream's own state decides below. The loop's lock must be
  // free here for the callback to run.
  c.wait(state.ready, timeoutMs);
  Context::Lock lock(c);
  // The callback points at the local state, so it is removed on both ways out. The stream itself
  // stays with the caller, who disconnects and releases it even after a failure.
  pa_stream_set_state_callback(s, nullptr, nullptr);
  return pa_stream_get_state(s) == PA_STREAM_READY;
}

} // namespace vl::pulse
