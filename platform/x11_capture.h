#pragma once
// The capture pieces of the X layer, each held on one Display: an MIT-SHM
// image, a Damage watch and a Composite redirection with its named pixmap.

#include "platform/x11_display.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vl::x11 {

// A shared-memory segment the server writes images into.
class ShmImage {
public:
  // Null when MIT-SHM is missing, no segment can be made, or the server
  // refuses the checked attach (a client in another IPC namespace).
  static std::unique_ptr<ShmImage> attach(std::shared_ptr<Display> display, size_t bytes);
  ~ShmImage();
  ShmImage(const ShmImage&) = delete;
  ShmImage& operator=(const ShmImage&) = delete;

  // The area of a window or pixmap as rows of width * 4 bytes of BGRX at
  // data(). False when the request fails or the depth cannot be read.
  bool read(uint32_t drawable, const DesktopRect& area);

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

private:
  ShmImage() = default;
  std::shared_ptr<Display> display_;
  uint32_t segment_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// What changed in a window (and its children) since the last look.
class DamageWatch {
public:
  // Null without Damage and XFixes, or when the drawable is gone.
  static std::unique_ptr<DamageWatch> watch(std::shared_ptr<Display> display, uint32_t drawable);
  ~DamageWatch();
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;

  // Takes all damage since the last call; true when some of it lies inside
  // area (drawable coordinates), or anywhere when area is null.
  bool take(const DesktopRect* area);

private:
  DamageWatch() = default;
  std::shared_ptr<Display> display_;
  uint32_t damage_ = 0;
  uint32_t region_ = 0;
};

// A window redirected off screen (automatically: the server still shows
// it), so its own pixels stay readable while covered.
class Redirect {
public:
  // Null without Composite or when the redirection is refused.
  static std::unique_ptr<Redirect> window(std::shared_ptr<Display> display, uint32_t window);
  ~Redirect();
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

  // The window's pixmap, named again when its size changed or renew is set
  // (a window mapped again gets a new one); 0 when it cannot be named (the
  // window is not viewable).
  uint32_t pixmap(int32_t width, int32_t height, bool renew);

private:
  Redirect() = default;
  std::shared_ptr<Display> display_;
  uint32_t window_ = 0;
  uint32_t pixmap_ = 0;
  int32_t width_ = 0, height_ = 0;
};

} // namespace vl::x11
