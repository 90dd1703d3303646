// Whole frames of the chat view and two arenas through Renderer2D, each
// against a reference written here in raw cairo and pango with the same
// counts: the recorded operations of one real frame replayed by hand (every
// text a fresh layout, wrapped where the frame wraps), and for the chat also
// a fresh wrapped layout of every message of the channel, as the list lays
// them all out every frame. 1120 x 740 DIPs at 96 and 144 dpi, pinned fonts,
// the generated art, a frozen clock.
//   scenes: 0 the chat with 200 messages in "general" (five authors, links,
//           mentions, a day change); 1 balloons 4v4 in play; 2 light cycles
//           with every cell a trail.
//   kept: the message list keeps the last frame's layouts (1) or not (0).
//   build/<dir>/bench/bench_chat_games

#include "bench/cairo_shapes.h"
#include "bench/pango_context.h"
#include "model/catalog.h"
#include "screens/renderer.h"
#include "shell/qa_fixture.h"
#include "tests/support/screens/frame_seam.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vl;

constexpr int64_t kNowMs = 1'768'478'400'000; // midday, 15 January 2026 (UTC)
constexpr int64_t kMonoMs = 5'000'000;

// Starts from the real clock and replaces two of its sources, so whatever else Clock holds stays
// real. Frames that depend on these two times come out the same from run to run.
Clock frozenClock() {
  Clock c = realClock();
  c.monotonicMs = [] { return kMonoMs; };
  c.unixMs = [] { return kNowMs; };
  return c;
}

// Keeps the users and the rest of the fixture and replaces only its messages. The ids in kAuthors
// have to exist among the fixture's users, since the name is looked up with at.
RenderModel chatScene() {
  RenderModel m = qa::chatModel(frozenClock());
  m.house.chat.clear();
  static const char* const kAuthors[] = {"u_norte", "u_sur", "u_este", "u_oeste", "u_6"};
  static const char* const kTexts[] = {
      "Buenas, ¿sale algo hoy?",
      "@Norte mirá esta jugada https://clips.twitch.tv/MateAmargoAlUltimoMinuto",
      "Yo me sumo. Termino de compilar esto y entro, que hace una hora que estoy peleando con el linker y no "
      "quiero dejarlo por la mitad.",
      "@todos a las 22 en el server, https://ejemplo.com/reglas y no tilteen",
      "Dale, yo llevo el mate",
  };
  // Times rise with the index, with one change of day in UTC: message 0 is at 08:40 on the 14th,
  // message 99 at 10:19, message 100 at 10:20 on the 15th and message 199 at 11:59. Author and
  // text follow different cycles, so message 7 is by u_oeste with the third text.
  for (int i = 0; i < 200; ++i) {
    ChatMessage c;
    c.id = uint64_t(i + 1);
    c.channel = "general";
    c.authorId = kAuthors[(i / 2) % 5]; // pairs of one author share a header
    c.author = m.house.users.at(c.authorId).name;
    c.text = kTexts[i % 5];
    // The first hundred yesterday, the rest today, a minute apart.
    c.ts = kNowMs - int64_t(200 - i) * 60'000 - (i < 100 ? 86'400'000 : 0);
    m.house.chat.push_back(c);
  }
  return m;
}

// The open match id and the match itself are set together, so that the model names the same match
// in both places.
RenderModel arenaScene(const Match& match) {
  RenderModel m = qa::gamesModel(frozenClock());
  m.openMatchId = match.id;
  m.match = match;
  return m;
}

// 0 is the chat, 1 the balloons, and any other number the light cycles. BM_Frame and BM_Reference
// both build their model here, so equal numbers mean equal content.
RenderModel scene(int which) {
  if (which == 0) return chatScene();
  if (which == 1) return arenaScene(qa::match(GameKind::Balloons, 4, 12));
  Match cycles = qa::match(GameKind::Cycles, 2, 6);
  cycles.grid.assign(Match::kCycleCells, 'a');
  // Deals the cells out to the players in turn: with two players the grid reads "abab...". The
  // match must have at least one player, as the count is the divisor.
  for (size_t i = 0; i < cycles.grid.size(); ++i) cycles.grid[i] = char('a' + i % cycles.players.size());
  return arenaScene(cycles);
}

struct Setup {
  test::ScreenRenderer screen{frozenClock()};
  // Refers into screen, so screen has to be declared first.
  Renderer2D& renderer = *screen;
};

// Renders one frame with a hook that copies out each drawing operation, in order. The hook
// captures the local ops by reference, so it must be taken off again before the function returns.
// The frame is sized in pixels, 1680 x 1110 at 144 dpi, and its hit areas are dropped.
std::vector<DrawOp> recordFrame(Setup& s, const RenderModel& model, float dpi) {
  std::vector<DrawOp> ops;
  s.renderer.recorder = [&](const DrawOp& op) { ops.push_back(op); };
  UiHitAreas areas;
  s.renderer.renderFrame(model, int(1120 * dpi / 96), int(740 * dpi / 96), dpi, areas);
  s.renderer.recorder = nullptr;
  return ops;
}

// The recorded frame replayed without the canvas, the world view or the
// renderer. A benchmark is no part of the program, so it may use cairo.
struct Reference {
  bench::PangoSetup pango;
  PangoFontDescription* font = pango_font_description_from_string("Noto Sans");
  cairo_surface_t* atlas = nullptr; // the tileset stands for every sprite
  std::map<std::string, cairo_path_t*> icons;
  std::vector<DrawOp> ops;
  std::vector<std::string> messages; // laid out, not drawn, every frame
  double wrapWidth = 0;

  // Takes over the recorded operations and loads what replaying them needs, so that no file is
  // read in the timed loop. The messages are filled in for the chat view alone; an arena lays out
  // none.
  Reference(std::vector<DrawOp> recorded, const RenderModel& model) : ops(std::move(recorded)) {
    atlas = cairo_image_surface_create_from_png((test::artHome() / "assets" / "tiles" / "tileset.png").c_str());
    const std::vector<cairo_path_t*> paths = bench::iconPaths();
    // Pairs paths and names by position, so iconPaths must keep the order of kIcons. The map owns
    // the paths from here on and the destructor frees them.
    for (size_t i = 0; i < paths.size(); ++i) icons[std::string(kIcons[i].name)] = paths[i];
    pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
    if (model.view == MainView::Chat)
      for (const ChatMessage& c : model.house.chat) messages.push_back(c.text);
    wrapWidth = 1060 - 232 - 232 - 96;
  }
  ~Reference() {
    for (auto& [name, path] : icons) cairo_path_destroy(path);
    cairo_surface_destroy(atlas);
    pango_font_description_free(font);
  }
  // The destructor frees raw handles, and a copy would free them a second time.
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  // Leaves a path for the caller to fill or stroke. The circle is scaled into an ellipse, then the
  // scale is undone before the stroke, so the ring has an even width. The path survives the
  // restore because cairo does not save it with the state.
  static void ellipse(cairo_t* cr, const RectF& r) {
    cairo_save(cr);
    cairo_translate(cr, r.x + r.w / 2, r.y + r.h / 2);
    // A scale of zero cannot be inverted and would put the context into an error state in which
    // cairo ignores further drawing. An empty rectangle therefore becomes a speck of 0.01.
    cairo_scale(cr, std::max(0.01f, r.w / 2), std::max(0.01f, r.h / 2));
    // Without a new subpath the arc would be joined by a line to any current point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  }
  static void source(cairo_t* cr, const css::Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

  // Returns a new layout that the caller must unref. The width is at least 1, because Pango takes
  // -1 as no width at all. Wrapping may break inside a word, which matters for links longer than a
  // line; otherwise the text stays on one line and ends in an ellipsis.
  PangoLayout* layout(const std::string& t, double width, bool wrap) {
    PangoLayout* l = pango_layout_new(pango.ctx);
    pango_layout_set_text(l, t.data(), int(t.size()));
    pango_layout_set_font_description(l, font);
    pango_layout_set_width(l, int(std::max(1.0, width) * PANGO_SCALE));
    if (wrap)
      pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    else
      pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    return l;
  }

  // Text is one line, centred in its rectangle and clipped to it. Paragraph and Layout wrap, start
  // at the top and are not clipped. They get one extra DIP of width, so that a line exactly as
  // wide as the rectangle is not broken by rounding.
  void text(cairo_t* cr, const DrawOp& op) {
    const bool wrap = op.kind != DrawKind::Text;
    PangoLayout* l = layout(op.text, op.rect.w + (wrap ? 1 : 0), wrap);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    cairo_save(cr);
    if (!wrap) {
      cairo_rectangle(cr, op.rect.x, op.rect.y, op.rect.w, op.rect.h);
      cairo_clip(cr);
    }
    cairo_move_to(cr, op.rect.x, op.rect.y + (wrap ? 0 : (op.rect.h - logical.height / double(PANGO_SCALE)) / 2));
    source(cr, op.color);
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
    g_object_unref(l);
  }

  // Lays out the messages first, then walks the operations in recorded order, as later ones cover
  // earlier ones. The outer save and restore keep the dpi scale from adding up, since the same
  // context serves each frame.
  void draw(cairo_t* cr, double dpi) {
    for (const std::string& t : messages) {
      PangoLayout* l = layout(t, wrapWidth, true);
      PangoRectangle logical;
      // Pango lays text out only when a result is asked for, so without this call the loop would
      // create layouts and skip the costly part.
      pango_layout_get_extents(l, nullptr, &logical);
      benchmark::DoNotOptimize(logical.height);
      g_object_unref(l);
    }
    cairo_save(cr);
    cairo_scale(cr, dpi / 96, dpi / 96);
    // cell picks the next tile and starts from 0 in each frame, so that frames are alike. depth
    // counts the clips still open.
    int cell = 0, depth = 0;
    for (const DrawOp& op : ops) {
      const RectF& r = op.rect;
      switch (op.kind) {
      case DrawKind::Clear:
        cairo_save(cr);
        // Replaces the pixels instead of blending, so that nothing of the last frame shows
        // through. The save around it brings the normal operator back.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        source(cr, op.color);
        cairo_paint(cr);
        cairo_restore(cr);
        break;
      case DrawKind::Box: break; // its fill and stroke follow as their own operations
      case DrawKind::FillRect:
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        source(cr, op.color);
        cairo_fill(cr);
        break;
      case DrawKind::FillRoundRect:
      // A gradient is replayed as a flat fill with the operation's one colour, so it matches in
      // shape and not in shading.
      case DrawKind::Gradient:
        bench::roundRectPath(cr, r.x, r.y, r.w, r.h, 4);
        source(cr, op.color);
        cairo_fill(cr);
        break;
      case DrawKind::DrawRoundRect:
        bench::roundRectPath(cr, r.x, r.y, r.w, r.h, 4);
        source(cr, op.color);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
      case DrawKind::Line:
        // For a line, w and h are the offset from its start to its end.
        cairo_move_to(cr, r.x, r.y);
        cairo_line_to(cr, r.x + r.w, r.y + r.h);
        source(cr, op.color);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        break;
      case DrawKind::FillEllipse:
        ellipse(cr, r);
        source(cr, op.color);
        cairo_fill(cr);
        break;
      case DrawKind::DrawEllipse:
        ellipse(cr, r);
        source(cr, op.color);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        break;
      case DrawKind::Bitmap:
      // Sprites and pictures step through 40 tiles of the atlas's top row: the first takes x 0,
      // the second 16, the fortieth 624, and the next starts at 0 again. They match the frame in
      // number, place and size, not in what they show.
      case DrawKind::PictureRoundRect: bench::blit(cr, atlas, r, 16.0 * (cell++ % 40), 0, 16, 16); break;
      case DrawKind::Text:
      case DrawKind::Paragraph:
      case DrawKind::Layout: text(cr, op); break;
      case DrawKind::Icon: {
        const auto icon = icons.find(op.text);
        // The break leaves the switch, so an icon without a path is skipped.
        if (icon == icons.end()) break;
        cairo_save(cr);
        cairo_translate(cr, r.x, r.y);
        // Width sets the scale on both axes, so the icon keeps its proportions. The pen below
        // undoes it: at a width of 20, 1.8 units times 20 / 24 is 1.5 DIPs.
        cairo_scale(cr, r.w / 24, r.w / 24);
        cairo_new_path(cr);
        cairo_append_path(cr, icon->second);
        source(cr, op.color);
        cairo_set_line_width(cr, 1.5 * 24 / r.w);
        cairo_stroke(cr);
        cairo_restore(cr);
        break;
      }
      case DrawKind::Clip:
        // This save stays open past the case; the matching Unclip restores it. Clips nested
        // between the two narrow each other.
        cairo_save(cr);
        ++depth;
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        cairo_clip(cr);
        break;
      case DrawKind::Unclip:
        // An Unclip with no clip open is ignored. Restoring anyway would pop the outer save and
        // lose the dpi scale for the rest of the frame.
        if (depth > 0) {
          cairo_restore(cr);
          --depth;
        }
        break;
      }
    }
    // Closes clips the recording left open, so that the restore below meets the outer save.
    for (; depth > 0; --depth) cairo_restore(cr);
    cairo_restore(cr);
  }
};

// Gives both benchmarks their counters by the same rules, so the numbers can be set side by side.
// Icons, lines, gradients and PictureRoundRect fall under shapes by default. A kind that does not
// occur gets no counter instead of a zero.
void count(benchmark::State& state, const std::vector<DrawOp>& ops, size_t laidOut) {
  std::map<std::string, int> n;
  for (const DrawOp& op : ops) {
    switch (op.kind) {
    case DrawKind::Text:
    case DrawKind::Paragraph:
    case DrawKind::Layout: ++n["texts"]; break;
    case DrawKind::Bitmap: ++n["sprites"]; break;
    case DrawKind::Box:
    case DrawKind::Clip:
    case DrawKind::Unclip:
    case DrawKind::Clear: break;
    default: ++n["shapes"]; break;
    }
  }
  for (const auto& [name, k] : n) state.counters[name] = k;
  state.counters["laid_out"] = double(laidOut);
}

void BM_Frame(benchmark::State& state) {
  const int which = int(state.range(0));
  const float dpi = float(state.range(1));
  Setup s;
  // Scene 0 without the kept message layouts: every message laid out anew.
  s.renderer.cacheMessageLayouts = state.range(2) != 0;
  const RenderModel model = scene(which);
  CanvasTarget target = makeImageTarget(int(1120 * dpi / 96), int(740 * dpi / 96), dpi);
  Renderer2D::SpritePack pack;
  // Loaded before the loop, so reading the sprites is not part of the frame time.
  s.renderer.loadSprites(pack);
  for (auto _ : state) {
    UiHitAreas areas;
    // The target is sized in pixels, while the scene is laid out in 1120 x 740 DIPs at either dpi.
    s.renderer.drawScene(target, pack, model, 1120, 740, areas);
    benchmark::DoNotOptimize(areas.actions.data());
  }
  // Records a separate frame after the loop, which keeps the recorder's copying out of the
  // measured time.
  count(state, recordFrame(s, model, dpi), which == 0 ? model.house.chat.size() : 0);
}

void BM_Reference(benchmark::State& state) {
  const int which = int(state.range(0));
  const double dpi = double(state.range(1));
  Setup s;
  const RenderModel model = scene(which);
  // One real frame is recorded at the same dpi before the timing starts; the loop then replays it
  // without the renderer.
  Reference ref(recordFrame(s, model, float(dpi)), model);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(1120 * dpi / 96), int(740 * dpi / 96));
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    ref.draw(cr, dpi);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  count(state, ref.ops, ref.messages.size());
}

// Eight runs: three scenes at two dpi with the layouts kept, then the chat at two dpi without. The
// order of the lists is that of state.range: scene, dpi, kept.
BENCHMARK(BM_Frame)
    ->ArgsProduct({{0, 1, 2}, {96, 144}, {1}})
    ->ArgsProduct({{0}, {96, 144}, {0}})
    ->ArgNames({"scene", "dpi", "kept"})
    ->Unit(benchmark::kMillisecond);
// Six runs and no kept argument, as the replay makes its layouts anew in each frame.
BENCHMARK(BM_Reference)
    ->ArgsProduct({{0, 1, 2}, {96, 144}})
    ->ArgNames({"scene", "dpi"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  setenv("FONTCONFIG_FILE", VL_PINNED_FONTS, 0);
  // In UTC the messages fall on two dates, a hundred on each. At UTC+13 midnight would come at
  // 11:00 UTC, in the middle of the second hundred. The 0 leaves a zone set by the caller in
  // place.
  setenv("TZ", "UTC", 0);
  // VL_BENCH_DUMP=DIR writes each real frame and its reference as PNG.
  if (const char* dump = getenv("VL_BENCH_DUMP")) {
    Setup s;
    for (int which = 0; which < 3; ++which) {
      const RenderModel model = scene(which);
      const std::string n = std::to_string(which);
      s.renderer.renderToPng(model, 1120, 740, std::filesystem::path(dump) / ("scene" + n + ".png"), 96);
      // Each scene needs a reference of its own, since it holds that scene's operations, while one
      // Setup serves the three in turn.
      Reference ref(recordFrame(s, model, 96), model);
      CanvasTarget t = makeImageTarget(1120, 740, 96);
      ref.draw(t.cr.get(), 96);
      writePng(t, std::filesystem::path(dump) / ("scene" + n + "_reference.png"));
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
