#pragma once
// The interface of the application: an immediate-mode renderer that draws
// every screen, panel and dialog anew each frame from one RenderModel and
// records an action id for every clickable thing in the frame's UiHitAreas.
// It is the outer layer of the one drawing object (canvas, world view,
// renderer). Between frames it keeps only the window's target record, the
// sprite pack, the stream picture with its bitmap and the share dialog's
// thumbnails; it never changes the model. Window thread only.

#include "drawing/canvas.h"
#include "drawing/geometry.h"
#include "drawing/hit_areas.h"
#include "drawing/render_model.h"
#include "drawing/world_view.h"
#include "host/match.h"
#include "media/picture.h"
#include "model/user_state.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vl {

// What the renderer needs to know of the main window: its client size in
// device pixels and its DPI (0 when it reports none: 96 is used).
struct WindowMetrics {
  int32_t width = 0;
  int32_t height = 0;
  float dpi = 96;
};
using RenderWindow = std::function<WindowMetrics()>;

// One row of the search box: what a click runs (empty for a message), the
// matched title, the subtitle and an icon of kIcons.
struct SearchRow {
  std::string id;
  std::u16string title;
  std::u16string subtitle;
  std::string_view icon;
};

class Renderer2D : public WorldView {
public:
  using SpritePack = WorldView::SpritePack;

  // A share-dialog thumbnail kept between frames, found again by the
  // address of its shared picture.
  struct ThumbnailEntry {
    const Picture* picture = nullptr;
    std::shared_ptr<const Picture> keepAlive;
    Bitmap bitmap;
  };

  // The main window; unset for a renderer that only draws offscreen.
  RenderWindow window;
  // The window's target record: made by ensureDeviceResources with the
  // window's size and DPI, dropped by discardDeviceResources. Each paint
  // lends it that paint's cairo context (its cr) and takes it back after.
  std::unique_ptr<CanvasTarget> windowTarget;
  // The last picture of the watched stream, BGRA rows of frameWidth x 4
  // bytes (empty before the first one), and whether it changed since its
  // bitmap was filled.
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::vector<uint8_t> framePixels;
  bool frameDirty = false;
  Bitmap frameBitmap; // the stream picture on the window target
  std::vector<ThumbnailEntry> thumbnails;
  // Asked for by a hovered icon button, drawn and cleared at the frame's end.
  std::u16string tooltipText;
  RectF tooltipAnchor;
  // The house bitmaps of the window target.
  SpritePack sprites;
  // The message list's layouts of the last frame, by everything they are
  // made from (text, format, width, span colours and underlines), so an
  // unchanged message is not laid out again. Off: every frame lays out anew.
  std::unordered_map<std::string, TextLayout> messageLayouts;
  bool cacheMessageLayouts = true;

  Renderer2D();
  ~Renderer2D();
  Renderer2D(const Renderer2D&) = delete;
  Renderer2D& operator=(const Renderer2D&) = delete;

  // Keeps the window and starts the text layer with the project's fonts.
  // False only when the text layer cannot start; with a window, the result
  // of ensureDeviceResources.
  bool init(RenderWindow window = nullptr);
  // Makes the window's target record and loads its sprite pack when they
  // are missing. False without a window.
  bool ensureDeviceResources();
  // Drops everything bound to the window's target: the stream bitmap (the
  // picture is marked changed, so the next frame makes a new one), the
  // thumbnails, the canvas's background bitmaps, the sprite pack and the
  // target record. The next ensureDeviceResources rebuilds them.
  void discardDeviceResources();
  // The window's client area changed size (device pixels).
  void resizeWindowTarget(int32_t width, int32_t height);

  // One whole frame of W x H DIPs on target with pack; fills areas. The
  // caller checks the target afterwards (a failed context means "recreate").
  void drawScene(CanvasTarget& target, SpritePack& pack, const RenderModel& model, float W, float H,
                 UiHitAreas& areas);
  // One frame offscreen into a fresh image target of width x height pixels
  // at dpi (laid out in width x 96 / dpi by height x 96 / dpi DIPs) with a
  // fresh sprite pack; the frame's areas go into areas. An invalid target
  // when it cannot be made or the drawing failed.
  CanvasTarget renderFrame(const RenderModel& model, int32_t width, int32_t height, float dpi,
                           UiHitAreas& areas);
  // renderFrame written as a PNG file through path + ".tmp"; false on any
  // failure, leaving no file behind.
  bool renderToPng(const RenderModel& model, int32_t width, int32_t height,
                   const std::filesystem::path& path, float dpi);
  // The same, handing back the frame's areas (the screenshot dump's tests
  // look at them).
  bool renderToPng(const RenderModel& model, int32_t width, int32_t height,
                   const std::filesystem::path& path, float dpi, UiHitAreas& areas);

  // The watched stream's latest picture: marks it changed; an empty frame
  // releases the stream bitmap at once.
  void setStreamFrame(int32_t width, int32_t height, std::vector<uint8_t> bytes);
  // Whether a target is the window's (kept bitmaps are made only there).
  bool isWindowTarget(const CanvasTarget& target) const {
    return windowTarget && &target == windowTarget.get();
  }

  // Widgets. Scope is a style-key prefix (may be empty); extra is appended
  // to the widget's class (".off", ".danger" or empty).
  void button(const RenderModel& model, UiHitAreas& areas, std::string_view scope, std::string_view id,
              const RectF& rect, std::u16string_view label, bool active, std::string_view extra);
  // An empty tooltip means none.
  void iconButton(const RenderModel& model, UiHitAreas& areas, std::string_view scope,
                  std::string_view id, const RectF& rect, std::string_view icon,
                  std::u16string_view tooltip, bool active, std::string_view extra, float iconSize);
  void input(const RenderModel& model, UiHitAreas& areas, std::string_view scope, int32_t field,
             const RectF& rect, std::u16string_view placeholder, bool password);
  void label(std::u16string_view text, float x, float y, float width);
  RectF dialog(const RenderModel& model, UiHitAreas& areas, float W, float H, float width,
               float height, std::u16string_view title, float titleIndent);
  // A level of 0 or more makes it a meter.
  void slider(UiHitAreas& areas, std::string_view name, const RectF& rect, float value, float level);
  void toggle(const RenderModel& model, UiHitAreas& areas, std::string_view id, float x, float y,
              float width, std::u16string_view title, std::u16string_view subtitle, bool on);
  void rowItem(const RenderModel& model, UiHitAreas& areas, std::string_view id, const RectF& rect,
               std::u16string_view label, bool active, float indent);
  void dot(float x, float y, float radius, const css::Color& color);
  // "Hoy", or the day and month (and the year when not this one), by the
  // local calendar of the clock.
  std::u16string dayText(int64_t unixMs) const;
  static std::string wideToName(std::u16string_view text);
  // The background colour the sheet computes for a key (with its opacity),
  // for shapes that are not boxes.
  css::Color fillOf(std::string_view key) const;

  // The rail and the house view.
  void drawRail(const RenderModel& model, SpritePack& pack, const RectF& rect, UiHitAreas& areas);
  void drawHouse(const RenderModel& model, SpritePack& pack, const RectF& viewport, bool night,
                 bool dusk, UiHitAreas& areas);

  // Chat view.
  void drawSidebar(const RenderModel& model, SpritePack& pack, const RectF& rect, UiHitAreas& areas);
  void drawVoiceButtons(const RenderModel& model, UiHitAreas& areas, std::string_view scope, float x,
                        float y, float width);
  void drawMessages(const RenderModel& model, SpritePack& pack, const RectF& rect, UiHitAreas& areas);
  void drawMembers(const RenderModel& model, SpritePack& pack, const RectF& rect, UiHitAreas& areas);

  // Games view and matches.
  void drawGames(const RenderModel& model, SpritePack& pack, const RectF& rect, UiHitAreas& areas);
  void drawMatch(const RenderModel& model, SpritePack& pack, const RectF& rect, UiHitAreas& areas);
  // Football, balloons and sumo; scale is DIPs per arena unit.
  void drawField(const RenderModel& model, SpritePack& pack, const Match& match, const RectF& arena,
                 float scale);
  void drawBikes(const RenderModel& model, const Match& match, const RectF& arena);
  void drawFour(const RenderModel& model, const Match& match, const RectF& arena, UiHitAreas& areas);

  // House panels.
  void drawDecorPanel(const RenderModel& model, SpritePack& pack, const RectF& area, UiHitAreas& areas);
  void drawPanel(const RenderModel& model, SpritePack& pack, const RectF& content, UiHitAreas& areas);
  void drawEmotes(const RenderModel& model, SpritePack& pack, const RectF& panel, UiHitAreas& areas);
  void drawSounds(const RenderModel& model, const RectF& panel, UiHitAreas& areas);

  // Dialogs, each centred in a W x H window.
  std::vector<SearchRow> searchRows(const RenderModel& model) const;
  void drawSearch(const RenderModel& model, float W, float H, UiHitAreas& areas);
  void drawFridge(const RenderModel& model, float W, float H, UiHitAreas& areas);
  void drawPosterEditor(const RenderModel& model, float W, float H, UiHitAreas& areas);
  void drawAddItem(const RenderModel& model, SpritePack& pack, float W, float H, UiHitAreas& areas);
  void drawCard(const RenderModel& model, SpritePack& pack, float W, float H, UiHitAreas& areas);
  // The short label of a gesture button ("Mate", "Los cinco", ...); empty
  // outside 0..5.
  static std::u16string shortGesture(int32_t index);

  // Settings dialog and its pages.
  void drawSettings(const RenderModel& model, SpritePack& pack, float W, float H, UiHitAreas& areas);
  void drawProfile(const RenderModel& model, SpritePack& pack, const RectF& content, UiHitAreas& areas);
  void drawCharacter(const RenderModel& model, SpritePack& pack, const RectF& content,
                     UiHitAreas& areas);
  void drawPets(const RenderModel& model, SpritePack& pack, const RectF& content, UiHitAreas& areas);
  void drawProfileCard(const RenderModel& model, SpritePack& pack, const UserState& member,
                       const RectF& rect);
  void drawBanner(SpritePack& pack, std::string_view banner, const RectF& rect, float radius);
  void drawVoice(const RenderModel& model, const RectF& content, UiHitAreas& areas);
  void drawActivity(const RenderModel& model, const RectF& content, UiHitAreas& areas);
  void drawAppearance(const RenderModel& model, const RectF& content, UiHitAreas& areas);
  void drawBots(const RenderModel& model, SpritePack& pack, const RectF& content, UiHitAreas& areas);
  void drawNetwork(const RenderModel& model, const RectF& content, UiHitAreas& areas);

  // Start wizard.
  void drawStartMenu(const RenderModel& model, SpritePack& pack, const RectF& window, UiHitAreas& areas);
  void drawJoin(const RenderModel& model, const RectF& page, UiHitAreas& areas);

  // Sharing and the watched stream.
  void drawShare(const RenderModel& model, float W, float H, UiHitAreas& areas);
  void drawFullScreen(const RenderModel& model, const RectF& window, UiHitAreas& areas);
  void drawPicture(const RenderModel& model, const RectF& rect);
  void screenBar(const RenderModel& model, const UserState& member, const RectF& bar, UiHitAreas& areas);

private:
  void drawChat(const RenderModel& model, SpritePack& pack, float W, float H, UiHitAreas& areas);
  void drawStreamWindow(const RenderModel& model, const UserState& member, float W, float H,
                        UiHitAreas& areas);
  void drawDialog(const RenderModel& model, SpritePack& pack, float W, float H, UiHitAreas& areas);
  void drawTooltip(float W);
  void drawToast(const RenderModel& model, float W);
  void drawPlaceHeader(const RenderModel& model, const RectF& viewport, UiHitAreas& areas);
  void drawClosedCard(const RenderModel& model, const RectF& viewport, UiHitAreas& areas);
  void drawDock(const RenderModel& model, const RectF& viewport, UiHitAreas& areas);
  bool hovered(const RenderModel& model, std::string_view id) const {
    return !id.empty() && model.hoverId == id;
  }

  // Settings pages and the start wizard: rows they share.
  void deviceRow(const RenderModel& model, UiHitAreas& areas, std::u16string_view title,
                 std::string_view name, float x, float y, float width, std::u16string_view device);
  void volumeRow(UiHitAreas& areas, std::u16string_view title, std::string_view name, float x, float y,
                 float width, float value, float maximum);
  void shareToggles(const RenderModel& model, UiHitAreas& areas, float x, float gameY, float musicY,
                    float width);
  void choiceCard(const RenderModel& model, UiHitAreas& areas, std::string_view id, const RectF& card,
                  std::string_view iconName, std::u16string_view title, std::u16string_view subtitle,
                  bool selected);
};

} // namespace vl
