// Pictures of the canvas: asset lookup, decoding at scale, bitmaps and PNG
// bytes. A picture's size is read before anything is decoded, and a large
// picture is never held whole: PNG is read row by row through libpng and
// reduced on the way, JPEG is decoded at scale by gdk-pixbuf's loader
// (libjpeg's 1/2, 1/4, 1/8), and every other format (and a progressive
// JPEG or an interlaced PNG, which cannot be read at scale) is accepted only
// within 4096 x 4096.

#include "drawing/canvas.h"

#include "model/text.h"
#include "platform/paths.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

namespace vl {

namespace fs = std::filesystem;

namespace {

constexpr int32_t kMaxDecodeSide = 20000; // larger pictures are refused
constexpr int32_t kWholeLimit = 4096;     // formats that must be held whole
constexpr int32_t kBitmapSide = 4096;     // bitmaps and PNG bytes

struct Size {
  int32_t w = 0;
  int32_t h = 0;
};

// A picture file opened for reading; null for anything but a regular file,
// so a pipe in a picture's place never makes the window wait.
FILE* openPicture(const fs::path& path) {
  const int fd = openRegularFile(path);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

// side * m / longer side, exact, at least 1.
Size fitLonger(Size s, int32_t maxSide) {
  const int64_t longer = std::max(s.w, s.h);
  if (longer <= maxSide) return s;
  return {static_cast<int32_t>(std::max<int64_t>(1, int64_t(s.w) * maxSide / longer)),
          static_cast<int32_t>(std::max<int64_t>(1, int64_t(s.h) * maxSide / longer))};
}

// Fits into a box without enlarging: the tighter side gets the box's side.
Size fitBox(Size s, int32_t maxW, int32_t maxH) {
  if (int64_t(s.w) <= maxW && int64_t(s.h) <= maxH) return s;
  if (int64_t(maxW) * s.h <= int64_t(maxH) * s.w)
    return {maxW, static_cast<int32_t>(std::max<int64_t>(1, int64_t(s.h) * maxW / s.w))};
  return {static_cast<int32_t>(std::max<int64_t>(1, int64_t(s.w) * maxH / s.h)), maxH};
}

class BufferMeter {
public:
  explicit BufferMeter(size_t* largest) : largest_(largest) {}
  void note(size_t bytes) {
    if (largest_) *largest_ = std::max(*largest_, bytes);
  }

private:
  size_t* largest_;
};

// An area filter (each output pixel is the mean of the source area it
// covers), fed one 8-bit source row at a time. Channels: 1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA, straight alpha in; premultiplied BGRA out.
class AreaScaler {
public:
  AreaScaler(Size src, Size dst, int channels, Picture& out, BufferMeter& meter)
      : src_(src), dst_(dst), c_(channels), out_(out) {
    out_.width = dst.w;
    out_.height = dst.h;
    out_.bytes.assign(static_cast<size_t>(dst.w) * dst.h * 4, 0);
    meter.note(out_.bytes.size());
    const size_t rowFloats = static_cast<size_t>(dst.w) * c_;
    horizontal_.assign(rowFloats, 0);
    current_.assign(rowFloats, 0);
    next_.assign(rowFloats, 0);
    meter.note(rowFloats * sizeof(float) * 3);
    // Each output column covers source columns [a, b): a partial one at
    // each end and whole ones between (never enlarging, so b - a >= 1).
    const double sx = double(src.w) / dst.w;
    invSx_ = static_cast<float>(1 / sx);
    span_.resize(dst.w);
    meter.note(span_.size() * sizeof(Span));
    for (int32_t d = 0; d < dst.w; ++d) {
      const double a = d * sx, b = d + 1 == dst.w ? double(src.w) : (d + 1) * sx;
      Span& sp = span_[d];
      sp.fullBegin = std::min<int32_t>(static_cast<int32_t>(std::ceil(a - 1e-9)), src.w);
      sp.fullEnd = std::max(sp.fullBegin, std::min<int32_t>(static_cast<int32_t>(std::floor(b + 1e-9)), src.w));
      sp.left = sp.fullBegin - 1;
      sp.leftW = sp.left >= 0 ? static_cast<float>(sp.fullBegin - a) : 0;
      if (sp.leftW < 1e-6f) sp.leftW = 0;
      sp.right = sp.fullEnd;
      sp.rightW = sp.right < src.w ? static_cast<float>(b - sp.fullEnd) : 0;
      if (sp.rightW < 1e-6f) sp.rightW = 0;
    }
    sy_ = double(src.h) / dst.h;
  }

  void addRow(const uint8_t* row) {
    switch (c_) {
    case 1: horizontal<1, false>(row); break;
    case 2: horizontal<2, true>(row); break;
    case 3: horizontal<3, false>(row); break;
    default: horizontal<4, true>(row); break;
    }
    // Vertical share of this row in the current and the next output row.
    const double a = y_ / sy_, b = (y_ + 1) / sy_;
    ++y_;
    const double edge = row_ + 1.0;
    if (b <= edge + 1e-9 || row_ + 1 >= dst_.h) {
      accumulate(current_, static_cast<float>(b - a));
      if (b >= edge - 1e-9 && row_ + 1 < dst_.h) emit();
    } else {
      accumulate(current_, static_cast<float>(edge - a));
      accumulate(next_, static_cast<float>(b - edge));
      emit();
    }
  }

  void finish() {
    while (row_ < dst_.h) emit();
  }

private:
  struct Span {
    int32_t left = -1; // partial column before the whole ones
    float leftW = 0;
    int32_t fullBegin = 0, fullEnd = 0;
    int32_t right = 0; // partial column after them
    float rightW = 0;
  };

  // One source pixel's channels; alpha pictures are averaged premultiplied,
  // with unrounded products.
  template <int N, bool Alpha>
  static void load(const uint8_t* p, float* v) {
    if constexpr (Alpha) {
      const float a = p[N - 1];
      for (int i = 0; i < N - 1; ++i) v[i] = p[i] * a * (1.0f / 255);
      v[N - 1] = a;
    } else {
      for (int i = 0; i < N; ++i) v[i] = p[i];
    }
  }

  template <int N, bool Alpha>
  void horizontal(const uint8_t* row) {
    float* h = horizontal_.data();
    for (int32_t d = 0; d < dst_.w; ++d) {
      const Span& sp = span_[d];
      float sum[N] = {};
      float v[N];
      if constexpr (N == 1) {
        uint32_t whole = 0;
        for (int32_t x = sp.fullBegin; x < sp.fullEnd; ++x) whole += row[x];
        sum[0] = static_cast<float>(whole);
      } else {
        for (int32_t x = sp.fullBegin; x < sp.fullEnd; ++x) {
          load<N, Alpha>(row + N * x, v);
          for (int i = 0; i < N; ++i) sum[i] += v[i];
        }
      }
      if (sp.leftW > 0) {
        load<N, Alpha>(row + N * sp.left, v);
        for (int i = 0; i < N; ++i) sum[i] += sp.leftW * v[i];
      }
      if (sp.rightW > 0) {
        load<N, Alpha>(row + N * sp.right, v);
        for (int i = 0; i < N; ++i) sum[i] += sp.rightW * v[i];
      }
      for (int i = 0; i < N; ++i) h[d * N + i] = sum[i] * invSx_;
    }
  }

  void accumulate(std::vector<float>& acc, float w) {
    if (w <= 0) return;
    const size_t n = acc.size();
    for (size_t i = 0; i < n; ++i) acc[i] += w * horizontal_[i];
  }

  static uint8_t byte(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

  void emit() {
    if (row_ >= dst_.h) return;
    uint8_t* o = out_.bytes.data() + static_cast<size_t>(row_) * dst_.w * 4;
    const float* s = current_.data();
    for (int32_t x = 0; x < dst_.w; ++x, o += 4, s += c_) {
      switch (c_) {
      case 1: o[0] = o[1] = o[2] = byte(s[0]); o[3] = 255; break;
      case 2: o[0] = o[1] = o[2] = byte(s[0]); o[3] = byte(s[1]); break;
      case 3: o[0] = byte(s[2]); o[1] = byte(s[1]); o[2] = byte(s[0]); o[3] = 255; break;
      default: o[0] = byte(s[2]); o[1] = byte(s[1]); o[2] = byte(s[0]); o[3] = byte(s[3]); break;
      }
      // Premultiplied pixels never exceed their alpha.
      o[0] = std::min(o[0], o[3]);
      o[1] = std::min(o[1], o[3]);
      o[2] = std::min(o[2], o[3]);
    }
    ++row_;
    current_.swap(next_);
    std::fill(next_.begin(), next_.end(), 0.0f);
  }

  Size src_, dst_;
  int c_;
  Picture& out_;
  std::vector<float> horizontal_, current_, next_;
  std::vector<Span> span_;
  float invSx_ = 1;
  double sy_ = 1;
  int32_t y_ = 0;   // source rows seen
  int32_t row_ = 0; // output row being filled
};

// libpng reports errors by longjmp: everything with a destructor lives in
// this record, made before setjmp and read after it.
struct PngRead {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  Size want;
  Size src;
  std::vector<uint8_t> rows;
  std::vector<png_bytep> rowPointers;
  Picture out;
  BufferMeter* meter = nullptr;
  std::optional<AreaScaler> scaler;
};

void pngError(png_structp png, png_const_charp) {
  std::longjmp(png_jmpbuf(png), 1);
}
void pngWarning(png_structp, png_const_charp) {}

bool readPngBody(PngRead& r) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, r.file);
  png_read_info(r.png, r.info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(r.png, r.info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
  if (int64_t(w) != r.src.w || int64_t(h) != r.src.h) return false;
  png_set_expand(r.png);
  png_set_strip_16(r.png);
  const bool interlaced = interlace != PNG_INTERLACE_NONE;
  if (interlaced) {
    if (r.src.w > kWholeLimit || r.src.h > kWholeLimit) return false;
    png_set_interlace_handling(r.png);
  }
  png_read_update_info(r.png, r.info);
  const int channels = png_get_channels(r.png, r.info);
  const size_t rowBytes = png_get_rowbytes(r.png, r.info);
  if (channels < 1 || channels > 4 || rowBytes < size_t(r.src.w) * channels) return false;
  AreaScaler& scaler = r.scaler.emplace(r.src, r.want, channels, r.out, *r.meter);
  if (interlaced) {
    r.rows.resize(rowBytes * r.src.h);
    r.meter->note(r.rows.size());
    r.rowPointers.resize(r.src.h);
    for (int32_t y = 0; y < r.src.h; ++y) r.rowPointers[y] = r.rows.data() + rowBytes * y;
    png_read_image(r.png, r.rowPointers.data());
    for (int32_t y = 0; y < r.src.h; ++y) scaler.addRow(r.rowPointers[y]);
  } else {
    r.rows.resize(rowBytes);
    r.meter->note(r.rows.size());
    for (int32_t y = 0; y < r.src.h; ++y) {
      png_read_row(r.png, r.rows.data(), nullptr);
      scaler.addRow(r.rows.data());
    }
  }
  scaler.finish();
  return true;
}

Picture decodePng(const fs::path& path, Size src, Size want, BufferMeter& meter) {
  PngRead r;
  r.src = src;
  r.want = want;
  r.meter = &meter;
  r.file = openPicture(path);
  if (!r.file) return {};
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (r.png) r.info = png_create_info_struct(r.png);
  bool ok = r.png && r.info && readPngBody(r);
  png_destroy_read_struct(r.png ? &r.png : nullptr, r.info ? &r.info : nullptr, nullptr);
  std::fclose(r.file);
  if (!ok) return {};
  return std::move(r.out);
}

// A JPEG whose frame is progressive (SOF2, or another progressive SOF)
// before its first scan.
bool progressiveJpeg(const fs::path& path) {
  FILE* f = openPicture(path);
  if (!f) return false;
  bool progressive = false;
  int a = std::fgetc(f), b = std::fgetc(f);
  if (a == 0xFF && b == 0xD8) {
    while (true) {
      int c = std::fgetc(f);
      if (c != 0xFF) break;
      do c = std::fgetc(f);
      while (c == 0xFF);
      if (c == EOF || c == 0xDA || c == 0xD9) break; // first scan or end
      if (c == 0xC2 || c == 0xC6 || c == 0xCA || c == 0xCE) {
        progressive = true;
        break;
      }
      if (c == 0xC0 || c == 0xC1 || c == 0xC3) break;
      if (c == 0x01 || (c >= 0xD0 && c <= 0xD7)) continue; // no length
      const int hi = std::fgetc(f), lo = std::fgetc(f);
      if (hi == EOF || lo == EOF) break;
      const long len = (hi << 8) | lo;
      if (len < 2 || std::fseek(f, len - 2, SEEK_CUR) != 0) break;
    }
  }
  std::fclose(f);
  return progressive;
}

// gdk-pixbuf's rows (RGB or RGBA, straight) through the area filter.
Picture fromPixbuf(GdkPixbuf* pb, Size want, BufferMeter& meter) {
  if (!pb || gdk_pixbuf_get_bits_per_sample(pb) != 8 ||
      gdk_pixbuf_get_colorspace(pb) != GDK_COLORSPACE_RGB)
    return {};
  const int channels = gdk_pixbuf_get_n_channels(pb);
  const bool alpha = gdk_pixbuf_get_has_alpha(pb);
  if (!((channels == 3 && !alpha) || (channels == 4 && alpha))) return {};
  const Size src{gdk_pixbuf_get_width(pb), gdk_pixbuf_get_height(pb)};
  if (src.w < 1 || src.h < 1) return {};
  // A loader may stop a little above the asked size; never enlarge.
  const Size dst{std::min(want.w, src.w), std::min(want.h, src.h)};
  const int stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* pixels = gdk_pixbuf_read_pixels(pb);
  Picture out;
  AreaScaler scaler(src, dst, channels, out, meter);
  for (int32_t y = 0; y < src.h; ++y) scaler.addRow(pixels + static_cast<size_t>(y) * stride);
  scaler.finish();
  return out;
}

struct LoaderSize {
  Size want;
};

void onSizePrepared(GdkPixbufLoader* loader, int, int, gpointer data) {
  const auto* size = static_cast<const LoaderSize*>(data);
  gdk_pixbuf_loader_set_size(loader, size->want.w, size->want.h);
}

Picture decodeJpeg(const fs::path& path, Size want, BufferMeter& meter) {
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", &error);
  if (!loader) {
    g_clear_error(&error);
    return {};
  }
  LoaderSize size{want};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &size);
  FILE* f = openPicture(path);
  bool ok = f != nullptr;
  std::vector<guchar> chunk(64 * 1024);
  meter.note(chunk.size());
  while (ok) {
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), f);
    if (n == 0) break;
    ok = gdk_pixbuf_loader_write(loader, chunk.data(), n, &error);
  }
  if (f) std::fclose(f);
  // Closing also ends a failed load; its error is not needed then.
  const bool closed = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr);
  g_clear_error(&error);
  Picture out;
  if (ok && closed) {
    GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pb) {
      meter.note(static_cast<size_t>(gdk_pixbuf_get_rowstride(pb)) * gdk_pixbuf_get_height(pb));
      out = fromPixbuf(pb, want, meter);
    }
  }
  g_object_unref(loader);
  return out;
}

Picture decodeWhole(const fs::path& path, Size src, Size want, BufferMeter& meter) {
  if (src.w > kWholeLimit || src.h > kWholeLimit) return {};
  GError* error = nullptr;
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(path.c_str(), &error);
  g_clear_error(&error);
  if (!pb) return {};
  meter.note(static_cast<size_t>(gdk_pixbuf_get_rowstride(pb)) * gdk_pixbuf_get_height(pb));
  Picture out = fromPixbuf(pb, want, meter);
  g_object_unref(pb);
  return out;
}

// The format and size of a picture file, read from its header only.
bool pictureInfo(const fs::path& path, std::string& format, Size& size) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  int w = 0, h = 0;
  GdkPixbufFormat* f = gdk_pixbuf_get_file_info(path.c_str(), &w, &h);
  if (!f) return false;
  gchar* name = gdk_pixbuf_format_get_name(f);
  format = name ? name : "";
  g_free(name);
  size = {w, h};
  return w >= 1 && h >= 1 && w <= kMaxDecodeSide && h <= kMaxDecodeSide;
}

Picture decodeTo(const fs::path& path, const std::string& format, Size src, Size want,
                 BufferMeter& meter) {
  if (format == "png") return decodePng(path, src, want, meter);
  if (format == "jpeg") {
    if (progressiveJpeg(path)) return decodeWhole(path, src, want, meter);
    return decodeJpeg(path, want, meter);
  }
  return decodeWhole(path, src, want, meter);
}

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

} // namespace

fs::path StyledCanvas::assetPathIn(std::string_view relative, const fs::path& exeDir,
                                   const fs::path& workDir) {
  const fs::path rel{std::string(relative)};
  const fs::path first = exeDir / "assets" / rel;
  std::error_code ec;
  if (fs::exists(first, ec)) return first;
  const fs::path second = workDir / "assets" / rel;
  if (fs::exists(second, ec)) return second;
  return first;
}

fs::path StyledCanvas::assetPath(std::string_view relative) {
  const fs::path exe = executablePath();
  std::error_code ec;
  return assetPathIn(relative, exe.empty() ? fs::path() : exe.parent_path(), fs::current_path(ec));
}

Picture StyledCanvas::decode(const fs::path& path, int32_t maxSide, size_t* largestBuffer) {
  std::string format;
  Size src;
  if (maxSide < 1 || !pictureInfo(path, format, src)) return {};
  BufferMeter meter(largestBuffer);
  return decodeTo(path, format, src, fitLonger(src, maxSide), meter);
}

void StyledCanvas::loadBitmap(const fs::path& path, Bitmap& bitmap) {
  const Picture p = decode(path, kBitmapSide);
  if (p.width < 1) return;
  bitmap = bitmapFromPicture(p);
}

std::string StyledCanvas::toPng(const fs::path& path, int32_t maxWidth, int32_t maxHeight) {
  std::string format;
  Size src;
  if (maxWidth < 1 || maxHeight < 1 || !pictureInfo(path, format, src)) return {};
  // The sizes of a picture first brought to 4096 a side, then fitted; it is
  // decoded once, straight to the final size.
  const Size want = fitBox(fitLonger(src, kBitmapSide), maxWidth, maxHeight);
  BufferMeter meter(nullptr);
  const Picture p = decodeTo(path, format, src, want, meter);
  if (p.width < 1) return {};
  const Bitmap b = bitmapFromPicture(p);
  if (b.empty()) return {};
  std::string bytes;
  // cairo writes straight (not premultiplied) alpha.
  if (cairo_surface_write_to_png_stream(b.surface(), appendPng, &bytes) != CAIRO_STATUS_SUCCESS)
    return {};
  return bytes;
}

} // namespace vl
