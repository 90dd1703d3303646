#include "shell/system_bus.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace vl {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kUpower = "org.freedesktop.UPower";
constexpr const char* kUpowerPath = "/org/freedesktop/UPower";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// The boolean property name among those a PropertiesChanged signal says
// changed; false when it is not there.
bool changedBool(GVariant* params, const char* name, bool& value) {
  if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(sa{sv}as)"))) return false;
  GVariant* changed = nullptr;
  g_variant_get(params, "(&s@a{sv}@as)", nullptr, &changed, nullptr);
  gboolean v = FALSE;
  const bool has = changed && g_variant_lookup(changed, name, "b", &v);
  if (changed) g_variant_unref(changed);
  if (has) value = v;
  return has;
}

// False when every address of the system bus is a Unix socket path with no
// socket there: then nothing is tried (and no connecting thread started).
bool systemBusMayBeThere() {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
  if (!address) return false;
  bool maybe = false;
  std::string_view rest(address);
  while (!rest.empty() && !maybe) {
    const size_t semi = rest.find(';');
    const std::string_view entry = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    if (entry.empty()) continue;
    constexpr std::string_view kPath = "unix:path=";
    if (entry.substr(0, kPath.size()) != kPath || entry.find(',') != std::string_view::npos) {
      maybe = true; // another kind of address: let GDBus try it
      continue;
    }
    const std::string path(entry.substr(kPath.size()));
    struct stat st {};
    maybe = stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
  }
  g_free(address);
  return maybe;
}

} // namespace

struct SystemBus::Impl {
  Handlers handlers;
  GCancellable* cancel = g_cancellable_new();
  GDBusConnection* bus = nullptr;
  std::string sessionPath;
  guint lockWatch = 0;
  guint sleepWatch = 0;
  guint powerWatch = 0;
  AcLine ac = AcLine::Unknown;

  ~Impl() {
    g_cancellable_cancel(cancel);
    if (bus) {
      for (guint id : {lockWatch, sleepWatch, powerWatch})
        if (id) g_dbus_connection_signal_unsubscribe(bus, id);
      g_object_unref(bus);
    }
    g_object_unref(cancel);
  }

  // A call cancelled by the destructor still reports back, after this object
  // is gone, with an error: the replies below touch data only on success.
  static void onBus(GObject*, GAsyncResult* res, gpointer data) {
    GError* err = nullptr;
    GDBusConnection* bus = g_bus_get_finish(res, &err);
    if (!bus) {
      g_clear_error(&err); // no system bus: every notice stays off
      return;
    }
    auto* self = static_cast<Impl*>(data);
    self->bus = bus;
    self->start();
  }

  void start() {
    const char* id = std::getenv("XDG_SESSION_ID");
    g_dbus_connection_call(bus, kLogind, kLogindPath, kManager, "GetSession",
                           g_variant_new("(s)", id && *id ? id : "auto"), G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancel, onSessionPath, this);
    sleepWatch = g_dbus_connection_signal_subscribe(bus, kLogind, kManager, "PrepareForSleep",
                                                    kLogindPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                    onSleep, this, nullptr);
    powerWatch = g_dbus_connection_signal_subscribe(bus, kUpower, kProperties, "PropertiesChanged",
                                                    kUpowerPath, kUpower, G_DBUS_SIGNAL_FLAGS_NONE,
                                                    onPowerChanged, this, nullptr);
    g_dbus_connection_call(bus, kUpower, kUpowerPath, kProperties, "Get",
                           g_variant_new("(ss)", kUpower, "OnBattery"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancel, onBattery, this);
  }

  static void onSessionPath(GObject* source, GAsyncResult* res, gpointer data) {
    GError* err = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &err);
    if (!reply) {
      g_clear_error(&err); // no logind, or no such session: no lock notices
      return;
    }
    auto* self = static_cast<Impl*>(data);
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    self->sessionPath = path;
    g_variant_unref(reply);
    self->lockWatch = g_dbus_connection_signal_subscribe(
        self->bus, kLogind, kProperties, "PropertiesChanged", self->sessionPath.c_str(), kSession,
        G_DBUS_SIGNAL_FLAGS_NONE, onSessionChanged, self, nullptr);
  }

  static void onSessionChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant* params, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    bool locked = false;
    if (changedBool(params, "LockedHint", locked) && self->handlers.sessionLock)
      self->handlers.sessionLock(locked);
  }

  static void onSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* params, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(b)"))) return;
    gboolean start = FALSE;
    g_variant_get(params, "(b)", &start);
    if (self->handlers.sleep) self->handlers.sleep(start);
  }

  static void onPowerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* params, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    bool on = false;
    if (changedBool(params, "OnBattery", on)) self->ac = on ? AcLine::Offline : AcLine::Online;
  }

  static void onBattery(GObject* source, GAsyncResult* res, gpointer data) {
    GError* err = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &err);
    if (!reply) {
      g_clear_error(&err); // no UPower: the battery stays unknown
      return;
    }
    auto* self = static_cast<Impl*>(data);
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
      self->ac = g_variant_get_boolean(value) ? AcLine::Offline : AcLine::Online;
    if (value) g_variant_unref(value);
    g_variant_unref(reply);
  }
};

SystemBus::SystemBus(Handlers handlers) : impl_(std::make_unique<Impl>()) {
  impl_->handlers = std::move(handlers);
  if (systemBusMayBeThere()) g_bus_get(G_BUS_TYPE_SYSTEM, impl_->cancel, Impl::onBus, impl_.get());
}

SystemBus::~SystemBus() = default;

AcLine SystemBus::acLine() const { return impl_->ac; }

} // namespace vl
