#include "platform/x11_internal.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/screensaver.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace vl::x11 {

namespace {

bool present(xcb_connection_t* c, xcb_extension_t* ext) {
  const xcb_query_extension_reply_t* r = xcb_get_extension_data(c, ext);
  return r && r->present;
}

xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t a,
                                      uint32_t longs) {
  return xcb_get_property(c, 0, w, a, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
}

using Property = Reply<xcb_get_property_reply_t>;

Property property(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  return Property(xcb_get_property_reply(c, cookie, nullptr));
}

// The 32-bit values of a property; empty when missing or of another format.
std::vector<uint32_t> values32(const Property& p) {
  if (!p || p->format != 32) return {};
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p.get()));
  const int n = xcb_get_property_value_length(p.get()) / 4;
  return std::vector<uint32_t>(v, v + std::max(n, 0));
}

std::string bytes8(const Property& p) {
  if (!p || p->format != 8) return {};
  const char* v = static_cast<const char*>(xcb_get_property_value(p.get()));
  return std::string(v, static_cast<size_t>(std::max(xcb_get_property_value_length(p.get()), 0)));
}

std::string latin1ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

bool contains(const std::vector<uint32_t>& v, uint32_t x) {
  return x != 0 && std::find(v.begin(), v.end(), x) != v.end();
}

} // namespace

Display::Display(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Display::~Display() = default;

std::shared_ptr<Display> Display::open(const std::string& name) {
  int screenNum = 0;
  auto impl = std::make_unique<Impl>();
  impl->c = xcb_connect(name.empty() ? nullptr : name.c_str(), &screenNum);
  xcb_connection_t* c = impl->c;
  if (!c || xcb_connection_has_error(c)) return nullptr;

  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNum && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return nullptr;
  impl->root = it.data->root;
  impl->screen = {0, 0, it.data->width_in_pixels, it.data->height_in_pixels};
  bool format24 = false, format30 = false;
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == 24) format24 = f.data->bits_per_pixel == 32;
    if (f.data->depth == 30) format30 = f.data->bits_per_pixel == 32;
  }
  const bool lsb = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  impl->imageFormatOk = format24 && lsb;
  impl->rootDepth = it.data->root_depth;
  // Where depth 30's channels lie, from its true-colour visual.
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(it.data); d.rem && format30 && lsb;
       xcb_depth_next(&d)) {
    if (d.data->depth != 30) continue;
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR) continue;
      const uint32_t masks[3] = {v.data->blue_mask, v.data->green_mask, v.data->red_mask};
      bool ok = true;
      for (uint32_t m : masks) ok = ok && m != 0 && std::popcount(m) >= 8 && std::popcount(m) <= 16 &&
                                    ((m >> std::countr_zero(m)) & ((m >> std::countr_zero(m)) + 1)) == 0;
      if (!ok) continue;
      std::copy(masks, masks + 3, impl->deepMasks);
      impl->deep = true;
      break;
    }
  }

  // Presence first, then each version agreed, before any other request of
  // an extension: XFixes before Damage, whose regions are XFixes regions.
  xcb_prefetch_extension_data(c, &xcb_shm_id);
  xcb_prefetch_extension_data(c, &xcb_composite_id);
  xcb_prefetch_extension_data(c, &xcb_xfixes_id);
  xcb_prefetch_extension_data(c, &xcb_damage_id);
  xcb_prefetch_extension_data(c, &xcb_randr_id);
  xcb_prefetch_extension_data(c, &xcb_screensaver_id);
  xcb_prefetch_extension_data(c, &xcb_res_id);
  const bool hasShm = present(c, &xcb_shm_id), hasComposite = present(c, &xcb_composite_id),
             hasXFixes = present(c, &xcb_xfixes_id), hasDamage = present(c, &xcb_damage_id),
             hasRandr = present(c, &xcb_randr_id), hasSaver = present(c, &xcb_screensaver_id),
             hasRes = present(c, &xcb_res_id);
  xcb_shm_query_version_cookie_t shmC{};
  xcb_composite_query_version_cookie_t compC{};
  xcb_xfixes_query_version_cookie_t fixC{};
  xcb_damage_query_version_cookie_t dmgC{};
  xcb_randr_query_version_cookie_t rrC{};
  xcb_screensaver_query_version_cookie_t saverC{};
  xcb_res_query_version_cookie_t resC{};
  if (hasShm) shmC = xcb_shm_query_version(c);
  if (hasComposite) compC = xcb_composite_query_version(c, 0, 4);
  if (hasXFixes) fixC = xcb_xfixes_query_version(c, 5, 0);
  if (hasDamage) dmgC = xcb_damage_query_version(c, 1, 1);
  if (hasRandr) rrC = xcb_randr_query_version(c, 1, 6);
  if (hasSaver) saverC = xcb_screensaver_query_version(c, 1, 1);
  if (hasRes) resC = xcb_res_query_version(c, 1, 2);

  const char* names[] = {"_NET_CLIENT_LIST_STACKING", "_NET_CURRENT_DESKTOP", "_NET_WM_DESKTOP",
                         "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_PID", "_NET_WM_NAME",
                         "UTF8_STRING", "_NET_FRAME_EXTENTS", "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK",
                         "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
                         "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_SPLASH",
                         "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_ACTIVE_WINDOW", "WM_CLIENT_LEADER"};
  constexpr size_t kNames = sizeof(names) / sizeof(names[0]);
  xcb_intern_atom_cookie_t atomC[kNames];
  for (size_t i = 0; i < kNames; ++i)
    atomC[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);

  if (hasShm) impl->shm = Reply<xcb_shm_query_version_reply_t>(xcb_shm_query_version_reply(c, shmC, nullptr)) != nullptr;
  if (hasComposite) {
    Reply<xcb_composite_query_version_reply_t> r(xcb_composite_query_version_reply(c, compC, nullptr));
    impl->composite = r && (r->major_version > 0 || r->minor_version >= 2);
  }
  uint32_t fixMajor = 0;
  if (hasXFixes) {
    Reply<xcb_xfixes_query_version_reply_t> r(xcb_xfixes_query_version_reply(c, fixC, nullptr));
    if (r) fixMajor = r->major_version;
    impl->xfixes = fixMajor >= 1;
  }
  if (hasDamage) {
    Reply<xcb_damage_query_version_reply_t> r(xcb_damage_query_version_reply(c, dmgC, nullptr));
    impl->damage = r && r->major_version >= 1 && fixMajor >= 2;
  }
  if (hasRandr) {
    Reply<xcb_randr_query_version_reply_t> r(xcb_randr_query_version_reply(c, rrC, nullptr));
    impl->randr15 = r && (r->major_version > 1 || (r->major_version == 1 && r->minor_version >= 5));
  }
  if (hasSaver)
    impl->screenSaver = Reply<xcb_screensaver_query_version_reply_t>(
                            xcb_screensaver_query_version_reply(c, saverC, nullptr)) != nullptr;
  if (hasRes) {
    Reply<xcb_res_query_version_reply_t> r(xcb_res_query_version_reply(c, resC, nullptr));
    impl->res = r && (r->server_major > 1 || (r->server_major == 1 && r->server_minor >= 2));
  }
  xcb_atom_t atoms[kNames] = {};
  for (size_t i = 0; i < kNames; ++i) {
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, atomC[i], nullptr));
    atoms[i] = r ? r->atom : 0;
  }
  Atoms& a = impl->atoms;
  a.clientListStacking = atoms[0];
  a.currentDesktop = atoms[1];
  a.wmDesktop = atoms[2];
  a.wmState = atoms[3];
  a.wmStateHidden = atoms[4];
  a.wmPid = atoms[5];
  a.wmName = atoms[6];
  a.utf8String = atoms[7];
  a.frameExtents = atoms[8];
  a.wmWindowType = atoms[9];
  for (size_t i = 0; i < 7; ++i) a.toolTypes[i] = atoms[10 + i];
  a.activeWindow = atoms[17];
  a.clientLeader = atoms[18];
  if (xcb_connection_has_error(c)) return nullptr;
  return std::shared_ptr<Display>(new Display(std::move(impl)));
}

bool Display::broken() const { return xcb_connection_has_error(impl_->c) != 0; }
bool Display::hasShm() const { return impl_->shm; }
bool Display::hasComposite() const { return impl_->composite; }
bool Display::hasDamage() const { return impl_->damage; }
bool Display::hasXFixes() const { return impl_->xfixes; }
bool Display::hasMonitorList() const { return impl_->randr15; }
bool Display::hasScreenSaver() const { return impl_->screenSaver; }
uint32_t Display::root() const { return impl_->root; }
DesktopRect Display::screen() const { return impl_->screen; }

std::vector<DesktopMonitor> Display::monitors() {
  std::vector<DesktopMonitor> out;
  if (!impl_->randr15) {
    out.push_back({kWholeScreen, true, impl_->screen, impl_->rootDepth});
    return out;
  }
  xcb_connection_t* c = impl_->c;
  Reply<xcb_randr_get_monitors_reply_t> r(
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, impl_->root, 1), nullptr));
  if (!r) return out;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
       xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t* m = it.data;
    out.push_back({m->name, m->primary != 0, {m->x, m->y, m->width, m->height}, impl_->rootDepth});
  }
  return out;
}

namespace {

int32_t pidOf(const Property& p) {
  const auto v = values32(p);
  return v.empty() ? 0 : static_cast<int32_t>(std::min<uint32_t>(v[0], INT32_MAX));
}

int32_t ownerPid(const xcb_res_query_client_ids_reply_t* r) {
  for (auto it = xcb_res_query_client_ids_ids_iterator(r); it.rem; xcb_res_client_id_value_next(&it)) {
    if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
    if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
    const uint32_t pid = *xcb_res_client_id_value_value(it.data);
    return static_cast<int32_t>(std::min<uint32_t>(pid, INT32_MAX));
  }
  return 0;
}

// A window without _NET_WM_PID: its client leader's, else the process the
// server saw create it (X-Resource knows it for local clients only); 0 when
// neither tells.
void resolvePids(Display::Impl& d, std::vector<DesktopWindow>& windows, const std::vector<uint32_t>& leaders) {
  xcb_connection_t* c = d.c;
  struct Asked {
    size_t at;
    bool leader;
    xcb_get_property_cookie_t leaderPid;
    xcb_res_query_client_ids_cookie_t owner;
  };
  std::vector<Asked> asked;
  size_t k = 0;
  for (size_t i = 0; i < windows.size(); ++i) {
    if (windows[i].pid != 0) continue;
    const uint32_t leader = k < leaders.size() ? leaders[k] : 0;
    ++k;
    Asked q{i, leader != 0 && leader != windows[i].id, {}, {}};
    if (q.leader) q.leaderPid = askProperty(c, leader, d.atoms.wmPid, 1);
    if (d.res) {
      const xcb_res_client_id_spec_t spec{static_cast<uint32_t>(windows[i].id),
                                          XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
      q.owner = xcb_res_query_client_ids(c, 1, &spec);
    }
    asked.push_back(q);
  }
  for (const Asked& q : asked) {
    int32_t pid = q.leader ? pidOf(property(c, q.leaderPid)) : 0;
    if (d.res) {
      Reply<xcb_res_query_client_ids_reply_t> r(xcb_res_query_client_ids_reply(c, q.owner, nullptr));
      if (pid == 0 && r) pid = ownerPid(r.get());
    }
    windows[q.at].pid = pid;
  }
}

} // namespace

std::vector<DesktopWindow> Display::clientWindows() {
  xcb_connection_t* c = impl_->c;
  const Atoms& a = impl_->atoms;
  const auto stackC = askProperty(c, impl_->root, a.clientListStacking, 65536);
  const auto deskC = askProperty(c, impl_->root, a.currentDesktop, 1);
  std::vector<uint32_t> ids = values32(property(c, stackC));
  const std::vector<uint32_t> current = values32(property(c, deskC));
  // EWMH orders the list bottom to top; the top comes first here.
  std::reverse(ids.begin(), ids.end());

  struct Asked {
    xcb_get_window_attributes_cookie_t attrs;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t place;
    xcb_get_property_cookie_t state, pid, transient, type, netName, name, desktop, extents, leader;
  };
  std::vector<Asked> asked;
  asked.reserve(ids.size());
  for (uint32_t w : ids) {
    asked.push_back({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                     xcb_translate_coordinates(c, w, impl_->root, 0, 0),
                     askProperty(c, w, a.wmState, 64), askProperty(c, w, a.wmPid, 1),
                     askProperty(c, w, XCB_ATOM_WM_TRANSIENT_FOR, 1),
                     askProperty(c, w, a.wmWindowType, 64), askProperty(c, w, a.wmName, 512),
                     askProperty(c, w, XCB_ATOM_WM_NAME, 512), askProperty(c, w, a.wmDesktop, 1),
                     askProperty(c, w, a.frameExtents, 4), askProperty(c, w, a.clientLeader, 1)});
  }

  std::vector<DesktopWindow> out;
  std::vector<uint32_t> leaders; // of the windows without _NET_WM_PID, in order
  std::vector<std::pair<size_t, uint32_t>> unsure; // owners that are no client window
  for (size_t i = 0; i < ids.size(); ++i) {
    const Asked& q = asked[i];
    Reply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(c, q.attrs, nullptr));
    Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, q.geometry, nullptr));
    Reply<xcb_translate_coordinates_reply_t> pos(xcb_translate_coordinates_reply(c, q.place, nullptr));
    const Property state = property(c, q.state), pid = property(c, q.pid),
                   transient = property(c, q.transient), type = property(c, q.type),
                   netName = property(c, q.netName), name = property(c, q.name),
                   desktop = property(c, q.desktop), extents = property(c, q.extents),
                   leader = property(c, q.leader);
    if (!attrs) continue; // BadWindow: gone since the list was written
    DesktopWindow w;
    w.id = ids[i];
    w.viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    w.hidden = contains(values32(state), a.wmStateHidden);
    const auto pids = values32(pid);
    w.pid = pids.empty() ? 0 : static_cast<int32_t>(std::min<uint32_t>(pids[0], INT32_MAX));
    if (w.pid == 0) {
      const auto lead = values32(leader);
      leaders.push_back(lead.empty() ? 0u : lead[0]);
    }
    // Transient for None or the root means no owner; one for a window
    // that does not exist is settled below.
    const auto owner = values32(transient);
    if (!owner.empty() && owner[0] != 0 && owner[0] != impl_->root) {
      w.owned = true;
      if (std::find(ids.begin(), ids.end(), owner[0]) == ids.end()) unsure.push_back({out.size(), owner[0]});
    }
    w.depth = geo ? geo->depth : 0;
    for (uint32_t t : values32(type))
      for (xcb_atom_t tool : a.toolTypes)
        if (t != 0 && t == tool) w.toolType = true;
    w.title = bytes8(netName);
    if (w.title.empty()) {
      w.title = bytes8(name);
      if (name && name->type != a.utf8String) w.title = latin1ToUtf8(w.title);
    }
    if (geo && pos) {
      w.hasRect = true;
      w.rect = {pos->dst_x, pos->dst_y, geo->width, geo->height};
      const auto ext = values32(extents); // left, right, top, bottom
      if (ext.size() == 4 && std::all_of(ext.begin(), ext.end(), [](uint32_t e) { return e < 65536; })) {
        w.rect.x -= static_cast<int32_t>(ext[0]);
        w.rect.y -= static_cast<int32_t>(ext[2]);
        w.rect.width += static_cast<int32_t>(ext[0] + ext[1]);
        w.rect.height += static_cast<int32_t>(ext[2] + ext[3]);
      }
    }
    // On every desktop (0xFFFFFFFF) or without the property: not cloaked.
    const auto on = values32(desktop);
    w.cloaked = !on.empty() && on[0] != 0xFFFFFFFFu && !current.empty() && on[0] != current[0];
    out.push_back(std::move(w));
  }
  // An owner the client list does not name may still exist (an unmapped
  // group leader); one round trip for all of them.
  std::vector<xcb_get_geometry_cookie_t> ownerC;
  ownerC.reserve(unsure.size());
  for (const auto& [at, owner] : unsure) ownerC.push_back(xcb_get_geometry(c, owner));
  for (size_t i = 0; i < unsure.size(); ++i)
    out[unsure[i].first].owned = Reply<xcb_get_geometry_reply_t>(xcb_get_geometry_reply(c, ownerC[i], nullptr)) != nullptr;
  resolvePids(*impl_, out, leaders);
  impl_->drainEvents();
  return out;
}

DesktopPresence Display::presence() {
  xcb_connection_t* c = impl_->c;
  const Atoms& a = impl_->atoms;
  DesktopPresence out;
  const auto stackC = askProperty(c, impl_->root, a.clientListStacking, 65536);
  const auto activeC = askProperty(c, impl_->root, a.activeWindow, 1);
  xcb_screensaver_query_info_cookie_t idleC{};
  if (impl_->screenSaver) idleC = xcb_screensaver_query_info(c, impl_->root);
  std::vector<uint32_t> ids = values32(property(c, stackC));
  std::reverse(ids.begin(), ids.end()); // top first
  const auto active = values32(property(c, activeC));
  if (impl_->screenSaver) {
    Reply<xcb_screensaver_query_info_reply_t> r(xcb_screensaver_query_info_reply(c, idleC, nullptr));
    if (r) out.idleMs = r->ms_since_user_input;
  }

  struct Asked {
    xcb_get_property_cookie_t pid, netName, name;
  };
  std::vector<Asked> asked;
  asked.reserve(ids.size());
  for (uint32_t w : ids)
    asked.push_back({askProperty(c, w, a.wmPid, 1), askProperty(c, w, a.wmName, 512),
                     askProperty(c, w, XCB_ATOM_WM_NAME, 512)});
  const uint32_t activeId = active.empty() ? 0 : active[0];
  xcb_get_property_cookie_t activePidC{};
  if (activeId != 0) activePidC = askProperty(c, activeId, a.wmPid, 1);

  for (size_t i = 0; i < ids.size(); ++i) {
    const Property pid = property(c, asked[i].pid), netName = property(c, asked[i].netName),
                   name = property(c, asked[i].name);
    // A window gone since the list was written answers with errors only.
    if (!pid && !netName && !name) continue;
    DesktopWindow w;
    w.id = ids[i];
    w.pid = pidOf(pid);
    w.title = bytes8(netName);
    if (w.title.empty()) {
      w.title = bytes8(name);
      if (name && name->type != a.utf8String) w.title = latin1ToUtf8(w.title);
    }
    out.windows.push_back(std::move(w));
  }
  if (activeId != 0) out.activePid = pidOf(property(c, activePidC));
  impl_->drainEvents();
  return out;
}

WindowPlace Display::place(uint32_t window) {
  xcb_connection_t* c = impl_->c;
  const auto attrsC = xcb_get_window_attributes(c, window);
  const auto geoC = xcb_get_geometry(c, window);
  const auto posC = xcb_translate_coordinates(c, window, impl_->root, 0, 0);
  const auto stateC = askProperty(c, window, impl_->atoms.wmState, 64);
  Reply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(c, attrsC, nullptr));
  Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, geoC, nullptr));
  Reply<xcb_translate_coordinates_reply_t> pos(xcb_translate_coordinates_reply(c, posC, nullptr));
  const Property state = property(c, stateC);
  WindowPlace p;
  if (!attrs || !geo || !pos) return p;
  p.exists = true;
  p.viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
  p.hidden = contains(values32(state), impl_->atoms.wmStateHidden);
  p.depth = geo->depth;
  p.rect = {pos->dst_x, pos->dst_y, geo->width, geo->height};
  return p;
}

Cursor Display::cursor() {
  Cursor out;
  if (!impl_->xfixes) return out;
  xcb_connection_t* c = impl_->c;
  Reply<xcb_xfixes_get_cursor_image_reply_t> r(
      xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
  if (!r) return out;
  const int n = xcb_xfixes_get_cursor_image_cursor_image_length(r.get());
  if (n < static_cast<int>(r->width) * r->height) return out;
  const uint32_t* px = xcb_xfixes_get_cursor_image_cursor_image(r.get());
  out.valid = true;
  out.x = r->x;
  out.y = r->y;
  out.width = r->width;
  out.height = r->height;
  out.xhot = r->xhot;
  out.yhot = r->yhot;
  out.serial = r->cursor_serial;
  out.argb.assign(px, px + static_cast<size_t>(r->width) * r->height);
  return out;
}

void Display::Impl::toBgrx(uint8_t depth, const uint8_t* src, uint8_t* dst, size_t pixels) const {
  if (depth != 30) {
    if (src != dst) std::memcpy(dst, src, pixels * 4);
    return;
  }
  // The top 8 bits of each channel, moved to its byte: whole words, which
  // the compiler turns into vector shifts.
  const int b = std::countr_zero(deepMasks[0]) + std::popcount(deepMasks[0]) - 8;
  const int g = std::countr_zero(deepMasks[1]) + std::popcount(deepMasks[1]) - 8;
  const int r = std::countr_zero(deepMasks[2]) + std::popcount(deepMasks[2]) - 8;
  for (size_t i = 0; i < pixels; ++i) {
    uint32_t v;
    std::memcpy(&v, src + i * 4, 4);
    const uint32_t o = ((v >> b) & 0xFFu) | ((v >> g) & 0xFFu) << 8 | ((v >> r) & 0xFFu) << 16 | 0xFF000000u;
    std::memcpy(dst + i * 4, &o, 4);
  }
}

bool Display::readableDepth(uint8_t depth) const { return impl_->readable(depth); }
uint8_t Display::rootDepth() const { return impl_->rootDepth; }

bool Display::getImage(uint32_t drawable, const DesktopRect& area, uint8_t* dst, int32_t stride) {
  constexpr int32_t kMin = std::numeric_limits<int16_t>::min(), kMax = std::numeric_limits<int16_t>::max();
  if (area.width <= 0 || area.height <= 0 || area.width > 65535 ||
      area.height > 65535 || area.x < kMin || area.x > kMax || area.y < kMin || area.y > kMax)
    return false;
  xcb_connection_t* c = impl_->c;
  Reply<xcb_get_image_reply_t> r(xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(area.x),
                    static_cast<int16_t>(area.y), static_cast<uint16_t>(area.width),
                    static_cast<uint16_t>(area.height), ~0u),
      nullptr));
  if (!r || !impl_->readable(r->depth)) return false;
  const size_t row = static_cast<size_t>(area.width) * 4;
  if (static_cast<size_t>(xcb_get_image_data_length(r.get())) < row * static_cast<size_t>(area.height))
    return false;
  const uint8_t* src = xcb_get_image_data(r.get());
  for (int32_t y = 0; y < area.height; ++y)
    impl_->toBgrx(r->depth, src + static_cast<size_t>(y) * row, dst + static_cast<ptrdiff_t>(y) * stride,
                  static_cast<size_t>(area.width));
  return true;
}

} // namespace vl::x11
