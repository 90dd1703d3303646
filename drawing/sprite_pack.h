#pragma once
// The middle layer of the one drawing object: every bitmap the house map
// draws (tiles, furniture, pets, walk sheets, members' composed looks and
// shared pictures) in one pack per render target, the character parts the
// looks are composed from, and the primitive that draws a sprite. Window
// thread only.

#include "drawing/canvas.h"
#include "drawing/geometry.h"
#include "model/user_state.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// A sprite's source in bitmap pixels: left, top, right, bottom.
struct SourceRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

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
};

} // namespace vl
