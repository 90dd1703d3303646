#pragma once
// The owner of every cairo, pango and GObject handle the canvas keeps. The
// library types are only declared here; their headers stay in the canvas's
// own .cpp files.

#include <utility>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;
typedef struct cairo_path cairo_path_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoAttrList PangoAttrList;

namespace vl::gfx {

// Reference counting of each handle type. Types without a retain() are
// owned by one Ref only and cannot be copied.
void retain(cairo_t* p);
void release(cairo_t* p);
void retain(cairo_surface_t* p);
void release(cairo_surface_t* p);
void retain(cairo_pattern_t* p);
void release(cairo_pattern_t* p);
void release(cairo_path_t* p);
void retain(PangoContext* p);
void release(PangoContext* p);
void retain(PangoFontMap* p);
void release(PangoFontMap* p);
void retain(PangoLayout* p);
void release(PangoLayout* p);
void release(PangoFontDescription* p);
void retain(PangoAttrList* p);
void release(PangoAttrList* p);

} // namespace vl::gfx

namespace vl {

// Holds one reference; releases it when reset or destroyed. A copy takes a
// reference of its own.
template <class T>
class Ref {
public:
  Ref() = default;
  // Takes over a reference the caller owns (a create or new call).
  explicit Ref(T* owned) : p_(owned) {}
  Ref(const Ref& o) : p_(o.p_) {
    if (p_) gfx::retain(p_);
  }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(const Ref& o) {
    if (this != &o) {
      Ref tmp(o);
      std::swap(p_, tmp.p_);
    }
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~Ref() { reset(); }

  // Adds a reference to a borrowed handle.
  static Ref borrow(T* p) {
    if (p) gfx::retain(p);
    return Ref(p);
  }

  void reset(T* owned = nullptr) {
    if (p_) gfx::release(p_);
    p_ = owned;
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

private:
  T* p_ = nullptr;
};

} // namespace vl
