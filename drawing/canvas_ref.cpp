/*
 * Forwards each retain() and release() overload to the cairo, GObject or pango call that counts or
 * frees that handle, so that Ref<T> reaches the right one through its pointer type alone.
 */
#include "drawing/canvas_ref.h"

#include <cairo.h>
#include <pango/pango.h>

namespace vl::gfx {

void retain(cairo_t* p) { cairo_reference(p); }
void release(cairo_t* p) { cairo_destroy(p); }
void retain(cairo_surface_t* p) { cairo_surface_reference(p); }
void release(cairo_surface_t* p) { cairo_surface_destroy(p); }
void retain(cairo_pattern_t* p) { cairo_pattern_reference(p); }
void release(cairo_pattern_t* p) { cairo_pattern_destroy(p); }
// cairo keeps no reference count on a path, so this frees it outright.
void release(cairo_path_t* p) { cairo_path_destroy(p); }
void retain(PangoContext* p) { g_object_ref(p); }
void release(PangoContext* p) { g_object_unref(p); }
void retain(PangoFontMap* p) { g_object_ref(p); }
void release(PangoFontMap* p) { g_object_unref(p); }
void retain(PangoLayout* p) { g_object_ref(p); }
void release(PangoLayout* p) { g_object_unref(p); }
void release(PangoFontDescription* p) { pango_font_description_free(p); }
void retain(PangoAttrList* p) { pango_attr_list_ref(p); }
void release(PangoAttrList* p) { pango_attr_list_unref(p); }

} // namespace vl::gfx
