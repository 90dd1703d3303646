#pragma once
// Shapes of the benchmarks' bare-cairo reference frames (a benchmark is no
// part of the program, so it may include cairo): the paths of kIcons, a
// rounded rectangle and a sprite blit.

#include "drawing/canvas_icons.h"
#include "drawing/geometry.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vl::bench {

// The icons of kIcons as cairo paths, in table order; the caller destroys them.
inline std::vector<cairo_path_t*> iconPaths() {
  std::vector<cairo_path_t*> out;
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  for (const IconDef& d : kIcons) {
    cairo_new_path(cr);
    for (const IconFigure& f : parseIconPath(d.path).figures) {
      cairo_move_to(cr, f.startX, f.startY);
      for (const IconSegment& g : f.segments)
        g.curve ? cairo_curve_to(cr, g.x1, g.y1, g.x2, g.y2, g.x, g.y) : cairo_line_to(cr, g.x, g.y);
      if (f.closed) cairo_close_path(cr);
    }
    out.push_back(cairo_copy_path(cr));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return out;
}

inline void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The source rectangle {sx, sy, sw, sh} of a surface stretched into dest
// without smoothing, as sprites and tiles are drawn.
inline void blit(cairo_t* cr, cairo_surface_t* surface, const RectF& dest, double sx, double sy, double sw,
                 double sh) {
  cairo_pattern_t* p = cairo_pattern_create_for_surface(surface);
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, sx, sy);
  cairo_matrix_scale(&m, sw / dest.w, sh / dest.h);
  cairo_matrix_translate(&m, -dest.x, -dest.y);
  cairo_pattern_set_matrix(p, &m);
  cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, dest.x, dest.y, dest.w, dest.h);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

} // namespace vl::bench
