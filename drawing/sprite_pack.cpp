/*
 * Loads the world's bitmaps into a SpritePack and picks the one to draw for a member, a piece of
 * furniture or a shared picture. Tileset, furniture, pets and walk sheets are filled in by
 * loadSprites; composed looks and shared pictures are added on first use. A look is built from
 * character parts, which partPixels decodes once and keeps outside the pack. Lookups that find
 * nothing give an empty bitmap, which drawSprite skips.
 */
#include "drawing/sprite_pack.h"

#include "model/catalog.h"

#include <algorithm>
#include <array>
#include <bit>

namespace vl {

namespace {

constexpr int32_t kLargestSide = 4096;

bool inRange(int32_t v, int count) { return v >= 0 && v < count; }

} // namespace

// Releases the bitmaps in a fixed order, the tileset last. The i-- > 0 test lets the unsigned
// index visit 0 and then stop without wrapping.
WorldView::SpritePack::~SpritePack() {
  pictures.clear();
  pets.clear();
  looks.clear();
  furniture.clear();
  for (size_t i = walkSheets.size(); i-- > 0;) walkSheets[i] = Bitmap();
  tileset = Bitmap();
}

std::filesystem::path WorldView::asset(std::string_view relative) const {
  if (assetHome.empty()) return assetPath(relative);
  return assetPathIn(relative, assetHome, assetHome);
}

void WorldView::loadSprites(SpritePack& pack) {
  loadBitmap(asset("tiles/tileset.png"), pack.tileset);
  for (const FurnitureDef& d : kFurniture()) {
    const std::string kind(d.kind);
    loadBitmap(asset("furniture/" + kind + ".png"), pack.furniture[kind]);
    // The lit sprite shares the map with the plain one under the kind plus "_on", the key
    // furnitureSprite looks up.
    if (d.switchable) loadBitmap(asset("furniture/" + kind + "_on.png"), pack.furniture[kind + "_on"]);
  }
  for (const PetDef& pet : kPets()) {
    const std::string id(pet.id);
    loadBitmap(asset("pets/" + id + ".png"), pack.pets[id]);
  }
  for (size_t n = 0; n < pack.walkSheets.size(); ++n)
    loadBitmap(asset("avatars/walk_" + std::to_string(n) + ".png"), pack.walkSheets[n]);
}

// A part that cannot be decoded, or has too few bytes for its size, is cached as empty pixels: it
// is not tried again, and composeLook gives up on looks that need it.
const WorldView::Pixels& WorldView::partPixels(const std::string& name) {
  auto it = partCache.find(name);
  if (it != partCache.end()) return it->second;
  Pixels part;
  const Picture pic = decode(asset("character/" + name + ".png"), kLargestSide);
  const size_t w = pic.width > 0 ? size_t(pic.width) : 0, h = pic.height > 0 ? size_t(pic.height) : 0;
  if (w > 0 && h > 0 && pic.bytes.size() >= w * h * 4) {
    part.width = uint32_t(w);
    part.height = uint32_t(h);
    part.pixels.assign(w * h, 0);
    for (size_t i = 0; i < w * h; ++i) {
      const uint8_t* p = &pic.bytes[i * 4];
      // Shifts make the word the same on any byte order: the fourth byte lands in the top bits,
      // which composeLook reads as alpha, and the third where it reads red.
      part.pixels[i] =
          uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
  }
  return partCache.emplace(name, std::move(part)).first->second;
}

Bitmap WorldView::composeLook(const Look& look) {
  const auto& options = Look::kOptions();
  // Slots are checked before they index the colour tables or name a part; one value out of range
  // refuses the whole look.
  for (size_t i = 0; i < look.slots.size(); ++i)
    if (!inRange(look.slots[i], options[i])) return {};
  const auto& colors = kLookColors();
  const auto& skins = kSkinColors();
  const auto slot = [&look](size_t i) { return static_cast<size_t>(look.slots[i]); };
  const int32_t clothes = look.slots[3], back = look.slots[8];
  struct TintedLayer {
    std::string name;
    uint32_t tint;
  };
  // Layers run from back to front, since later ones cover earlier ones: a back item is split into
  // a piece behind the body and one over it.
  std::vector<TintedLayer> layers;
  if (back > 0) layers.push_back({"behind_" + std::to_string(back), colors[slot(9)]});
  layers.push_back({"pants_0", colors[slot(5)]});
  if (clothes == 0 || clothes == 4) layers.push_back({"arms_0", skins[slot(0)]});
  layers.push_back({"top_" + std::to_string(clothes), colors[slot(4)]});
  layers.push_back({"skin_0", skins[slot(0)]});
  if (back > 0) layers.push_back({"back_" + std::to_string(back), colors[slot(9)]});
  layers.push_back({"hair_" + std::to_string(look.slots[1]), colors[slot(2)]});
  layers.push_back({"acc_" + std::to_string(look.slots[6]), colors[slot(7)]});

  std::vector<uint32_t> buffer;
  uint32_t width = 0, height = 0;
  for (size_t k = 0; k < layers.size(); ++k) {
    const Pixels& part = partPixels(layers[k].name);
    if (part.pixels.empty()) return {};
    if (k == 0) {
      width = part.width;
      height = part.height;
      buffer.assign(part.pixels.size(), 0);
    } else if (part.pixels.size() != buffer.size()) {
      return {};
    }
    // A mask pixel of red r becomes the tint times r / 208, each channel
    // truncated and limited to 255, opaque: one entry per r.
    const uint32_t tint = layers[k].tint;
    std::array<uint32_t, 256> tinted;
    for (uint32_t red = 0; red < 256; ++red) {
      // With red 104, a tint channel of 200 gives 100; with red 255, a channel of 255 would give
      // 312 and is held at 255.
      auto ch = [red](uint32_t c) { return std::min<uint32_t>(255, c * red / 208); };
      tinted[red] =
          0xFF000000u | (ch((tint >> 16) & 0xFF) << 16) | (ch((tint >> 8) & 0xFF) << 8) | ch(tint & 0xFF);
    }
    for (size_t i = 0; i < buffer.size(); ++i) {
      const uint32_t v = part.pixels[i];
      if ((v >> 24) == 0) continue;
      const uint32_t red = (v >> 16) & 0xFF;
      // Only pixels with no green or blue and some red are masks; others keep their own colour.
      // Either kind replaces what lies below, without blending.
      buffer[i] = (v & 0xFFFF) == 0 && red > 0 ? tinted[red] : v;
    }
  }
  const int32_t w = int32_t(width), h = int32_t(height), stride = int32_t(width * 4);
  if constexpr (std::endian::native == std::endian::little) {
    // The words already lie in memory as blue, green, red, alpha.
    return bitmapFromBgra(reinterpret_cast<const uint8_t*>(buffer.data()), w, h, stride,
                          BgraAlpha::Premultiplied);
  }
  std::vector<uint8_t> bytes(buffer.size() * 4);
  for (size_t i = 0; i < buffer.size(); ++i)
    for (int k = 0; k < 4; ++k) bytes[i * 4 + size_t(k)] = uint8_t(buffer[i] >> (8 * k));
  return bitmapFromBgra(bytes.data(), w, h, stride, BgraAlpha::Premultiplied);
}

Bitmap WorldView::sheetFor(const UserState& user, SpritePack& pack) {
  if (!user.look.empty()) {
    Look look;
    if (Look::parse(user.look, look)) {
      auto it = pack.looks.find(user.look);
      if (it == pack.looks.end()) {
        // The cache is emptied whole once it holds 65 looks, before the new one goes in. Failed
        // looks are stored too, as empty bitmaps, so they are not composed again on each call.
        if (pack.looks.size() > 64) pack.looks.clear();
        it = pack.looks.emplace(user.look, composeLook(look)).first;
      }
      if (!it->second.empty()) return it->second;
    }
  }
  if (user.avatarIdx >= 0) return pack.walkSheets[size_t(user.avatarIdx % 10)];
  uint64_t h = 2166136261u;
  // The unsigned char keeps bytes above 127 from being sign-extended. An id always maps to the
  // same sheet; an empty one leaves 2166136261, so sheet 1. The 64-bit width is part of the
  // result: a narrower hash would reassign members.
  for (unsigned char c : user.id) h = (h ^ c) * 16777619u;
  return pack.walkSheets[size_t(h % 10)];
}

Bitmap WorldView::furnitureSprite(SpritePack& pack, std::string_view kind, bool on) {
  // The picture's hash follows the first six characters of a custom kind; on makes no difference
  // for these.
  if (findCustomFurniture(kind)) return sharedPicture(pack, kind.substr(6));
  const std::string k(kind);
  if (on) {
    auto lit = pack.furniture.find(k + "_on");
    if (lit != pack.furniture.end() && !lit->second.empty()) return lit->second;
  }
  auto it = pack.furniture.find(k);
  return it == pack.furniture.end() ? Bitmap() : it->second;
}

Bitmap WorldView::sharedPicture(SpritePack& pack, std::string_view hash) {
  const std::string h(hash);
  auto it = pack.pictures.find(h);
  if (it != pack.pictures.end()) return it->second;
  const std::filesystem::path path = pictureResolver ? pictureResolver(hash) : std::filesystem::path();
  // An unresolved picture is counted but not cached, so the next call asks the resolver again.
  // Once a path is found the entry stays, whatever loading gave.
  if (path.empty()) {
    ++imageMisses_;
    return {};
  }
  Bitmap& b = pack.pictures[h];
  loadBitmap(path, b);
  return b;
}

void WorldView::drawSprite(const Bitmap& bitmap, const RectF& rect, bool mirror, float opacity,
                           const SourceRect* source) {
  if (bitmap.empty()) return;
  RectF src;
  // Edges become origin and size: left 32 and right 64 give x 32, width 32.
  if (source) src = {source->left, source->top, source->right - source->left, source->bottom - source->top};
  if (!mirror) {
    drawBitmap(bitmap, rect, opacity, Filter::Nearest, source ? &src : nullptr);
    return;
  }
  const Transform saved = saveTransform();
  // Flipping about the rectangle's own centre keeps the sprite in place; without the restore,
  // later drawing would be mirrored too.
  mirrorAbout(rect.x + rect.w / 2);
  drawBitmap(bitmap, rect, opacity, Filter::Nearest, source ? &src : nullptr);
  restoreTransform(saved);
}

} // namespace vl
