// The sprite pack: composing one member's look from cached parts, against
// cairo putting the same eight layers over each other untinted; and filling
// a fresh pack from the generated art, as every offscreen render does.

#include "drawing/sprite_pack.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Eight layers: a back item, arms under a t-shirt.
const char* kLook = "2,2,9,0,12,0,11,3,3,6";
// Painted in this order, so behind_3 lies at the bottom and acc_11 on top.
const char* kLayers[] = {"behind_3", "pants_0", "arms_0", "top_0", "skin_0", "back_3", "hair_2", "acc_11"};

void BM_ComposeLook(benchmark::State& state) {
  vl::WorldView view;
  view.assetHome = VL_ASSET_HOME;
  vl::Look look;
  vl::Look::parse(kLook, look);
  // This call ahead of the loop checks that the parts load and leaves them cached, so the loop
  // times composing alone. After SkipWithError the loop body does not run.
  if (view.composeLook(look).empty()) state.SkipWithError("the parts are missing");
  for (auto _ : state) {
    vl::Bitmap b = view.composeLook(look);
    benchmark::DoNotOptimize(b);
  }
}

void BM_CairoEightLayers(benchmark::State& state) {
  vl::WorldView view;
  view.assetHome = VL_ASSET_HOME;
  std::vector<cairo_surface_t*> layers;
  for (const char* name : kLayers) {
    const vl::WorldView::Pixels& p = view.partPixels(name);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(p.width), int(p.height));
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // The pixels are packed, p.width to a row, while cairo's rows start every stride bytes, so
    // rows are copied one by one. The flush before and the mark_dirty after are cairo's rule for
    // writing to surface memory directly.
    for (uint32_t y = 0; y < p.height; ++y)
      std::memcpy(data + y * size_t(stride), &p.pixels[y * p.width], p.width * 4);
    cairo_surface_mark_dirty(s);
    layers.push_back(s);
  }
  for (auto _ : state) {
    // A new surface starts transparent. Creating and freeing it is part of the measured time, as
    // composeLook too returns a bitmap by value each round.
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 112);
    cairo_t* cr = cairo_create(out);
    for (cairo_surface_t* l : layers) {
      cairo_set_source_surface(cr, l, 0, 0);
      cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(out);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(out));
    cairo_surface_destroy(out);
  }
  for (cairo_surface_t* l : layers) cairo_surface_destroy(l);
}

void BM_LoadSpritesFreshPack(benchmark::State& state) {
  vl::WorldView view;
  view.assetHome = VL_ASSET_HOME;
  for (auto _ : state) {
    // Declared inside the loop so that each round fills an empty pack; destroying it is timed too.
    vl::WorldView::SpritePack pack;
    view.loadSprites(pack);
    if (pack.tileset.empty()) state.SkipWithError("the art is missing");
    benchmark::DoNotOptimize(pack.walkSheets[9]);
  }
}

BENCHMARK(BM_ComposeLook)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoEightLayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSpritesFreshPack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
