#include "platform/x11_capture.h"
#include "platform/x11_internal.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <limits>

namespace vl::x11 {

namespace {

bool fitsRequest(const DesktopRect& a) {
  constexpr int32_t kMin = std::numeric_limits<int16_t>::min(), kMax = std::numeric_limits<int16_t>::max();
  return a.width > 0 && a.height > 0 && a.width <= 65535 && a.height <= 65535 && a.x >= kMin &&
         a.x <= kMax && a.y >= kMin && a.y <= kMax;
}

bool overlaps(const xcb_rectangle_t& r, const DesktopRect& a) {
  return r.x < a.x + a.width && a.x < r.x + r.width && r.y < a.y + a.height && a.y < r.y + r.height;
}

} // namespace

std::unique_ptr<ShmImage> ShmImage::attach(std::shared_ptr<Display> display, size_t bytes) {
  if (!display || !display->hasShm() || bytes == 0) return nullptr;
  Display::Impl& d = display->impl();
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* addr = shmat(id, nullptr, 0);
  if (addr == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return nullptr;
  }
  const uint32_t seg = xcb_generate_id(d.c);
  Reply<xcb_generic_error_t> err(xcb_request_check(d.c, xcb_shm_attach_checked(d.c, seg, static_cast<uint32_t>(id), 0)));
  // Marked for removal at once: the segment goes when both sides detach,
  // also if this process dies.
  shmctl(id, IPC_RMID, nullptr);
  if (err || xcb_connection_has_error(d.c)) {
    shmdt(addr);
    return nullptr;
  }
  std::unique_ptr<ShmImage> img(new ShmImage());
  img->display_ = std::move(display);
  img->segment_ = seg;
  img->data_ = static_cast<uint8_t*>(addr);
  img->size_ = bytes;
  return img;
}

ShmImage::~ShmImage() {
  Display::Impl& d = display_->impl();
  xcb_shm_detach(d.c, segment_);
  // The server must have let go before the memory is unmapped here.
  free(xcb_get_input_focus_reply(d.c, xcb_get_input_focus(d.c), nullptr));
  shmdt(data_);
}

bool ShmImage::read(uint32_t drawable, const DesktopRect& area) {
  Display::Impl& d = display_->impl();
  if (!fitsRequest(area)) return false;
  const size_t need = static_cast<size_t>(area.width) * static_cast<size_t>(area.height) * 4;
  if (need > size_) return false;
  Reply<xcb_shm_get_image_reply_t> r(xcb_shm_get_image_reply(
      d.c,
      xcb_shm_get_image(d.c, drawable, static_cast<int16_t>(area.x), static_cast<int16_t>(area.y),
                        static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.height), ~0u,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
      nullptr));
  if (!r || !d.readable(r->depth) || r->size < need) return false;
  // Deep colour comes down to 8 bits a channel in place.
  if (r->depth == 30) d.toBgrx(30, data_, data_, need / 4);
  return true;
}

std::unique_ptr<DamageWatch> DamageWatch::watch(std::shared_ptr<Display> display, uint32_t drawable) {
  if (!display || !display->hasDamage()) return nullptr;
  Display::Impl& d = display->impl();
  const uint32_t damage = xcb_generate_id(d.c);
  Reply<xcb_generic_error_t> err(xcb_request_check(
      d.c, xcb_damage_create_checked(d.c, damage, drawable, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)));
  if (err) return nullptr;
  std::unique_ptr<DamageWatch> w(new DamageWatch());
  w->region_ = xcb_generate_id(d.c);
  xcb_xfixes_create_region(d.c, w->region_, 0, nullptr);
  w->display_ = std::move(display);
  w->damage_ = damage;
  return w;
}

DamageWatch::~DamageWatch() {
  Display::Impl& d = display_->impl();
  xcb_damage_destroy(d.c, damage_);
  xcb_xfixes_destroy_region(d.c, region_);
  xcb_flush(d.c);
}

bool DamageWatch::take(const DesktopRect* area) {
  Display::Impl& d = display_->impl();
  xcb_damage_subtract(d.c, damage_, XCB_NONE, region_);
  Reply<xcb_xfixes_fetch_region_reply_t> r(
      xcb_xfixes_fetch_region_reply(d.c, xcb_xfixes_fetch_region(d.c, region_), nullptr));
  // The report events only say "something"; the region says where.
  d.drainEvents();
  if (!r) return false;
  const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(r.get());
  const int n = xcb_xfixes_fetch_region_rectangles_length(r.get());
  for (int i = 0; i < n; ++i)
    if (rects[i].width > 0 && rects[i].height > 0 && (!area || overlaps(rects[i], *area))) return true;
  return false;
}

std::unique_ptr<Redirect> Redirect::window(std::shared_ptr<Display> display, uint32_t window) {
  if (!display || !display->hasComposite()) return nullptr;
  Display::Impl& d = display->impl();
  Reply<xcb_generic_error_t> err(xcb_request_check(
      d.c, xcb_composite_redirect_window_checked(d.c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
  if (err) return nullptr;
  std::unique_ptr<Redirect> r(new Redirect());
  r->display_ = std::move(display);
  r->window_ = window;
  return r;
}

Redirect::~Redirect() {
  Display::Impl& d = display_->impl();
  if (pixmap_) xcb_free_pixmap(d.c, pixmap_);
  xcb_composite_unredirect_window(d.c, window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  xcb_flush(d.c);
}

uint32_t Redirect::pixmap(int32_t width, int32_t height, bool renew) {
  if (pixmap_ && !renew && width == width_ && height == height_) return pixmap_;
  Display::Impl& d = display_->impl();
  if (pixmap_) xcb_free_pixmap(d.c, pixmap_);
  pixmap_ = xcb_generate_id(d.c);
  Reply<xcb_generic_error_t> err(
      xcb_request_check(d.c, xcb_composite_name_window_pixmap_checked(d.c, window_, pixmap_)));
  if (err) {
    pixmap_ = 0;
    return 0;
  }
  width_ = width;
  height_ = height;
  return pixmap_;
}

} // namespace vl::x11
