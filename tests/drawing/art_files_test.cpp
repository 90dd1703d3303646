// The generated art as files: what is there, the sizes, the icon's format,
// and that drawing it again gives the same bytes.

#include "model/catalog.h"

#include "tests/support/test_support.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <spawn.h>
#include <sys/wait.h>

// POSIX has the program declare this variable itself. runGenerator passes it to posix_spawn so
// that the child gets the same environment as the test.
extern char** environ;

namespace vl {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(VL_ASSET_HOME) / "assets";

// Each byte goes through uint8_t first, because a plain char may be signed and a value such as
// 0x90 would then widen to a negative number and spoil the upper bits. The caller makes sure that
// at + 3 lies inside the string.
uint32_t be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint8_t(s[at + 3]);
}
uint32_t le32(const std::string& s, size_t at) {
  return uint8_t(s[at]) | (uint32_t(uint8_t(s[at + 1])) << 8) | (uint32_t(uint8_t(s[at + 2])) << 16) |
         (uint32_t(uint8_t(s[at + 3])) << 24);
}
uint32_t le16(const std::string& s, size_t at) {
  return uint8_t(s[at]) | (uint32_t(uint8_t(s[at + 1])) << 8);
}

// Width and height from a PNG's header; {0, 0} when it is no PNG.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& p) {
  const std::string b = test::readFile(p);
  // 33 bytes are the 8-byte signature plus a whole IHDR chunk: length 4, type 4, data 13 and
  // checksum 4. That puts the type at 12, the width at 16 and the height at 20, so the reads below
  // stay in range.
  if (b.size() < 33 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  return {be32(b, 16), be32(b, 20)};
}

// Keys are paths relative to the root with forward slashes, so trees under different roots can be
// compared with ==.
std::map<std::string, std::string> readTree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = test::readFile(e.path());
  return files;
}

// Gives the tool's exit code, or -1 when it could not be started, could not be waited for or was
// ended by a signal. The strings are local copies because argv needs writable char pointers.
int runGenerator(const fs::path& dir) {
  std::string tool = VL_ART_TOOL, arg = dir.string();
  char* argv[] = {tool.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ArtFiles, EveryPictureIsThereWithItsSize) {
  std::set<std::string> want;
  // Records the name for the folder comparison at the end and checks the size at once. A file that
  // is no PNG measures {0, 0} and so fails on its width.
  auto expect = [&want](const std::string& name, uint32_t w, uint32_t minH, bool exactH) {
    want.insert(name);
    const auto [pw, ph] = pngSize(kAssets / name);
    EXPECT_EQ(pw, w) << name;
    if (exactH)
      EXPECT_EQ(ph, minH) << name;
    else
      EXPECT_GE(ph, minH) << name;
  };
  expect("tiles/tileset.png", 656, 16, true);
  size_t furniture = 0;
  for (const FurnitureDef& d : kFurniture()) {
    const std::string kind(d.kind);
    const uint32_t w = static_cast<uint32_t>(d.w) * 16, h = static_cast<uint32_t>(d.h) * 16;
    // The catalog's size is in tiles of 16 pixels, and a picture may rise above its footprint: a 2
    // by 1 piece must be exactly 32 wide but only at least 16 tall.
    expect("furniture/" + kind + ".png", w, h, false);
    ++furniture;
    if (d.switchable) {
      expect("furniture/" + kind + "_on.png", w, h, false);
      EXPECT_EQ(pngSize(kAssets / ("furniture/" + kind + "_on.png")),
                pngSize(kAssets / ("furniture/" + kind + ".png")))
          << kind;
      ++furniture;
    }
  }
  EXPECT_EQ(furniture, 253u);
  for (const PetDef& pet : kPets()) expect("pets/" + std::string(pet.id) + ".png", 60, 18, true);
  for (int n = 0; n < 10; ++n) expect("avatars/walk_" + std::to_string(n) + ".png", 80, 112, true);
  std::vector<std::string> parts = {"pants_0", "arms_0", "skin_0"};
  for (int i = 1; i <= 8; ++i) parts.push_back("behind_" + std::to_string(i));
  for (int i = 1; i <= 8; ++i) parts.push_back("back_" + std::to_string(i));
  for (int i = 0; i <= 4; ++i) parts.push_back("top_" + std::to_string(i));
  for (int i = 0; i <= 8; ++i) parts.push_back("hair_" + std::to_string(i));
  for (int i = 0; i <= 16; ++i) parts.push_back("acc_" + std::to_string(i));
  // 3 + 8 + 8 + 5 + 9 + 17; the hair, top and acc ranges start at 0, the other two at 1.
  EXPECT_EQ(parts.size(), 50u);
  for (const std::string& part : parts) expect("character/" + part + ".png", 80, 112, true);
  want.insert("icons/app_icon.ico");

  std::set<std::string> have;
  for (const auto& [name, bytes] : readTree(kAssets)) have.insert(name);
  // Equality works both ways: a missing picture fails, and so does a stray file that nothing above
  // asked for.
  EXPECT_EQ(have, want);
}

// 16, 32 and 48 pixel entries as uncompressed 32-bit bitmaps (gdk-pixbuf on
// Debian 12 refuses PNG entries), each with a mask that matches its alpha.
TEST(ArtFiles, IconEntriesAreBitmapsWithMatchingMasks) {
  const std::string ico = test::readFile(kAssets / "icons/app_icon.ico");
  // A 6-byte header and three 16-byte directory entries. It is an ASSERT because the reads below
  // index straight into the string.
  ASSERT_GE(ico.size(), 6u + 3 * 16);
  EXPECT_EQ(le16(ico, 0), 0u);
  EXPECT_EQ(le16(ico, 2), 1u);
  ASSERT_EQ(le16(ico, 4), 3u);
  const uint32_t sizes[] = {16, 32, 48};
  for (int e = 0; e < 3; ++e) {
    const size_t d = 6 + 16 * static_cast<size_t>(e);
    const uint32_t s = sizes[e];
    EXPECT_EQ(uint8_t(ico[d]), s);
    EXPECT_EQ(uint8_t(ico[d + 1]), s);
    EXPECT_EQ(le16(ico, d + 4), 1u);
    EXPECT_EQ(le16(ico, d + 6), 32u);
    const uint32_t bytes = le32(ico, d + 8), off = le32(ico, d + 12);
    // Mask rows hold one bit per pixel, padded to 4 bytes: 4 bytes for 16 and 32 pixels, 8 for 48.
    // The smallest entry is therefore 40 + 1024 + 64 = 1128 bytes.
    const uint32_t maskRow = (s + 31) / 32 * 4;
    ASSERT_EQ(bytes, 40 + s * s * 4 + maskRow * s);
    ASSERT_LE(size_t(off) + bytes, ico.size());
    EXPECT_EQ(le32(ico, off), 40u);
    EXPECT_EQ(le32(ico, off + 4), s);
    EXPECT_EQ(le32(ico, off + 8), 2 * s); // the colours and the mask
    EXPECT_EQ(le16(ico, off + 12), 1u);
    EXPECT_EQ(le16(ico, off + 14), 32u);
    EXPECT_EQ(le32(ico, off + 16), 0u); // uncompressed
    const size_t colors = off + 40, mask = colors + s * s * 4;
    size_t opaque = 0;
    for (uint32_t row = 0; row < s; ++row)
      for (uint32_t x = 0; x < s; ++x) {
        const uint8_t alpha = uint8_t(ico[colors + (row * s + x) * 4 + 3]);
        // The leftmost pixel is the highest bit, so x = 10 is bit 5 of the row's second byte. A
        // set bit means transparent.
        const bool clearBit = (uint8_t(ico[mask + row * maskRow + x / 8]) >> (7 - x % 8)) & 1;
        EXPECT_TRUE(alpha == 0 || alpha == 255);
        EXPECT_EQ(clearBit, alpha == 0) << s << " " << row << " " << x;
        opaque += alpha == 255;
      }
    EXPECT_GT(opaque, s * s / 3) << s;
    // Rows are stored bottom-up: the first stored row with anything in it
    // is the house's wide base, the last one the tip of its roof.
    std::vector<size_t> widths;
    for (uint32_t row = 0; row < s; ++row) {
      size_t n = 0;
      for (uint32_t x = 0; x < s; ++x) n += uint8_t(ico[colors + (row * s + x) * 4 + 3]) == 255;
      if (n) widths.push_back(n);
    }
    ASSERT_FALSE(widths.empty());
    EXPECT_GT(widths.front(), 2 * widths.back()) << s;
  }
}

// What the window toolkit does with the icon file.
TEST(ArtFiles, IconLoadsWithGdkPixbuf) {
  GError* error = nullptr;
  GdkPixbuf* icon = gdk_pixbuf_new_from_file((kAssets / "icons/app_icon.ico").c_str(), &error);
  ASSERT_NE(icon, nullptr) << (error ? error->message : "");
  const int w = gdk_pixbuf_get_width(icon), h = gdk_pixbuf_get_height(icon);
  EXPECT_EQ(w, h);
  EXPECT_TRUE(w == 16 || w == 32 || w == 48) << w;
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(icon));
  ASSERT_EQ(gdk_pixbuf_get_n_channels(icon), 4);
  const guchar* px = gdk_pixbuf_get_pixels(icon);
  const int stride = gdk_pixbuf_get_rowstride(icon);
  EXPECT_EQ(px[3], 0);                                        // a clear corner
  // Here rows run top-down, so three quarters of the height is low in the picture: row 12, column
  // 8 at 16 pixels.
  EXPECT_EQ(px[(h * 3 / 4) * stride + (w / 2) * 4 + 3], 255); // the house
  g_object_unref(icon);
}

TEST(ArtFiles, DrawingAgainGivesTheSameBytes) {
  test::TempDir a, b;
  ASSERT_EQ(runGenerator(a.path()), 0);
  ASSERT_EQ(runGenerator(b.path()), 0);
  const auto first = readTree(a.path()), second = readTree(b.path()), built = readTree(kAssets);
  // One tileset, 253 furniture pictures, 10 avatars, 50 character parts and the icon make 315,
  // which leaves 14 for the pets.
  EXPECT_EQ(first.size(), 329u);
  EXPECT_TRUE(first == second);
  EXPECT_TRUE(first == built);
  // Nothing half written is left behind.
  for (const auto& [name, bytes] : first) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(ArtFiles, AnUnwritableFolderIsAnError) {
  test::TempDir t;
  // The parent of the requested folder is a regular file, so the folder cannot be created whatever
  // rights the test runs with.
  test::writeFile(t / "file", "x");
  EXPECT_NE(runGenerator(t / "file" / "assets"), 0);
}

} // namespace
} // namespace vl
