// Pictures: sizes when decoding and making PNG bytes, alpha, refusals,
// decoding at scale without a full-size buffer, asset lookup.

#include "tests/drawing/canvas_fixture.h"
#include "tests/support/test_support.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <functional>

namespace vl::test {
namespace {

namespace fs = std::filesystem;

// Writes a PNG whose rows come from fill(y, row); false on any failure.
bool writeTestPng(const fs::path& path, uint32_t w, uint32_t h, int colourType, int depth,
                  bool interlaced, const std::function<void(uint32_t, std::vector<uint8_t>&)>& fill) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The row lives on the heap behind a pointer that is set before setjmp and not changed after it.
  // A libpng error jumps back over the calls in between, and this way the pointer still holds its
  // value and one delete below serves both outcomes.
  std::vector<uint8_t>* row = new std::vector<uint8_t>();
  bool ok = false;
  // setjmp returns 0 the first time, so the block runs. When a libpng call inside fails, control
  // comes back here with a non-zero value, skips the block and reaches the cleanup with ok still
  // false.
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, w, h, depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Adam7 needs seven passes and libpng wants every row again in each, so fill runs seven times
    // per row when interlaced. It must give the same bytes for the same y each time.
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
      for (uint32_t y = 0; y < h; ++y) {
        fill(y, *row);
        png_write_row(png, row->data());
      }
    png_write_end(png, nullptr);
    // Set after the last libpng call that can jump, so ok is true only when the whole file was
    // written.
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  delete row;
  std::fclose(f);
  return ok;
}

// An RGBA picture: red to the left, blue to the right, opaque.
bool writeRgba(const fs::path& path, uint32_t w, uint32_t h, bool interlaced = false) {
  return writeTestPng(path, w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, interlaced,
                      [w](uint32_t, std::vector<uint8_t>& row) {
                        // One vector serves all rows, so assign resets it as well as sizing it.
                        // Green stays 0 from here.
                        row.assign(size_t(w) * 4, 0);
                        for (uint32_t x = 0; x < w; ++x) {
                          // Integer division puts the odd column on the blue side: width 3 gives
                          // one red and two blue columns, and width 1 is all blue.
                          const bool left = x < w / 2;
                          row[4 * x] = left ? 255 : 0;
                          row[4 * x + 2] = left ? 0 : 255;
                          row[4 * x + 3] = 255;
                        }
                      });
}

// A picture saved by gdk-pixbuf in another format ("jpeg", "bmp").
bool writePixbuf(const fs::path& path, int w, int h, const char* type) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  if (!pb) return false;
  // The colour is packed as RRGGBBAA. The pixbuf has no alpha channel, so the last byte has no
  // effect.
  gdk_pixbuf_fill(pb, 0x2080c0ff);
  GError* error = nullptr;
  const bool ok = gdk_pixbuf_save(pb, path.c_str(), type, &error, nullptr);
  g_clear_error(&error);
  g_object_unref(pb);
  return ok;
}

// The zero defaults double as the answer for bytes that are not a PNG, so an empty result from
// toPng shows up as a size mismatch and not as a read past the end.
struct PngSize {
  uint32_t w = 0, h = 0;
};
PngSize pngSize(const std::string& bytes) {
  auto be = [&](size_t at) {
    // Each byte goes through uint8_t first. Where char is signed, 0x80 would otherwise widen to
    // 0xFFFFFF80 and spoil the higher bytes.
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  // 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type, then width at 16 and
  // height at 20.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {};
  return {be(16), be(20)};
}

// A PNG header that claims a size libpng would never write.
std::string pngHeaderOnly(uint32_t w, uint32_t h) {
  auto be = [](std::string& s, uint32_t v) {
    // Most significant byte first, as PNG stores numbers: 256 becomes 00 00 01 00.
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
  };
  std::string ihdr = "IHDR";
  be(ihdr, w);
  be(ihdr, h);
  // The length is passed because the text holds zero bytes, at the first of which a plain C string
  // would end.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  std::string out("\x89PNG\r\n\x1a\n", 8);
  // The chunk length counts the data alone: 4 for the width, 4 for the height and the 5 bytes
  // above. The four letters of the type are left out.
  be(out, 13);
  out += ihdr;
  // The checksum covers type and data but not the length, which is why ihdr starts with its type.
  // With a matching checksum, the header is not turned down as damaged before its size is looked
  // at.
  be(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), ihdr.size())));
  return out;
}

class PictureTest : public CanvasTest {
protected:
  TempDir dir;
};

TEST_F(PictureTest, DecodedSizesAreExact) {
  struct Case {
    uint32_t w, h;
    int32_t maxSide;
    int32_t wantW, wantH; // 0: nothing
  };
  // The longer side is brought to maxSide and the other follows: 2500 * 4096 / 5000 = 2048. A side
  // of 20000 is still accepted and 20001 is refused on either axis. For 3 x 1000 the short side
  // would be 0.03 and is held at 1.
  const Case cases[] = {
      {5000, 2500, 4096, 4096, 2048}, // a float factor gives 4095 x 2047
      {100, 100, 4096, 100, 100},
      {20000, 1, 4096, 4096, 1},
      {20001, 10, 4096, 0, 0},
      {10, 20001, 4096, 0, 0},
      {3, 1000, 10, 1, 10}, // the short side never reaches 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const fs::path p = dir / "pic.png";
    ASSERT_TRUE(writeRgba(p, c.w, c.h));
    const Picture pic = StyledCanvas::decode(p, c.maxSide);
    EXPECT_EQ(pic.width, c.wantW);
    EXPECT_EQ(pic.height, c.wantH);
    // Rows are packed without padding, four bytes a pixel, and a refused picture has no bytes at
    // all.
    EXPECT_EQ(pic.bytes.size(), size_t(c.wantW) * c.wantH * 4);
  }
  // Scaled down, each half keeps its colour (premultiplied BGRA).
  ASSERT_TRUE(writeRgba(dir / "wide.png", 5000, 2500));
  const Picture wide = StyledCanvas::decode(dir / "wide.png", 4096);
  ASSERT_EQ(wide.width, 4096);
  // Row 1000, column 10. The offset is right only for a width of 4096, hence the assertion before
  // it. Columns 10 and 4000 lie far from the colour change at 2048, where scaling may blend the
  // two.
  const uint8_t* left = &wide.bytes[(1000 * 4096 + 10) * 4];
  const uint8_t* right = &wide.bytes[(1000 * 4096 + 4000) * 4];
  EXPECT_EQ(std::vector<uint8_t>(left, left + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(right, right + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(PictureTest, PngBytesFitTheBoxAndAreNeverEnlarged) {
  struct Case {
    uint32_t w, h;
    int32_t boxW, boxH;
    uint32_t wantW, wantH;
  };
  // The factor is the smallest of boxW / w, boxH / h and 1. For 3000 x 100 in 480 x 200 it is
  // 0.16, giving 480 x 16; for 50 x 400 the height decides with 0.5, giving 25 x 200.
  const Case cases[] = {
      {1000, 500, 256, 256, 256, 128},
      {100, 50, 256, 256, 100, 50},
      {3000, 100, 480, 200, 480, 16},
      {5000, 2500, 8192, 8192, 4096, 2048}, // first brought to 4096 a side
      {50, 400, 480, 200, 25, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    ASSERT_TRUE(writeRgba(dir / "in.png", c.w, c.h));
    const std::string png = StyledCanvas::toPng(dir / "in.png", c.boxW, c.boxH);
    const PngSize s = pngSize(png);
    EXPECT_EQ(s.w, c.wantW);
    EXPECT_EQ(s.h, c.wantH);
  }
}

TEST_F(PictureTest, PngBytesKeepStraightAlpha) {
  // One row of colours at falling alpha. 8-bit premultiplied pixels keep
  // colour to within 1 for alpha 128 and up; below, colour coarsens.
  struct Px {
    uint8_t r, g, b, a;
  };
  const Px px[] = {{200, 100, 50, 255}, {200, 100, 50, 200}, {17, 250, 99, 128}, {255, 255, 255, 0}};
  ASSERT_TRUE(writeTestPng(dir / "alpha.png", 4, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false,
                           [&](uint32_t, std::vector<uint8_t>& row) {
                             row.clear();
                             for (const Px& p : px) row.insert(row.end(), {p.r, p.g, p.b, p.a});
                           }));
  const std::string bytes = StyledCanvas::toPng(dir / "alpha.png", 256, 256);
  ASSERT_FALSE(bytes.empty());
  writeFile(dir / "out.png", bytes);
  GError* error = nullptr;
  // Read back with gdk-pixbuf because it keeps straight alpha, whereas decode returns
  // premultiplied pixels and would hide the values under test.
  GdkPixbuf* back = gdk_pixbuf_new_from_file((dir / "out.png").c_str(), &error);
  g_clear_error(&error);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(back));
  const guchar* d = gdk_pixbuf_read_pixels(back);
  // The fourth pixel is left out: at alpha 0 premultiplying wipes its colour, so only its alpha,
  // d[15], can be checked. Rounding explains the tolerance: 17 at alpha 128 is stored as 9 and
  // comes back as 18.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d[4 * i + 3], px[i].a);
    EXPECT_NEAR(d[4 * i], px[i].r, 1);
    EXPECT_NEAR(d[4 * i + 1], px[i].g, 1);
    EXPECT_NEAR(d[4 * i + 2], px[i].b, 1);
  }
  EXPECT_EQ(d[15], 0);
  g_object_unref(back);
}

TEST_F(PictureTest, WhatIsNoPictureGivesNothing) {
  writeFile(dir / "notes.png", "esto no es una imagen");
  std::string truncated;
  ASSERT_TRUE(writeRgba(dir / "whole.png", 64, 64));
  truncated = readFile(dir / "whole.png").substr(0, 200);
  writeFile(dir / "cut.png", truncated);
  fs::create_directories(dir / "folder.png");
  ASSERT_TRUE(writeRgba(dir / "good.png", 8, 8));
  writeFile(dir / "zero.png", pngHeaderOnly(0, 10));
  writeFile(dir / "huge-claim.png", pngHeaderOnly(30000, 30000));
  for (const char* name : {"missing.png", "folder.png", "notes.png", "cut.png", "zero.png", "huge-claim.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(StyledCanvas::decode(dir / name, 4096).width, 0);
    EXPECT_TRUE(StyledCanvas::toPng(dir / name, 256, 256).empty());
    Bitmap b;
    // A good picture goes in first, so that the failed load that follows has something it could
    // wrongly replace or clear.
    canvas.loadBitmap(dir / "good.png", b);
    ASSERT_FALSE(b.empty());
    cairo_surface_t* before = b.surface();
    canvas.loadBitmap(dir / name, b);
    EXPECT_EQ(b.surface(), before); // the old bitmap stays
  }
}

// What stands in place of a picture (a pipe with no writer would hold a
// plain open for good) gives nothing at once.
TEST_F(PictureTest, WhatStandsInPlaceOfAPictureGivesNothingAtOnce) {
  for (const test::InTheWay kind : test::kEveryInTheWay) {
    for (const char* name : {"x.png", "x.jpg", "x.gif"}) {
      SCOPED_TRACE(std::string(test::nameOf(kind)) + " as " + name);
      const fs::path p = dir / name;
      test::putInTheWay(p, kind);
      // A call that waits on what stands here would hang the test, so returning at all is part of
      // what is checked.
      EXPECT_EQ(StyledCanvas::decode(p, 4096).width, 0);
      EXPECT_TRUE(StyledCanvas::toPng(p, 256, 256).empty());
      // Asked after both calls, since neither decode nor toPng may remove or replace what it
      // found.
      EXPECT_TRUE(test::stillInTheWay(p, kind));
    }
  }
}

TEST_F(PictureTest, HugePngIsReducedRowByRow) {
  // 20000 x 20000 in 1-bit grey: black left half, white right half. The
  // decoder never holds more than the reduced picture.
  const uint32_t side = 20000;
  ASSERT_TRUE(writeTestPng(dir / "huge.png", side, side, PNG_COLOR_TYPE_GRAY, 1, false,
                           [](uint32_t, std::vector<uint8_t>& row) {
                             // Eight pixels share a byte, so a row is 2500 bytes, of which the
                             // first 1250 stay black.
                             row.assign(side / 8, 0);
                             std::fill(row.begin() + side / 16, row.end(), 0xFF);
                           }));
  size_t largest = 0;
  const Picture p = StyledCanvas::decode(dir / "huge.png", 4096, &largest);
  ASSERT_EQ(p.width, 4096);
  ASSERT_EQ(p.height, 4096);
  // The bound is 67,108,864 bytes, the reduced picture at four bytes a pixel. Held whole at that
  // depth, the source would take 1,600,000,000.
  EXPECT_LE(largest, size_t(4096) * 4096 * 4);
  EXPECT_LT(largest, size_t(side) * side / 4);
  const uint8_t* black = &p.bytes[(2000 * 4096 + 100) * 4];
  const uint8_t* white = &p.bytes[(2000 * 4096 + 4000) * 4];
  EXPECT_EQ(std::vector<uint8_t>(black, black + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
  EXPECT_EQ(std::vector<uint8_t>(white, white + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST_F(PictureTest, FormatsThatMustBeHeldWholeStayWithin4096) {
  // Interlaced PNG, progressive JPEG and other formats cannot be decoded at
  // scale: they are accepted only within 4096 x 4096.
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;
    int32_t wantW, wantH;
  };
  // Only the marker changes; the pixel data stays baseline. The size equals that of the large
  // baseline case, which is accepted, so the two cases differ in nothing but what the frame header
  // announces.
  auto progressive = [](const fs::path& p) {
    if (!writePixbuf(p, 5000, 2500, "jpeg")) return false;
    // Turn the baseline frame marker into a progressive one.
    std::string bytes = readFile(p);
    const size_t sof = bytes.find("\xFF\xC0");
    if (sof == std::string::npos) return false;
    bytes[sof + 1] = '\xC2';
    writeFile(p, bytes);
    return true;
  };
  // The large cases break the limit on one side only: 5000 x 10 is small in area, and 4097 x 8 is
  // a single column too wide.
  const Case cases[] = {
      {"interlaced small", [](const fs::path& p) { return writeRgba(p, 300, 200, true); }, 300, 200},
      {"interlaced large", [](const fs::path& p) { return writeRgba(p, 5000, 10, true); }, 0, 0},
      {"baseline jpeg large", [](const fs::path& p) { return writePixbuf(p, 5000, 2500, "jpeg"); }, 4096,
       2048},
      {"progressive jpeg large", progressive, 0, 0},
      {"bmp small", [](const fs::path& p) { return writePixbuf(p, 120, 30, "bmp"); }, 120, 30},
      {"bmp large", [](const fs::path& p) { return writePixbuf(p, 4097, 8, "bmp"); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name has no extension, so the format has to be recognised from the content.
    const fs::path p = dir / "picture";
    ASSERT_TRUE(c.make(p));
    const Picture pic = StyledCanvas::decode(p, 4096);
    EXPECT_EQ(pic.width, c.wantW);
    EXPECT_EQ(pic.height, c.wantH);
    // The progressive case also has "jpeg" in its name but yields width 0, and the width check
    // keeps its empty bytes from being indexed. JPEG is lossy, hence the tolerance of 3.
    if (pic.width > 0 && std::string(c.name).find("jpeg") != std::string::npos) {
      const uint8_t* px = &pic.bytes[(1000 * 4096 + 2000) * 4];
      EXPECT_NEAR(px[0], 0xc0, 3); // BGRA of the fill colour 20 80 c0
      EXPECT_NEAR(px[1], 0x80, 3);
      EXPECT_NEAR(px[2], 0x20, 3);
    }
  }
}

TEST_F(PictureTest, AssetsBesideTheExecutableWinOverTheWorkingFolder) {
  const fs::path exe = dir / "exe", work = dir / "work";
  const std::string rel = "furniture/sofa.png";
  // Nothing exists yet in either folder, and the path beside the executable is the answer when
  // both lookups fail.
  EXPECT_EQ(StyledCanvas::assetPathIn(rel, exe, work), exe / "assets" / "furniture" / "sofa.png");
  fs::create_directories(work / "assets" / "furniture");
  // The content is no picture: the lookup goes by what exists and does not decode it.
  writeFile(work / "assets" / "furniture" / "sofa.png", "x");
  EXPECT_EQ(StyledCanvas::assetPathIn(rel, exe, work), work / "assets" / "furniture" / "sofa.png");
  fs::create_directories(exe / "assets" / "furniture");
  writeFile(exe / "assets" / "furniture" / "sofa.png", "x");
  EXPECT_EQ(StyledCanvas::assetPathIn(rel, exe, work), exe / "assets" / "furniture" / "sofa.png");
  // A folder counts too.
  EXPECT_EQ(StyledCanvas::assetPathIn("furniture", exe, work), exe / "assets" / "furniture");
}

} // namespace
} // namespace vl::test
