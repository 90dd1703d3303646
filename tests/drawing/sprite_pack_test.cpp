#include "drawing/sprite_pack.h"

#include "model/catalog.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vl {
namespace {

namespace fs = std::filesystem;

// Premultiplied BGRA words, blue in the low byte, as the parts hold them.
uint32_t word(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A bitmap's pixels, read back by drawing it 1:1 on a clear image target.
std::vector<uint32_t> pixelsOf(WorldView& view, const Bitmap& b) {
  CanvasTarget t = makeImageTarget(b.width(), b.height(), 96);
  view.beginFrame(t);
  view.drawBitmap(b, {0, 0, float(b.width()), float(b.height())}, 1, Filter::Nearest);
  view.endFrame();
  const Picture p = targetPixels(t);
  std::vector<uint32_t> out(size_t(p.width) * size_t(p.height));
  for (size_t i = 0; i < out.size(); ++i) out[i] = word(&p.bytes[i * 4]);
  return out;
}

Bitmap bitmapOf(const std::vector<uint32_t>& words, int32_t w, int32_t h) {
  std::vector<uint8_t> bytes(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i)
    for (int k = 0; k < 4; ++k) bytes[i * 4 + size_t(k)] = uint8_t(words[i] >> (8 * k));
  return bitmapFromBgra(bytes.data(), w, h, w * 4, BgraAlpha::Premultiplied);
}

WorldView::Pixels part(std::vector<uint32_t> words) {
  WorldView::Pixels p;
  p.width = uint32_t(words.size());
  p.height = 1;
  p.pixels = std::move(words);
  return p;
}

// The layers of a look, bottom first, with their tints.
std::vector<std::pair<std::string, uint32_t>> layersOf(const Look& l) {
  const auto& c = kLookColors();
  const auto& s = kSkinColors();
  auto at = [&l](int i) { return size_t(l.slots[size_t(i)]); };
  std::vector<std::pair<std::string, uint32_t>> v;
  if (l.slots[8] > 0) v.push_back({"behind_" + std::to_string(l.slots[8]), c[at(9)]});
  v.push_back({"pants_0", c[at(5)]});
  if (l.slots[3] == 0 || l.slots[3] == 4) v.push_back({"arms_0", s[at(0)]});
  v.push_back({"top_" + std::to_string(l.slots[3]), c[at(4)]});
  v.push_back({"skin_0", s[at(0)]});
  if (l.slots[8] > 0) v.push_back({"back_" + std::to_string(l.slots[8]), c[at(9)]});
  v.push_back({"hair_" + std::to_string(l.slots[1]), c[at(2)]});
  v.push_back({"acc_" + std::to_string(l.slots[6]), c[at(7)]});
  return v;
}

Look parsed(const std::string& text) {
  Look l;
  EXPECT_TRUE(Look::parse(text, l)) << text;
  return l;
}

const std::vector<std::string>& partNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"pants_0", "arms_0", "skin_0"};
    for (int i = 1; i <= 8; ++i) n.push_back("behind_" + std::to_string(i));
    for (int i = 1; i <= 8; ++i) n.push_back("back_" + std::to_string(i));
    for (int i = 0; i <= 4; ++i) n.push_back("top_" + std::to_string(i));
    for (int i = 0; i <= 8; ++i) n.push_back("hair_" + std::to_string(i));
    for (int i = 0; i <= 16; ++i) n.push_back("acc_" + std::to_string(i));
    return n;
  }();
  return names;
}

// A view that finds no asset at all, so only what a test puts in
// partCache or the pack exists.
class SpritePackTest : public ::testing::Test {
protected:
  void SetUp() override { view.assetHome = empty.path(); }
  test::TempDir empty;
  WorldView view;
};

class GeneratedArtTest : public ::testing::Test {
protected:
  void SetUp() override { view.assetHome = VL_ASSET_HOME; }
  WorldView view;
};

TEST_F(GeneratedArtTest, FillsARealPack) {
  WorldView::SpritePack pack;
  view.loadSprites(pack);
  EXPECT_EQ(pack.tileset.width(), 656);
  EXPECT_EQ(pack.tileset.height(), 16);
  EXPECT_EQ(pack.furniture.size(), 253u);
  for (const auto& [kind, b] : pack.furniture) EXPECT_FALSE(b.empty()) << kind;
  EXPECT_EQ(pack.pets.size(), 14u);
  for (const auto& [id, b] : pack.pets) {
    EXPECT_EQ(b.width(), 60) << id;
    EXPECT_EQ(b.height(), 18) << id;
  }
  for (const Bitmap& b : pack.walkSheets) {
    EXPECT_EQ(b.width(), 80);
    EXPECT_EQ(b.height(), 112);
  }
  EXPECT_TRUE(pack.looks.empty());
  EXPECT_TRUE(pack.pictures.empty());
}

TEST_F(GeneratedArtTest, PartsKeepTheMaskRules) {
  for (const std::string& name : partNames()) {
    const WorldView::Pixels& p = view.partPixels(name);
    ASSERT_EQ(p.width, 80u) << name;
    ASSERT_EQ(p.height, 112u) << name;
    size_t tint = 0, opaque = 0;
    for (uint32_t v : p.pixels) {
      const uint32_t a = v >> 24, r = (v >> 16) & 0xFF;
      ASSERT_TRUE(a == 0 || a == 255) << name; // a translucent dark shade could pass for a mask
      if (a == 0) continue;
      ++opaque;
      if ((v & 0xFFFF) == 0 && r > 0) {
        EXPECT_TRUE(r == 208 || r == 160 || r == 240) << name << " red " << r;
        tint += r == 208;
      }
    }
    // Every layer that draws anything tints it, and its tint zone is 208.
    if (opaque > 0) {
      EXPECT_GT(tint, 0u) << name;
    }
  }
  // No head item is a clear file, not a missing one.
  EXPECT_EQ(view.partCache.at("acc_0").pixels, std::vector<uint32_t>(80 * 112, 0u));

  // Long sleeves are the top's own; a t-shirt and a tank top leave the
  // lower arm (front cell, x 3, row 20) to the arms layer.
  auto opaqueAt = [this](const std::string& name, size_t x, size_t y) {
    return (view.partPixels(name).pixels[y * 80 + x] >> 24) != 0;
  };
  EXPECT_TRUE(opaqueAt("arms_0", 3, 20));
  for (int top = 0; top <= 4; ++top)
    EXPECT_EQ(opaqueAt("top_" + std::to_string(top), 3, 20), top >= 1 && top <= 3) << top;
}

// Every pixel of a composed sheet is what its top visible layer says: a mask
// pixel the tint scaled by red / 208 (exactly the tint at 208), opaque;
// anything else itself; clear where no layer draws.
TEST_F(GeneratedArtTest, ComposedSheetsFollowTheirTopLayer) {
  std::vector<std::string> looks = {"0,0,0,0,0,0,0,0,0,0", "1,2,3,4,5,6,7,8", "2,2,9,2,12,0,11,3,3,6"};
  const auto& options = Look::kOptions();
  for (int k = 5; k <= 10; ++k) {
    Look l;
    for (size_t i = 0; i < 10; ++i) l.slots[i] = (25 + 5 * (k - 5) + 3 * int(i)) % options[i];
    looks.push_back(l.toString());
  }
  for (const std::string& text : looks) {
    const Look look = parsed(text);
    const Bitmap sheet = view.composeLook(look);
    ASSERT_FALSE(sheet.empty()) << text;
    ASSERT_EQ(sheet.width(), 80);
    ASSERT_EQ(sheet.height(), 112);
    const std::vector<uint32_t> got = pixelsOf(view, sheet);
    const auto layers = layersOf(look);
    size_t exactTint = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      uint32_t want = 0;
      for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        const uint32_t v = view.partPixels(it->first).pixels[i];
        if ((v >> 24) == 0) continue;
        const uint32_t r = (v >> 16) & 0xFF;
        if ((v & 0xFFFF) == 0 && r > 0) {
          const uint32_t t = it->second;
          auto ch = [r](uint32_t c) { return std::min<uint32_t>(255, c * r / 208); };
          want = 0xFF000000u | (ch(t >> 16 & 0xFF) << 16) | (ch(t >> 8 & 0xFF) << 8) | ch(t & 0xFF);
          if (r == 208) {
            ASSERT_EQ(want, 0xFF000000u | t);
            exactTint += got[i] == want;
          }
        } else {
          want = v;
        }
        break;
      }
      ASSERT_EQ(got[i], want) << text << " pixel " << i;
    }
    EXPECT_GT(exactTint, 100u) << text;
  }
}

// Tiny parts put straight into partCache: the merge of one pixel a rule.
TEST_F(SpritePackTest, MergeRules) {
  // Skin D89A70 (3), clothes 0 in F08A3C (7), trousers 2F9A94 (9).
  const Look look = parsed("3,0,5,0,7,9,0,11,0,0");
  view.partCache["pants_0"] = part({0xFFD00000, 0x80680000, 0xFFFF0000, 0xFF102030, 0xFF102030, 0xFF102030});
  view.partCache["arms_0"] = part({0, 0, 0, 0, 0, 0});
  view.partCache["top_0"] = part({0, 0, 0, 0, 0xFF000000, 0});
  view.partCache["skin_0"] = part({0, 0, 0xFFFF0000, 0, 0, 0});
  view.partCache["hair_0"] = part({0, 0, 0, 0, 0, 0});
  view.partCache["acc_0"] = part({0, 0, 0, 0, 0, 0x80402010});
  const Bitmap b = view.composeLook(look);
  ASSERT_FALSE(b.empty());
  const std::vector<uint32_t> want = {
      0xFF2F9A94, // red 208: the tint itself, opaque
      0xFF174D4A, // red 104 of a half-clear mask: half the tint, opaque
      0xFFFFBC89, // red 255: 1.226 times the skin, each channel limited to 255
      0xFF102030, // clear pixels above leave it
      0xFF000000, // black is no mask: copied
      0x80402010, // nor is any other colour, translucent or not
  };
  EXPECT_EQ(pixelsOf(view, b), want);
}

TEST_F(SpritePackTest, LooksThatCannotBeComposed) {
  const Look look = parsed("3,0,5,0,7,9,0,11,0,0");
  auto fill = [this] {
    for (const char* n : {"pants_0", "arms_0", "top_0", "skin_0", "hair_0", "acc_0"})
      view.partCache[n] = part({0xFFD00000, 0});
  };
  fill();
  EXPECT_FALSE(view.composeLook(look).empty());

  view.partCache["hair_0"] = {}; // a missing file
  EXPECT_TRUE(view.composeLook(look).empty());

  fill();
  view.partCache["acc_0"] = part({0xFFD00000, 0, 0}); // another size
  EXPECT_TRUE(view.composeLook(look).empty());

  fill();
  Look outOfRange = look;
  outOfRange.slots[3] = 5; // no such clothes
  EXPECT_TRUE(view.composeLook(outOfRange).empty());
  outOfRange = look;
  outOfRange.slots[7] = -1;
  EXPECT_TRUE(view.composeLook(outOfRange).empty());
}

TEST_F(SpritePackTest, OnlyClothesZeroAndFourShowTheArms) {
  for (const char* n : {"pants_0", "skin_0", "hair_0", "acc_0"}) view.partCache[n] = part({0});
  view.partCache["arms_0"] = part({0xFFD00000});
  for (int clothes = 0; clothes <= 4; ++clothes) {
    view.partCache["top_" + std::to_string(clothes)] = part({0});
    Look look;
    look.slots[3] = clothes;
    const Bitmap b = view.composeLook(look);
    ASSERT_FALSE(b.empty()) << clothes;
    const uint32_t skin = 0xFF000000u | kSkinColors()[0];
    EXPECT_EQ(pixelsOf(view, b)[0] == skin, clothes == 0 || clothes == 4) << clothes;
  }
}

// The eight-value form has no neck-and-back item, so neither of its layers
// is looked for.
TEST_F(SpritePackTest, EightValuesComposeWithoutTheBackLayers) {
  for (const std::string& n : partNames()) view.partCache[n] = part({0xFFD00000});
  const size_t before = view.partCache.size();
  UserState u;
  u.look = "1,2,3,4,5,6,7,8";
  WorldView::SpritePack pack;
  const Bitmap sheet = view.sheetFor(u, pack);
  EXPECT_FALSE(sheet.empty());
  EXPECT_EQ(view.partCache.size(), before);
  EXPECT_EQ(pack.looks.count(u.look), 1u);
}

class SheetForTest : public SpritePackTest {
protected:
  void SetUp() override {
    SpritePackTest::SetUp();
    for (size_t i = 0; i < 10; ++i) pack.walkSheets[i] = bitmapOf({0xFF000000u | uint32_t(i)}, 1, 1);
  }
  // Which ready-made sheet, -1 for none of them.
  int which(const Bitmap& b) const {
    for (size_t i = 0; i < 10; ++i)
      if (b.surface() == pack.walkSheets[i].surface()) return int(i);
    return -1;
  }
  WorldView::SpritePack pack;
};

TEST_F(SheetForTest, ReadyMadeSheets) {
  struct Case {
    int32_t avatarIdx;
    std::string id;
    std::string look;
    int sheet;
  };
  const Case cases[] = {
      {12, "", "", 2}, // an index picks its sheet modulo 10
      {0, "abc", "", 0},
      {2147483647, "", "", 7},
      {-1, "abc", "", 9}, // none: the id's hash
      {-7, "abc", "", 9},
      {-1, "", "", 1},
      {3, "", "1,2,x", 3}, // a look that does not parse falls back
      {3, "", "1,2,3,4,5,6,7,8,0,99", 3},
      {-1, "abc", "9,0,0,0,0,0,0,0,0,0", 9},
  };
  for (const Case& c : cases) {
    UserState u;
    u.avatarIdx = c.avatarIdx;
    u.id = c.id;
    u.look = c.look;
    EXPECT_EQ(which(view.sheetFor(u, pack)), c.sheet) << c.avatarIdx << " " << c.id << " " << c.look;
  }
  EXPECT_TRUE(pack.looks.empty()); // rejected texts leave the looks alone
}

TEST_F(SheetForTest, AFailedLookIsRememberedAndNotComposedAgain) {
  UserState u;
  u.avatarIdx = 4;
  u.look = "0,0,0,0,0,0,0,0,0,0"; // no parts on disk
  EXPECT_EQ(which(view.sheetFor(u, pack)), 4);
  ASSERT_EQ(pack.looks.count(u.look), 1u);
  EXPECT_TRUE(pack.looks.at(u.look).empty());

  // The parts turn up; the pack keeps its verdict until it is cleared.
  for (const char* n : {"pants_0", "arms_0", "top_0", "skin_0", "hair_0", "acc_0"})
    view.partCache[n] = part({0xFFD00000});
  EXPECT_EQ(which(view.sheetFor(u, pack)), 4);
  pack.looks.clear();
  const Bitmap composed = view.sheetFor(u, pack);
  EXPECT_EQ(which(composed), -1);
  EXPECT_FALSE(composed.empty());
  EXPECT_EQ(view.sheetFor(u, pack).surface(), composed.surface()); // composed once
}

TEST_F(SheetForTest, TheSixtySixthLookEmptiesTheMap) {
  for (const std::string& n : partNames()) view.partCache[n] = part({0xFFD00000});
  std::vector<std::string> texts;
  for (int a = 0; a < 8 && texts.size() < 66; ++a)
    for (int b = 0; b < 14 && texts.size() < 66; ++b)
      texts.push_back(std::to_string(a) + ",0," + std::to_string(b) + ",0,0,0,0,0,0,0");
  UserState u;
  for (size_t i = 0; i < 65; ++i) {
    u.look = texts[i];
    view.sheetFor(u, pack);
  }
  EXPECT_EQ(pack.looks.size(), 65u);
  u.look = texts[0];
  view.sheetFor(u, pack); // known: no clearing
  EXPECT_EQ(pack.looks.size(), 65u);
  u.look = texts[65];
  EXPECT_FALSE(view.sheetFor(u, pack).empty());
  EXPECT_EQ(pack.looks.size(), 1u);
  EXPECT_EQ(pack.looks.count(texts[65]), 1u);
}

TEST_F(SpritePackTest, FurnitureAndOwnPictures) {
  const std::string hash = "0123456789abcdef0123456789abcdef";
  const fs::path picture = fs::path(VL_ASSET_HOME) / "assets" / "furniture" / "caja.png";
  int asked = 0;
  std::string askedFor;
  view.pictureResolver = [&](std::string_view h) {
    ++asked;
    askedFor = std::string(h);
    return picture;
  };
  WorldView::SpritePack pack;
  const Bitmap plain = bitmapOf({0xFF0000FF}, 1, 1), lit = bitmapOf({0xFFFFFFFF}, 1, 1);
  pack.furniture["lampara"] = plain;
  pack.furniture["lampara_on"] = lit;
  pack.furniture["tele"] = plain;
  pack.furniture["tele_on"] = Bitmap(); // a lit picture that did not load
  EXPECT_EQ(view.furnitureSprite(pack, "lampara", true).surface(), lit.surface());
  EXPECT_EQ(view.furnitureSprite(pack, "lampara", false).surface(), plain.surface());
  EXPECT_EQ(view.furnitureSprite(pack, "tele", true).surface(), plain.surface());
  EXPECT_TRUE(view.furnitureSprite(pack, "nada", true).empty());

  // Kinds that only look like a member's own picture are ordinary kinds.
  const std::string lookAlikes[] = {
      "u2x2f:0123456789abcdef0123456789abcdeF",
      "u0x2f:" + hash,
      "u2x5w:" + hash,
      "u2x2g:" + hash,
      "u2x2f:" + hash + "0",
      "u2x2f:" + hash.substr(1),
      "U2x2f:" + hash,
  };
  for (const std::string& kind : lookAlikes) {
    pack.furniture[kind] = plain;
    EXPECT_EQ(view.furnitureSprite(pack, kind, false).surface(), plain.surface()) << kind;
  }
  EXPECT_EQ(asked, 0);

  for (const std::string& kind : {"u2x2f:" + hash, "u1x4w:" + hash}) {
    const Bitmap b = view.furnitureSprite(pack, kind, true);
    EXPECT_EQ(b.width(), 16) << kind;
  }
  EXPECT_EQ(asked, 1); // loaded once, then taken from the pack
  EXPECT_EQ(askedFor, hash);
}

TEST_F(SpritePackTest, ASharedPictureLoadsOnceItsFileIsHere) {
  WorldView::SpritePack pack;
  const std::string hash = "ffffffffffffffffffffffffffffffff";
  EXPECT_TRUE(view.sharedPicture(pack, hash).empty()); // no resolver
  fs::path path;
  int asked = 0;
  view.pictureResolver = [&](std::string_view) {
    ++asked;
    return path;
  };
  EXPECT_TRUE(view.sharedPicture(pack, hash).empty());
  EXPECT_TRUE(view.sharedPicture(pack, hash).empty());
  EXPECT_EQ(asked, 2); // asked again every frame until it arrives
  EXPECT_TRUE(pack.pictures.empty());

  path = fs::path(VL_ASSET_HOME) / "assets" / "pets" / "gato.png";
  EXPECT_EQ(view.sharedPicture(pack, hash).width(), 60);
  EXPECT_EQ(view.sharedPicture(pack, hash).width(), 60);
  EXPECT_EQ(asked, 3);

  // A file that is no picture is remembered as such.
  const std::string other = "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee";
  path = empty / "not-a-picture.bin";
  test::writeFile(path, "nothing to see");
  EXPECT_TRUE(view.sharedPicture(pack, other).empty());
  EXPECT_TRUE(view.sharedPicture(pack, other).empty());
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(pack.pictures.count(other), 1u);
}

TEST_F(SpritePackTest, MissingFilesGiveEmptyBitmaps) {
  WorldView::SpritePack pack;
  view.loadSprites(pack);
  EXPECT_TRUE(pack.tileset.empty());
  EXPECT_EQ(pack.furniture.size(), 253u);
  for (const auto& [kind, b] : pack.furniture) EXPECT_TRUE(b.empty()) << kind;
  EXPECT_EQ(pack.pets.size(), 14u);
  for (const Bitmap& b : pack.walkSheets) EXPECT_TRUE(b.empty());
  EXPECT_TRUE(view.partPixels("skin_0").pixels.empty());
  EXPECT_EQ(view.partCache.count("skin_0"), 1u);
  UserState u;
  u.look = "0,0,0,0,0,0,0,0,0,0";
  EXPECT_TRUE(view.sheetFor(u, pack).empty());
  EXPECT_TRUE(view.furnitureSprite(pack, "lampara", true).empty());

  // Loading again over a pack keeps what had loaded before.
  const Bitmap kept = bitmapOf({0xFF00FF00}, 1, 1);
  pack.tileset = kept;
  view.loadSprites(pack);
  EXPECT_EQ(pack.tileset.surface(), kept.surface());
}

class DrawSpriteTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Red, green / blue, white.
    sprite = bitmapOf({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, 2, 2);
    target = makeImageTarget(40, 40, 96);
    view.beginFrame(target);
  }
  void TearDown() override { view.endFrame(); }
  uint32_t at(int x, int y) {
    const Picture p = targetPixels(target);
    return word(&p.bytes[(size_t(y) * 40 + size_t(x)) * 4]);
  }
  WorldView view;
  Bitmap sprite;
  CanvasTarget target;
};

TEST_F(DrawSpriteTest, HardEdgesSourceOpacityAndMirror) {
  view.drawSprite(sprite, {10, 10, 20, 20});
  EXPECT_EQ(at(10, 10), 0xFFFF0000u);
  EXPECT_EQ(at(19, 19), 0xFFFF0000u); // no blending at the cell edge
  EXPECT_EQ(at(20, 19), 0xFF00FF00u);
  EXPECT_EQ(at(19, 20), 0xFF0000FFu);
  EXPECT_EQ(at(29, 29), 0xFFFFFFFFu);
  EXPECT_EQ(at(30, 30), 0u);
  EXPECT_EQ(at(9, 9), 0u);

  view.clear({0, 0, 0, 0});
  const SourceRect rightTop{1, 0, 2, 1}; // left, top, right, bottom
  view.drawSprite(sprite, {10, 10, 20, 20}, false, 1, &rightTop);
  EXPECT_EQ(at(10, 10), 0xFF00FF00u);
  EXPECT_EQ(at(29, 29), 0xFF00FF00u);

  view.clear({0, 0, 0, 0});
  view.drawSprite(sprite, {10, 10, 20, 20}, false, 0.5f);
  const uint32_t half = at(12, 12);
  EXPECT_NEAR(double(half >> 24), 128, 1);
  EXPECT_NEAR(double((half >> 16) & 0xFF), 128, 1);
  EXPECT_EQ(half & 0xFFFF, 0u);

  view.clear({0, 0, 0, 0});
  view.drawSprite(sprite, {10, 10, 20, 20}, true, 1);
  EXPECT_EQ(at(12, 12), 0xFF00FF00u);
  EXPECT_EQ(at(27, 12), 0xFFFF0000u);
  EXPECT_EQ(at(12, 27), 0xFFFFFFFFu);
  const SourceRect topRow{0, 0, 2, 1};
  view.drawSprite(sprite, {0, 0, 4, 2}, true, 1, &topRow);
  EXPECT_EQ(at(0, 0), 0xFF00FF00u);
  EXPECT_EQ(at(3, 1), 0xFFFF0000u);

  // The mirror ends with the sprite: what follows is drawn the right way.
  view.clear({0, 0, 0, 0});
  view.drawSprite(sprite, {10, 10, 20, 20});
  EXPECT_EQ(at(12, 12), 0xFFFF0000u);

  view.clear({0, 0, 0, 0});
  view.drawSprite(Bitmap(), {10, 10, 20, 20}, true, 1);
  EXPECT_EQ(at(15, 15), 0u);
}

} // namespace
} // namespace vl
