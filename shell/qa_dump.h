#pragma once
// The screenshot dump: every screen of the interface drawn from the fixture
// house into qa_<n>_<name>.png files, without a window, a session, a
// profile or the network. One result line on standard output.

#include "drawing/hit_areas.h"
#include "drawing/render_model.h"
#include "platform/clock.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace vl {

class Renderer2D;

// One shot as the dump took it: number, name, the model, the hit areas of
// the frame (empty when it was not drawn), the file and whether it was
// written.
struct QaShot {
  int32_t number = 0;
  std::string_view name;
  const RenderModel* model = nullptr;
  const UiHitAreas* areas = nullptr;
  std::filesystem::path file;
  int32_t width = 0;
  int32_t height = 0;
  float dpi = 96;
  bool written = false;
};

// What tests and benchmarks change of the dump; the program passes none.
struct QaDumpSeam {
  // "now" of the fixture and of the renderer; unset: the real clock.
  Clock clock;
  // The folder that holds config/ and assets/; empty: config/ is found
  // through resolveConfigPath and the art beside the executable.
  std::filesystem::path home;
  // In place of Renderer2D::init without a window.
  std::function<bool(Renderer2D&)> init;
  // Told of every shot after its picture was attempted.
  std::function<void(const QaShot&)> shot;
  // In place of drawing and writing one picture (benchmarks only): the
  // renderer, the model, width, height, file and dpi; true when written.
  std::function<bool(Renderer2D&, const RenderModel&, int32_t, int32_t, const std::filesystem::path&,
                     float)>
      draw;
};

// The number of pictures a dump writes.
inline constexpr int32_t kQaShotCount = 49;

// The whole mode into folder (UTF-8): 0 when all pictures were written,
// else 1; prints "QA_DUMP_OK", "QA_DUMP_FAIL" or "QA_DUMP_INIT_FAIL".
int runQaDump(std::string_view folder);
int runQaDump(std::string_view folder, const QaDumpSeam& seam);

} // namespace vl
