// Any text a host sends as a match, read and drawn in the open match view:
// reading bounds what indexes, and drawing must stay defined for every value
// the reader keeps as read (scores, times, the winner, shot teams, far-off
// positions). The build's generated art is loaded once, so the players'
// figures are drawn too.

#include "drawing/builtin_sheet.h"
#include "drawing/stylesheet.h"
#include "host/match.h"
#include "model/json.h"
#include "screens/renderer.h"
#include "shell/qa_fixture.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

struct View {
  vl::css::Sheet sheet;
  vl::Renderer2D renderer;
  vl::RenderModel base;
  vl::CanvasTarget target = vl::makeImageTarget(800, 500, 96);
  vl::Renderer2D::SpritePack pack;

  View() {
    sheet.add(vl::css::builtinSheet(), "interno");
    renderer.sheet = &sheet;
    // Frozen at midday: the figures' walking frames and the clock never move.
    renderer.clock.monotonicMs = [] { return int64_t{1'000'000}; };
    renderer.clock.unixMs = [] { return int64_t{1'768'478'400'000}; };
    renderer.clock.localTime = [](int64_t) { return vl::LocalTime{2026, 1, 15, 12, 0, 0, 4, 14}; };
#ifdef VL_ASSET_HOME
    renderer.assetHome = VL_ASSET_HOME;
#endif
    renderer.init();
    renderer.loadSprites(pack);
    base = vl::qa::gamesModel(renderer.clock);
    base.openMatchId = 1;
  }
};

View* view = nullptr;

} // namespace

// Fontconfig keeps the font patterns pango asked for until the process ends,
// through pointers LeakSanitizer cannot follow (as scripts/lsan.supp says).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so.1\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  view = new View(); // one renderer and one set of pictures for the whole run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vl::JsonValue doc;
  if (!vl::JsonValue::parse(std::string_view(reinterpret_cast<const char*>(data), size), doc)) return 0;
  vl::RenderModel model = view->base;
  model.match = vl::Match::fromJson(doc);
  model.openMatchId = model.match.id != 0 ? model.match.id : 1;
  // The lobby list draws the same match as a row of the games view.
  model.matches = {model.match};
  vl::UiHitAreas areas;
  view->renderer.drawScene(view->target, view->pack, model, 800, 500, areas);
  model.openMatchId = 0;
  areas = vl::UiHitAreas();
  view->renderer.drawScene(view->target, view->pack, model, 800, 500, areas);
  return 0;
}
