#pragma once
// The middle layer of the one drawing object (the canvas below, the
// renderer above): the house map with its floor tiles, furniture, posters,
// avatars with their pets and emotes, lights, the placement ghost, titles,
// tags, bubbles, gesture notices and the minimap, drawn from one frame's
// render model; and what it draws them from: every bitmap of the map in one
// pack per render target (tiles, furniture, pets, walk sheets, members'
// composed looks and shared pictures), the character parts the looks are
// composed from, and the primitive that draws a sprite. Window thread only;
// nothing is kept between frames but the caches.

#include "drawing/canvas.h"
#include "drawing/geometry.h"
#include "model/house_state.h"
#include "model/map_grid.h"
#include "model/user_state.h"
#include "platform/clock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

struct RenderModel;
struct UiHitAreas;

// A sprite's source in bitmap pixels: left, top, right, bottom.
struct SourceRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

// Night and dusk flags of a frame, from the model's light mode (0 by the
// hour, 1 day, 2 night) and the local hour.
struct LightFlags {
  bool night = false;
  bool dusk = false;
  friend bool operator==(const LightFlags&, const LightFlags&) = default;
};
LightFlags lightFlags(int32_t lightMode, int hour);

// How an emote moves a figure at one moment: an offset in art pixels, a
// turn in degrees (positive clockwise on screen), a scale about the feet, and
// the facing and walk frame it forces (-1: the figure's own facing, frame 0).
struct Pose {
  float dx = 0;
  float dy = 0;
  float angle = 0;
  float scaleX = 1;
  float scaleY = 1;
  int facing = -1;
  int frame = -1;
};
// The pose of an emote `seconds` after it started; unknown ids give the
// resting pose. Seconds before the start (a start ahead of the clock) are
// drawn as well, never read outside the turn table.
Pose emotePose(std::string_view emoteId, float seconds);

// Pure pieces of the map, exposed for the screens and the tests.
namespace world {

// DIPs per art pixel: zoom x dpiScale rounded to whole device pixels
// (halves away from zero), at least one, back in DIPs.
float unitFor(int32_t zoom, float dpiScale);
// A position moved onto the device-pixel grid.
float snap(float v, float dpiScale);
// The screen position of world 0 along one axis: centred when the viewport
// holds the whole world, else following the target without ever showing
// past an edge of the map. Sizes in DIPs, the target in world units.
float cameraOrigin(float viewStart, float viewSize, float worldSize, float target, float worldScale,
                   float dpiScale);
// The tileset cell of one map tile, from the plan and the rooms' styles.
int tileIndex(const MapGrid& grid, const std::map<int32_t, RoomStyle>& styles, int col, int row);
// The footprint a ghost of `def` covers with the cursor on tile (col, row):
// the cursor marks its bottom middle.
TileRect ghostFootprint(const FurnitureDef& def, int col, int row);
// Name tag width for a name `nameWidth` wide.
float tagWidth(float nameWidth, const UserState& user);
// Where the minimap goes over a map viewport.
RectF minimapRect(const RectF& viewport);

// One drawable of the depth-sorted pass: an item (with the art pixels it is
// raised by when it stands on a surface) or a member.
struct Entity {
  float key = 0; // depth in world units; larger is nearer
  const UserState* user = nullptr;
  const HouseProp* prop = nullptr;
  const FurnitureDef* def = nullptr; // the item's catalogue row
  float lift = 0;
};
// Standing and surface items, then members, in drawing order.
std::vector<Entity> depthOrder(const HouseState& house);
// The same with the items' catalogue rows already looked up, in list order.
std::vector<Entity> depthOrder(const HouseState& house, const std::vector<const FurnitureDef*>& defs);
// An item is on while its counter is odd (negative counters too).
bool isOn(const HouseProp& prop, const FurnitureDef& def);

} // namespace world

class WorldView : public StyledCanvas {
public:
  // Every bitmap of the house map for one render target; an empty bitmap
  // stands for a missing or unreadable file.
  struct SpritePack {
    Bitmap tileset;                          // tiles/tileset.png
    std::array<Bitmap, 10> walkSheets;       // avatars/walk_<n>.png
    std::map<std::string, Bitmap> furniture; // kind, and kind + "_on"
    std::map<std::string, Bitmap> looks;     // look text -> composed sheet (may be empty)
    std::map<std::string, Bitmap> pets;      // pet id
    std::map<std::string, Bitmap> pictures;  // shared picture hash

    SpritePack() = default;
    SpritePack(const SpritePack&) = delete;
    SpritePack& operator=(const SpritePack&) = delete;
    ~SpritePack();
  };

  // One decoded character part: premultiplied BGRA words (blue in bits 0-7,
  // alpha in 24-31), rows of `width`. Empty: 0 x 0, no pixels.
  struct Pixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
  };

  // Decoded parts by name, for the whole run; it only grows.
  std::map<std::string, Pixels> partCache;
  // A shared picture's hash to its local file; an empty path while the file
  // is not here yet. May be unset.
  std::function<std::filesystem::path(std::string_view hash)> pictureResolver;
  // The folder that holds "assets"; empty: beside the executable, then the
  // working folder.
  std::filesystem::path assetHome;

  // Fills the tileset, furniture, pets and walk sheets of a pack.
  void loadSprites(SpritePack& pack);
  // A character part, decoded on first use; a missing file gives an empty
  // part, remembered as such.
  const Pixels& partPixels(const std::string& name);
  // The walk sheet of a look, its layers merged and tinted; empty when a
  // part is missing, empty or of another size, or a slot is out of range.
  Bitmap composeLook(const Look& look);
  // The sheet a member is drawn with: the composed look, else a ready-made
  // sheet; empty only when that ready-made sheet is missing.
  Bitmap sheetFor(const UserState& user, SpritePack& pack);
  // A furniture kind's picture (a member's own picture for a custom kind);
  // the lit one when on and there is one.
  Bitmap furnitureSprite(SpritePack& pack, std::string_view kind, bool on);
  // A shared picture, loaded once its file is here.
  Bitmap sharedPicture(SpritePack& pack, std::string_view hash);
  // Draws the bitmap, or its source, into rect without smoothing.
  void drawSprite(const Bitmap& bitmap, const RectF& rect, bool mirror, float opacity,
                  const SourceRect* source = nullptr);
  void drawSprite(const Bitmap& bitmap, const RectF& rect) { drawSprite(bitmap, rect, false, 1); }

  // Where an asset file is looked for (assetPath, or under assetHome).
  std::filesystem::path asset(std::string_view relative) const;

  // The camera of one frame.
  struct View {
    RectF viewport;      // DIPs
    float dpiScale = 1;  // the target's dpi / 96
    float unit = 2;      // DIPs per art pixel
    float worldScale = 1.6f; // DIPs per world unit; a tile is 20 units
    float originX = 0;   // screen position of world (0, 0)
    float originY = 0;
    float tile() const { return worldScale * 20; }
    float snap(float v) const { return world::snap(v, dpiScale); }
  };
  // The camera for a viewport, zoom and target point (world units).
  static View viewFor(const RectF& viewport, float dpiScale, int32_t zoom, Vec2 target);

  // What a member is doing, as the tag and the screens show it.
  struct Activity {
    std::string text;
    bool playing = false; // a game, as opposed to music or a label
  };

  WorldView();

  // Monotonic time for emotes and notices, Unix time for game times; the
  // renderer reads the same clock.
  Clock clock;

  // The whole map of a frame into `viewport`, recording its hit areas.
  void drawWorld(const RenderModel& model, SpritePack& pack, const RectF& viewport, bool night,
                 bool dusk, UiHitAreas& areas);
  // The serial of the target on which the map's still parts (tiles,
  // furniture, posters, evening light, room titles) are kept as a picture
  // between frames while nothing they are drawn from changes, and only what
  // moves is drawn anew, in the places it covers; 0: on no target. The
  // frame is the same either way.
  uint64_t stillTarget = 0;
  // Forgets the kept picture (the target or its pack went away).
  void dropStillLayer();
  // How many times the kept picture was drawn, for the tests.
  uint64_t stillLayerBuilds() const { return still_.builds; }
  // One placed item; records its area when it is visible.
  void drawProp(const HouseProp& prop, SpritePack& pack, const RenderModel& model, const View& view,
                float lift, UiHitAreas& areas);
  void drawWallPosters(const RenderModel& model, const View& view, UiHitAreas& areas);
  void drawMinimap(const RenderModel& model, const RectF& viewport, UiHitAreas& areas);
  static css::Color posterPresetColor(int32_t index);

  // Members.
  void drawAvatar(const UserState& user, SpritePack& pack, const RenderModel& model, const View& view,
                  UiHitAreas& areas);
  // The member's figure in a rectangle, walking or posed by its emote; unit
  // is DIPs per art pixel for the emote's offsets.
  void drawPosed(const UserState& user, SpritePack& pack, const RectF& rect, float unit);
  // One cell of the member's walk sheet.
  void drawPerson(const UserState& user, SpritePack& pack, const RectF& rect, int facing, int frame);
  // The member's face in a size x size square.
  void drawHead(const UserState& user, SpritePack& pack, float x, float y, float size, bool speaking);
  void drawUserOverlay(const UserState& user, const RenderModel& model, const View& view);
  // The member's area on the map, when the avatar is in view; false when it
  // is not (then nothing of it is drawn).
  bool noteAvatar(const UserState& user, const View& view, UiHitAreas& areas) const;
  // Everything drawAvatar may paint for the member (figure, pose, halo,
  // shadow, pet), in DIPs.
  RectF avatarBounds(const UserState& user, const View& view) const;
  void statusDot(UserStatus status, float cx, float cy, float r);
  Activity activityOf(const UserState& user) const;

  // Used by the world view's own files only.
  struct Pass;
  struct Overlay;

private:
  // One run over the map: which parts it paints, where, and where its
  // areas go.
  void drawWorldPass(const RenderModel& model, SpritePack& pack, const RectF& viewport, bool night,
                     bool dusk, const Pass& pass);
  void drawPosters(const RenderModel& model, const View& view, const Pass& pass);
  Overlay overlayOf(const UserState& user, const RenderModel& model, const View& view);
  void paintOverlay(const Overlay& overlay, const UserState& user);
  // The map's camera for a frame.
  View cameraOf(const RenderModel& model, const RectF& viewport) const;
  // Everything the still parts are drawn from, as one comparable text.
  std::string stillKey(const RenderModel& model, SpritePack& pack, const View& view,
                       const RectF& viewport, bool night, bool dusk);
  // The map drawn over the kept picture; false when this frame is better
  // drawn whole (nothing drawn then).
  bool drawWorldKept(const RenderModel& model, SpritePack& pack, const RectF& viewport, bool night,
                     bool dusk, UiHitAreas& areas);
  bool buildStill(const RenderModel& model, SpritePack& pack, const RectF& viewport, bool night,
                  bool dusk);

  struct StillLayer {
    std::string key;      // what the kept picture shows; empty: nothing kept
    std::string lastKey;  // what the previous frame's still parts were
    CanvasTarget under;   // the target as it was before the map was drawn
    CanvasTarget picture; // under, with the still parts over it
    uint64_t builds = 0;
    bool wholeMissed = false; // the last whole redraw lacked a picture
  };
  StillLayer still_;
};

} // namespace vl
