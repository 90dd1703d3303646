// The screenshot dump in-process: the whole dump as the program runs it (a
// fresh sprite pack per shot), the same 49 frames drawn with one shared pack
// as the reference, and filling one pack from the art alone. Their
// difference is what loading the packs costs the dump.

#include "drawing/canvas.h"
#include "screens/renderer.h"
#include "shell/qa_dump.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Runs one dump with its result line sent to /dev/null.
int quietDump(const fs::path& folder, const vl::QaDumpSeam& seam) {
  std::fflush(stdout);
  const int saved = dup(1);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) dup2(null, 1);
  const int result = vl::runQaDump(folder.string(), seam);
  std::fflush(stdout);
  if (saved >= 0) dup2(saved, 1);
  if (saved >= 0) close(saved);
  if (null >= 0) close(null);
  return result;
}

vl::QaDumpSeam programSeam() {
  vl::QaDumpSeam seam;
  seam.home = VL_ASSET_HOME; // config/ and assets/ beside the program
  return seam;
}

void BM_QaDump(benchmark::State& state) {
  vl::test::TempDir dir;
  const vl::QaDumpSeam seam = programSeam();
  for (auto _ : state)
    if (quietDump(dir.path(), seam) != 0) state.SkipWithError("the dump failed");
}

// Only for this comparison: every frame drawn with the one pack loaded at
// the first shot, as renderFrame would draw it otherwise.
void BM_QaDumpOneSharedPack(benchmark::State& state) {
  vl::test::TempDir dir;
  for (auto _ : state) {
    vl::QaDumpSeam seam = programSeam();
    auto pack = std::make_shared<vl::Renderer2D::SpritePack>();
    auto loaded = std::make_shared<bool>(false);
    seam.draw = [pack, loaded](vl::Renderer2D& r, const vl::RenderModel& model, int32_t w, int32_t h,
                               const fs::path& file, float dpi) {
      if (!*loaded) r.loadSprites(*pack), *loaded = true;
      vl::CanvasTarget target = vl::makeImageTarget(w, h, dpi);
      if (!target.valid()) return false;
      r.clearBackgroundBitmaps();
      vl::UiHitAreas areas;
      r.drawScene(target, *pack, model, w * 96.0f / dpi, h * 96.0f / dpi, areas);
      r.clearBackgroundBitmaps();
      return vl::targetOk(target) && vl::writePng(target, file);
    };
    if (quietDump(dir.path(), seam) != 0) state.SkipWithError("the dump failed");
  }
}

void BM_LoadSpritesOnePack(benchmark::State& state) {
  vl::Renderer2D r;
  r.assetHome = VL_ASSET_HOME;
  for (auto _ : state) {
    vl::Renderer2D::SpritePack pack;
    r.loadSprites(pack);
    benchmark::DoNotOptimize(pack);
  }
}

BENCHMARK(BM_QaDump)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QaDumpOneSharedPack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadSpritesOnePack)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  // The pinned fonts, as in the tests, unless the caller chose others.
  setenv("FONTCONFIG_FILE", VL_PINNED_FONTS, 0);
  setenv("TZ", "UTC", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
