#include "media/pulse_context.h"

#include <algorithm>
#include <chrono>

namespace vl::pulse {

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
  pa_context_set_state_callback(c->ctx_, &Context::onState, c.get());
  if (pa_context_connect(c->ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
  if (pa_threaded_mainloop_start(c->loop_) < 0) return nullptr;
  if (!c->wait(c->ready_, timeoutMs) || !c->alive()) return nullptr;
  return c;
}

Context::~Context() {
  // The loop may never have started when connecting failed early; locking
  // and stopping a loop that is not running is allowed.
  if (ctx_ != nullptr) {
    pa_threaded_mainloop_lock(loop_);
    pa_context_set_state_callback(ctx_, nullptr, nullptr);
    pa_context_disconnect(ctx_);
    pa_context_unref(ctx_);
    pa_threaded_mainloop_unlock(loop_);
  }
  if (loop_ != nullptr) {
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
  std::lock_guard<std::mutex> lock(mutex_);
  p.done = true;
  cv_.notify_all();
}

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

const char* describe(const char* description, const char* name) {
  return description != nullptr && *description != '\0' ? description : (name != nullptr ? name : "");
}

std::vector<Device> sortedByIndex(std::vector<Device> rows) {
  std::sort(rows.begin(), rows.end(), [](const Device& a, const Device& b) { return a.index < b.index; });
  return rows;
}

} // namespace

std::vector<Device> sources(Context& c, int32_t timeoutMs) {
  std::vector<Device> rows;
  const bool ok = list<pa_source_info>(c, timeoutMs, &pa_context_get_source_info_list, [&](const pa_source_info& i) {
    if (i.monitor_of_sink == PA_INVALID_INDEX)
      rows.push_back(Device{i.index, i.name != nullptr ? i.name : "", describe(i.description, i.name), ""});
  });
  return ok ? sortedByIndex(std::move(rows)) : std::vector<Device>{};
}

std::vector<Device> sinks(Context& c, int32_t timeoutMs) {
  std::vector<Device> rows;
  const bool ok = list<pa_sink_info>(c, timeoutMs, &pa_context_get_sink_info_list, [&](const pa_sink_info& i) {
    rows.push_back(Device{i.index, i.name != nullptr ? i.name : "", describe(i.description, i.name),
                          i.monitor_source_name != nullptr ? i.monitor_source_name : ""});
  });
  return ok ? sortedByIndex(std::move(rows)) : std::vector<Device>{};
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
          if (now == PA_STREAM_READY || now == PA_STREAM_FAILED || now == PA_STREAM_TERMINATED)
            me->context->complete(me->ready);
        },
        &state);
    if (connect() < 0) {
      pa_stream_set_state_callback(s, nullptr, nullptr);
      return false;
    }
  }
  c.wait(state.ready, timeoutMs);
  Context::Lock lock(c);
  pa_stream_set_state_callback(s, nullptr, nullptr);
  return pa_stream_get_state(s) == PA_STREAM_READY;
}

} // namespace vl::pulse
