#pragma once
// The pango context of the benchmarks' bare-cairo reference frames, with the
// canvas's text options: grey antialiasing, no hinting, 96 dpi.

#include <pango/pangocairo.h>

namespace vl::bench {

struct PangoSetup {
  PangoFontMap* map = nullptr;
  PangoContext* ctx = nullptr;

  PangoSetup() {
    map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    ctx = pango_font_map_create_context(map);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(ctx, o);
    cairo_font_options_destroy(o);
    pango_cairo_context_set_resolution(ctx, 96);
  }
  ~PangoSetup() {
    g_object_unref(ctx);
    g_object_unref(map);
  }
  PangoSetup(const PangoSetup&) = delete;
  PangoSetup& operator=(const PangoSetup&) = delete;
};

} // namespace vl::bench
