#include "media/jpeg.h"

#include <turbojpeg.h>

#include <climits>
#include <cmath>
#include <memory>

namespace vl::jpeg {

namespace {

struct HandleDrop {
  void operator()(void* h) const { tjDestroy(h); }
};
using Handle = std::unique_ptr<void, HandleDrop>;

struct BufferDrop {
  void operator()(unsigned char* p) const { tjFree(p); }
};

bool usable(const Picture& p) {
  return p.width > 0 && p.height > 0 && p.width <= 65535 && p.height <= 65535 &&
         p.bytes.size() >= static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4;
}

// One compression into the handle's reusable buffer; false on failure.
bool compress(tjhandle h, const Picture& p, int quality, unsigned char*& buf, unsigned long& size) {
  return tjCompress2(h, p.bytes.data(), p.width, p.width * 4, p.height, TJPF_BGRX, &buf, &size,
                     TJSAMP_420, quality, 0) == 0;
}

} // namespace

std::vector<uint8_t> encodeAt(const Picture& picture, int quality) {
  if (!usable(picture) || quality < 1 || quality > 100) return {};
  Handle h(tjInitCompress());
  if (!h) return {};
  unsigned char* raw = nullptr;
  unsigned long size = 0;
  const bool ok = compress(h.get(), picture, quality, raw, size);
  std::unique_ptr<unsigned char, BufferDrop> buf(raw);
  if (!ok) return {};
  return std::vector<uint8_t>(buf.get(), buf.get() + size);
}

std::vector<uint8_t> encode(const Picture& picture, float quality) {
  if (!usable(picture)) return {};
  Handle h(tjInitCompress());
  if (!h) return {};
  if (!(quality > 0.15f)) return {};
  unsigned char* raw = nullptr;
  unsigned long size = 0;
  std::unique_ptr<unsigned char, BufferDrop> buf;
  for (float q = quality; q > 0.15f; q -= 0.2f) {
    const int percent = static_cast<int>(std::lround(static_cast<double>(q) * 100.0));
    const bool ok = compress(h.get(), picture, percent < 1 ? 1 : (percent > 100 ? 100 : percent),
                             raw, size);
    buf.release();
    buf.reset(raw);
    if (!ok) return {};
    if (size <= kMaxBytes) break;
  }
  return std::vector<uint8_t>(buf.get(), buf.get() + size);
}

bool decode(const uint8_t* data, size_t size, Picture& picture) {
  if (!data || size == 0 || size > ULONG_MAX) return false;
  Handle h(tjInitDecompress());
  if (!h) return false;
  int w = 0, hgt = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(h.get(), data, static_cast<unsigned long>(size), &w, &hgt, &subsamp,
                          &colorspace) != 0)
    return false;
  if (w < 1 || w > kMaxSide || hgt < 1 || hgt > kMaxSide) return false;
  // Into the picture's own buffer: a viewer decodes every frame into the
  // same working picture, so a frame of the same size costs no allocation.
  picture.width = w;
  picture.height = hgt;
  picture.bytes.resize(static_cast<size_t>(w) * static_cast<size_t>(hgt) * 4);
  // The bytes come from peers: a warning (a truncated file) is a failure,
  // and progressive files may not carry endless scans.
  return tjDecompress2(h.get(), data, static_cast<unsigned long>(size), picture.bytes.data(), w, w * 4,
                       hgt, TJPF_BGRA, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) == 0;
}

} // namespace vl::jpeg
