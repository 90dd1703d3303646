/*
 * Each conversion validates its sizes, sizes its destination and hands row ranges to the Crew. In
 * a row, an SSE2 kernel takes the columns that fill whole steps and a scalar kernel finishes the
 * rest; without SSE2 the scalar kernel does the whole row. Both must give identical bytes, or a
 * seam would show where one takes over, so a coefficient changed in one has to change in the
 * other. Scaling works by repeated halving until one bilinear step, or an exact halving, reaches
 * the target. Ranges share read-only inputs and write separate output rows, so they need no
 * locking.
 */
#include "media/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl {

namespace {

// BT.709 limited range, 8-bit fixed point. The vectorised forms below give
// exactly these values.
inline uint8_t lumaOf(const uint8_t* p) {
  // The constant 4224 is the black offset 16 * 256 plus 128 for rounding. Black gives 4224 >> 8 =
  // 16 and white (220 * 255 + 4224) >> 8 = 235, so the result needs no clamp.
  return static_cast<uint8_t>((47 * p[2] + 157 * p[1] + 16 * p[0] + 4224) >> 8);
}

inline uint8_t clampByte(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Handles two adjacent rows at once because one Cb Cr pair covers a 2 x 2 block. Both from and to
// must be even: every pass reads and writes columns x and x + 1.
void nv12Pixels(const uint8_t* a, const uint8_t* b, uint8_t* ya, uint8_t* yb, uint8_t* uv,
                int32_t from, int32_t to) {
  for (int32_t x = from; x < to; x += 2) {
    const uint8_t* a0 = a + x * 4;
    const uint8_t* b0 = b + x * 4;
    ya[x] = lumaOf(a0);
    ya[x + 1] = lumaOf(a0 + 4);
    yb[x] = lumaOf(b0);
    yb[x + 1] = lumaOf(b0 + 4);
    const int bs = a0[0] + a0[4] + b0[0] + b0[4];
    const int gs = a0[1] + a0[5] + b0[1] + b0[5];
    const int rs = a0[2] + a0[6] + b0[2] + b0[6];
    // The sums hold four pixels, so the shift is 10 instead of 8: two more bits divide by four.
    // 131584 is 128 * 1024 plus 512 for rounding. The weights add up to zero, so any grey gives
    // exactly 128; pure blue gives (112 * 1020 + 131584) >> 10 = 240, and the lowest possible
    // value is 16, so no clamp is needed.
    uv[x] = static_cast<uint8_t>((112 * bs - 86 * gs - 26 * rs + 131584) >> 10);
    uv[x + 1] = static_cast<uint8_t>((112 * rs - 102 * gs - 10 * bs + 131584) >> 10);
  }
}

void bgraPixels(const uint8_t* y, const uint8_t* uv, uint8_t* out, int32_t from, int32_t to) {
  for (int32_t x = from; x < to; ++x) {
    // 4640 is 298 * 16 less 128 for rounding, which takes the black offset away. Luma 16 leaves
    // 128, which shifts to 0, and luma 235 leaves 65390, which shifts to 255.
    const int c = 298 * y[x] - 4640;
    // Clearing the low bit of x makes columns 2 and 3 both read the pair at bytes 2 and 3.
    const int cb = uv[x & ~1] - 128;
    const int cr = uv[(x & ~1) + 1] - 128;
    uint8_t* o = out + x * 4;
    // Input outside the limited range, or strong chroma, can leave 0..255: luma 255 with neutral
    // chroma gives 278, which would wrap to 22 without the clamp.
    o[0] = clampByte((c + 541 * cb) >> 8);
    o[1] = clampByte((c - 55 * cb - 136 * cr) >> 8);
    o[2] = clampByte((c + 459 * cr) >> 8);
    o[3] = 255;
  }
}

void halvePixels(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t from, int32_t to) {
  for (int32_t x = from; x < to; ++x) {
    const uint8_t* p = a + x * 8;
    const uint8_t* q = b + x * 8;
    for (int c = 0; c < 4; ++c)
      out[x * 4 + c] = static_cast<uint8_t>((p[c] + p[c + 4] + q[c] + q[c + 4] + 2) >> 2);
  }
}

#if defined(__SSE2__)

// Unaligned access is required: rows start wherever the stride or an arbitrary width puts them,
// not on 16-byte boundaries.
inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Blue, green and red of 8 pixels as 16-bit lanes.
struct Channels {
  __m128i b, g, r;
};

// Reads 32 bytes. Each channel is shifted down and masked within its 32-bit pixel, so the values
// are 0..255 and the signed pack to 16 bits cannot saturate.
inline Channels channels8(const uint8_t* px) {
  const __m128i m = _mm_set1_epi32(0xFF);
  const __m128i q0 = load(px), q1 = load(px + 16);
  return {_mm_packs_epi32(_mm_and_si128(q0, m), _mm_and_si128(q1, m)),
          _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(q0, 8), m),
                          _mm_and_si128(_mm_srli_epi32(q1, 8), m)),
          _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(q0, 16), m),
                          _mm_and_si128(_mm_srli_epi32(q1, 16), m))};
}

// Every term and the sum stay below 65536, so 16-bit wrapping arithmetic
// with a logical shift is exact.
inline __m128i luma8(const Channels& c) {
  __m128i y = _mm_mullo_epi16(c.r, _mm_set1_epi16(47));
  y = _mm_add_epi16(y, _mm_mullo_epi16(c.g, _mm_set1_epi16(157)));
  y = _mm_add_epi16(y, _mm_slli_epi16(c.b, 4));
  y = _mm_add_epi16(y, _mm_set1_epi16(4224));
  // White reaches 60324 here, which is negative as a signed 16-bit value; an arithmetic shift
  // would smear the sign bit into the result.
  return _mm_srli_epi16(y, 8);
}

// Sums of horizontal pixel pairs of two rows: 4 blocks as 32-bit lanes.
inline __m128i blockSums(__m128i top, __m128i bottom) {
  // Multiplying by one makes madd a plain sum of neighbouring lanes, widened to 32 bits. With the
  // second row added, a block sum is at most 4 * 255 = 1020.
  const __m128i ones = _mm_set1_epi16(1);
  return _mm_add_epi32(_mm_madd_epi16(top, ones), _mm_madd_epi16(bottom, ones));
}

// One chroma value for 4 blocks: (k1 * s1 + k2 * s2 + k3 * s3 + 131584) >> 10.
inline __m128i chroma4(__m128i s1s2, __m128i s3z, __m128i k12, __m128i k3) {
  // The first operand interleaves two sums so that madd forms k1 * s1 + k2 * s2 in one step; the
  // third sum is paired with zeros to fit the same instruction.
  __m128i v = _mm_add_epi32(_mm_madd_epi16(s1s2, k12), _mm_madd_epi16(s3z, k3));
  return _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(131584)), 10);
}

// 16 pixels of two rows: 16 luma bytes per row and 16 chroma bytes.
void nv12Chunk(const uint8_t* a, const uint8_t* b, uint8_t* ya, uint8_t* yb, uint8_t* uv) {
  const Channels a0 = channels8(a), a1 = channels8(a + 32);
  const Channels b0 = channels8(b), b1 = channels8(b + 32);
  store(ya, _mm_packus_epi16(luma8(a0), luma8(a1)));
  store(yb, _mm_packus_epi16(luma8(b0), luma8(b1)));

  // Block sums of at most 1020 fit 16 bits again, so this pack loses nothing and leaves the eight
  // blocks in column order.
  const __m128i bs = _mm_packs_epi32(blockSums(a0.b, b0.b), blockSums(a1.b, b1.b));
  const __m128i gs = _mm_packs_epi32(blockSums(a0.g, b0.g), blockSums(a1.g, b1.g));
  const __m128i rs = _mm_packs_epi32(blockSums(a0.r, b0.r), blockSums(a1.r, b1.r));
  const __m128i z = _mm_setzero_si128();
  const __m128i kCb = _mm_setr_epi16(112, -86, 112, -86, 112, -86, 112, -86);
  const __m128i kCbR = _mm_setr_epi16(-26, 0, -26, 0, -26, 0, -26, 0);
  const __m128i kCr = _mm_setr_epi16(112, -102, 112, -102, 112, -102, 112, -102);
  const __m128i kCrB = _mm_setr_epi16(-10, 0, -10, 0, -10, 0, -10, 0);
  const __m128i cbLo = chroma4(_mm_unpacklo_epi16(bs, gs), _mm_unpacklo_epi16(rs, z), kCb, kCbR);
  const __m128i cbHi = chroma4(_mm_unpackhi_epi16(bs, gs), _mm_unpackhi_epi16(rs, z), kCb, kCbR);
  const __m128i crLo = chroma4(_mm_unpacklo_epi16(rs, gs), _mm_unpacklo_epi16(bs, z), kCr, kCrB);
  const __m128i crHi = chroma4(_mm_unpackhi_epi16(rs, gs), _mm_unpackhi_epi16(bs, z), kCr, kCrB);
  const __m128i cb = _mm_packs_epi32(cbLo, cbHi);
  const __m128i cr = _mm_packs_epi32(crLo, crHi);
  // Interleaving puts Cb before Cr in each pair, the same byte order nv12Pixels writes.
  store(uv, _mm_packus_epi16(_mm_unpacklo_epi16(cb, cr), _mm_unpackhi_epi16(cb, cr)));
}

// The two saturating packs replace clampByte: the first limits to signed 16 bits, the second to
// 0..255. The eight results sit in the low half and are repeated in the high half, so callers
// unpack the low half.
inline __m128i channelOut(__m128i lo, __m128i hi) {
  const __m128i v = _mm_packs_epi32(_mm_srai_epi32(lo, 8), _mm_srai_epi32(hi, 8));
  return _mm_packus_epi16(v, v);
}

// 8 pixels of one row from 8 luma bytes and 8 chroma bytes.
void bgraChunk(const uint8_t* y, const uint8_t* uv, uint8_t* out) {
  const __m128i z = _mm_setzero_si128();
  const __m128i y16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y)), z);
  __m128i c = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uv)), z);
  c = _mm_sub_epi16(c, _mm_set1_epi16(128));
  // The shuffles double each chroma sample for its two columns: lanes Cb0 Cr0 Cb1 Cr1 become Cb0
  // Cb0 Cb1 Cb1 here and Cr0 Cr0 Cr1 Cr1 below.
  const __m128i cb = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(2, 2, 0, 0)),
                                         _MM_SHUFFLE(2, 2, 0, 0));
  const __m128i cr = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 3, 1, 1)),
                                         _MM_SHUFFLE(3, 3, 1, 1));
  const __m128i off = _mm_set1_epi32(-4640);
  const __m128i kB = _mm_setr_epi16(298, 541, 298, 541, 298, 541, 298, 541);
  const __m128i kG = _mm_setr_epi16(298, -55, 298, -55, 298, -55, 298, -55);
  const __m128i kGr = _mm_setr_epi16(-136, 0, -136, 0, -136, 0, -136, 0);
  const __m128i kR = _mm_setr_epi16(298, 459, 298, 459, 298, 459, 298, 459);
  const __m128i ycbLo = _mm_unpacklo_epi16(y16, cb), ycbHi = _mm_unpackhi_epi16(y16, cb);
  const __m128i ycrLo = _mm_unpacklo_epi16(y16, cr), ycrHi = _mm_unpackhi_epi16(y16, cr);
  const __m128i b = channelOut(_mm_add_epi32(_mm_madd_epi16(ycbLo, kB), off),
                               _mm_add_epi32(_mm_madd_epi16(ycbHi, kB), off));
  // Green depends on luma, Cb and Cr, one term more than a madd pair holds, so Cr goes through a
  // second madd against zeros. The parts are added before the shift; shifting them separately
  // would round differently from the scalar form.
  const __m128i g = channelOut(
      _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(ycbLo, kG),
                                  _mm_madd_epi16(_mm_unpacklo_epi16(cr, z), kGr)), off),
      _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(ycbHi, kG),
                                  _mm_madd_epi16(_mm_unpackhi_epi16(cr, z), kGr)), off));
  const __m128i r = channelOut(_mm_add_epi32(_mm_madd_epi16(ycrLo, kR), off),
                               _mm_add_epi32(_mm_madd_epi16(ycrHi, kR), off));
  // Bytes are paired as blue-green and red-alpha, then the pairs are interleaved into B G R A
  // pixels with alpha 255.
  const __m128i bg = _mm_unpacklo_epi8(b, g);
  const __m128i ra = _mm_unpacklo_epi8(r, _mm_set1_epi8(static_cast<char>(0xFF)));
  store(out, _mm_unpacklo_epi16(bg, ra));
  store(out + 16, _mm_unpackhi_epi16(bg, ra));
}

// 4 output pixels from 8 pixels of two rows.
void halveChunk(const uint8_t* a, const uint8_t* b, uint8_t* out) {
  const __m128i z = _mm_setzero_si128();
  const __m128i a0 = load(a), a1 = load(a + 16), b0 = load(b), b1 = load(b + 16);
  // Rows are added first: s0 holds the column sums of pixels 0 and 1, s1 those of pixels 2 and 3.
  // Joining the low halves and the high halves then lines up pixels 0, 2 with 1, 3, so one
  // addition completes two blocks.
  const __m128i s0 = _mm_add_epi16(_mm_unpacklo_epi8(a0, z), _mm_unpacklo_epi8(b0, z));
  const __m128i s1 = _mm_add_epi16(_mm_unpackhi_epi8(a0, z), _mm_unpackhi_epi8(b0, z));
  const __m128i s2 = _mm_add_epi16(_mm_unpacklo_epi8(a1, z), _mm_unpacklo_epi8(b1, z));
  const __m128i s3 = _mm_add_epi16(_mm_unpackhi_epi8(a1, z), _mm_unpackhi_epi8(b1, z));
  const __m128i two = _mm_set1_epi16(2);
  const __m128i o01 = _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1)), two), 2);
  const __m128i o23 = _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(s2, s3), _mm_unpackhi_epi64(s2, s3)), two), 2);
  store(out, _mm_packus_epi16(o01, o23));
}

// Steps count output columns. A halving step of 4 therefore consumes 8 source pixels per row.
constexpr int32_t kNv12Step = 16;
constexpr int32_t kBgraStep = 8;
constexpr int32_t kHalveStep = 4;

#else

constexpr int32_t kNv12Step = 0;
constexpr int32_t kBgraStep = 0;
constexpr int32_t kHalveStep = 0;

#endif

// Columns [0, end) in whole steps through the vector form; the rest scalar.
inline int32_t vectorEnd(int32_t end, int32_t step) {
  // For 1366 columns and a step of 16 this gives 1360, leaving six to the scalar form. A step of 0
  // must be caught before the remainder, which would divide by zero.
  return step == 0 ? 0 : end - end % step;
}

// Old pixels are not cleared, so callers must write the whole picture. The resize may move the
// buffer, so a source view must not point into the same picture.
void sizePicture(Picture& p, int32_t width, int32_t height) {
  p.width = width;
  p.height = height;
  p.bytes.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

// Source position of output index i in 1/256 units: 64 bits, since
// (2i + 1) * size * 128 passes 2^31 for a 4K picture in a 2560 box.
struct Tap {
  // The two neighbouring source positions and the weight of i1 in 256ths; i0 gets 256 - f.
  int32_t i0, i1, f;
};

Tap tapOf(int64_t i, int32_t out, int32_t in) {
  // Maps pixel centres, not corners: the half pixel is added through 2i + 1 and removed by the
  // final 128. Shrinking 3 to 2, index 0 gives 64 (pixel 0, weight 64) and index 1 gives 448
  // (pixel 1, weight 192).
  int64_t pos = ((2 * i + 1) * static_cast<int64_t>(in) * 128) / out - 128;
  // When enlarging, outer centres fall outside the source: from 2 to 4, index 0 gives -64 and
  // index 3 gives 320. Clamping to 0 and 256 repeats the edge pixel, and i1 is held inside as
  // well.
  pos = std::clamp<int64_t>(pos, 0, static_cast<int64_t>(in - 1) * 256);
  const auto i0 = static_cast<int32_t>(pos >> 8);
  return {i0, std::min(i0 + 1, in - 1), static_cast<int32_t>(pos & 255)};
}

void bilinear(const PictureView& view, int32_t width, int32_t height, Picture& picture, Crew& crew) {
  sizePicture(picture, width, height);
  // Column taps are the same for every row, so they are computed once and only read by the row
  // ranges.
  std::vector<Tap> cols(static_cast<size_t>(width));
  for (int32_t i = 0; i < width; ++i) cols[static_cast<size_t>(i)] = tapOf(i, width, view.width);
  uint8_t* dst = picture.bytes.data();
  crew.run(height, [&](int32_t begin, int32_t end) {
    for (int32_t j = begin; j < end; ++j) {
      const Tap row = tapOf(j, height, view.height);
      const uint8_t* r0 = view.data + static_cast<ptrdiff_t>(row.i0) * view.stride;
      const uint8_t* r1 = view.data + static_cast<ptrdiff_t>(row.i1) * view.stride;
      const int fy = row.f;
      uint8_t* o = dst + static_cast<size_t>(j) * static_cast<size_t>(width) * 4;
      for (int32_t i = 0; i < width; ++i) {
        const Tap& t = cols[static_cast<size_t>(i)];
        const uint8_t* a = r0 + t.i0 * 4;
        const uint8_t* b = r0 + t.i1 * 4;
        const uint8_t* c = r1 + t.i0 * 4;
        const uint8_t* d = r1 + t.i1 * 4;
        const int fx = t.f;
        for (int k = 0; k < 4; ++k) {
          // The weights add up to 256, so results stay within 0..255. With 100, 200 and fx 64:
          // (100 * 192 + 200 * 64) >> 8 = 125. Both passes round down.
          const int top = (a[k] * (256 - fx) + b[k] * fx) >> 8;
          const int bottom = (c[k] * (256 - fx) + d[k] * fx) >> 8;
          o[i * 4 + k] = static_cast<uint8_t>((top * (256 - fy) + bottom * fy) >> 8);
        }
      }
    }
  });
}

} // namespace

void toNv12(const PictureView& view, Nv12& nv12, Crew& crew) {
  // A null view counts as size 0, and negative sizes are raised to 0 below, so such input ends as
  // an empty Nv12 rather than keeping the previous picture.
  const int32_t w = view.data ? view.width & ~1 : 0;
  const int32_t h = view.data ? view.height & ~1 : 0;
  nv12.width = std::max(w, 0);
  nv12.height = std::max(h, 0);
  const size_t luma = static_cast<size_t>(nv12.width) * static_cast<size_t>(nv12.height);
  nv12.bytes.resize(luma * 3 / 2);
  if (luma == 0) return;
  uint8_t* y = nv12.bytes.data();
  uint8_t* uv = y + luma;
  const int32_t vecEnd = vectorEnd(w, kNv12Step);
  // Work is split by row pairs, not rows: 1080 rows make 540 units. A chroma row and the two luma
  // rows it is averaged from thus stay in one range.
  crew.run(h / 2, [&](int32_t begin, int32_t end) {
    for (int32_t p = begin; p < end; ++p) {
      const uint8_t* a = view.data + static_cast<ptrdiff_t>(2 * p) * view.stride;
      const uint8_t* b = a + view.stride;
      uint8_t* ya = y + static_cast<size_t>(2 * p) * static_cast<size_t>(w);
      uint8_t* yb = ya + w;
      uint8_t* c = uv + static_cast<size_t>(p) * static_cast<size_t>(w);
#if defined(__SSE2__)
      for (int32_t x = 0; x < vecEnd; x += kNv12Step)
        nv12Chunk(a + x * 4, b + x * 4, ya + x, yb + x, c + x);
#endif
      nv12Pixels(a, b, ya, yb, c, vecEnd, w);
    }
  });
}

void fromNv12(const uint8_t* data, int32_t stride, int32_t rows, int32_t width, int32_t height,
              Picture& picture, Crew& crew) {
  // Refused input leaves the picture untouched, with no sign to the caller.
  if (!data || width <= 0 || height <= 0 || rows < height || stride < width) return;
  sizePicture(picture, width, height);
  // The chroma offset uses rows, not height: a 1080-row picture stored in 1088 rows has its chroma
  // after row 1088.
  const uint8_t* chroma = data + static_cast<ptrdiff_t>(rows) * stride;
  uint8_t* out = picture.bytes.data();
  // The vector form reads 8 chroma bytes per 8 pixels, so it stops where the
  // last column's chroma pair could lie beyond the row.
  const int32_t vecEnd = vectorEnd(width & ~1, kBgraStep);
  crew.run(height, [&](int32_t begin, int32_t end) {
    for (int32_t i = begin; i < end; ++i) {
      const uint8_t* y = data + static_cast<ptrdiff_t>(i) * stride;
      // Two luma rows share one chroma row. With an odd height the last row needs its own: for 5
      // rows, row 4 reads chroma row 2.
      const uint8_t* c = chroma + static_cast<ptrdiff_t>(i / 2) * stride;
      uint8_t* o = out + static_cast<size_t>(i) * static_cast<size_t>(width) * 4;
#if defined(__SSE2__)
      for (int32_t x = 0; x < vecEnd; x += kBgraStep) bgraChunk(y + x, c + x, o + x * 4);
#endif
      bgraPixels(y, c, o, vecEnd, width);
    }
  });
}

void halve(const PictureView& view, Picture& picture, Crew& crew) {
  // A side of 1 halves to 0, which makes the picture empty. An odd last column or row is ignored:
  // 7 x 5 becomes 3 x 2.
  const int32_t w = view.data ? std::max(view.width / 2, 0) : 0;
  const int32_t h = view.data ? std::max(view.height / 2, 0) : 0;
  sizePicture(picture, w, h);
  if (w == 0 || h == 0) return;
  uint8_t* out = picture.bytes.data();
  const int32_t vecEnd = vectorEnd(w, kHalveStep);
  crew.run(h, [&](int32_t begin, int32_t end) {
    for (int32_t y = begin; y < end; ++y) {
      const uint8_t* a = view.data + static_cast<ptrdiff_t>(2 * y) * view.stride;
      const uint8_t* b = a + view.stride;
      uint8_t* o = out + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
#if defined(__SSE2__)
      for (int32_t x = 0; x < vecEnd; x += kHalveStep) halveChunk(a + x * 8, b + x * 8, o + x * 4);
#endif
      halvePixels(a, b, o, vecEnd, w);
    }
  });
}

void scaleTo(const PictureView& view, int32_t width, int32_t height, Picture& picture, Crew& crew) {
  if (!view.data || view.width <= 0 || view.height <= 0 || width <= 0 || height <= 0) return;
  // Copying row by row drops the padding of the view's stride, since a Picture has tightly packed
  // rows.
  if (view.width == width && view.height == height) {
    sizePicture(picture, width, height);
    uint8_t* dst = picture.bytes.data();
    const size_t row = static_cast<size_t>(width) * 4;
    crew.run(height, [&](int32_t begin, int32_t end) {
      for (int32_t j = begin; j < end; ++j)
        std::memcpy(dst + static_cast<size_t>(j) * row,
                    view.data + static_cast<ptrdiff_t>(j) * view.stride, row);
    });
    return;
  }
  // Bilinear reads two source pixels per axis, so a stronger reduction would skip pixels. It is
  // used once either side is under twice its target; the 64-bit product keeps the doubling from
  // overflowing.
  if (view.width < 2 * static_cast<int64_t>(width) || view.height < 2 * static_cast<int64_t>(height)) {
    bilinear(view, width, height, picture, crew);
    return;
  }
  // A halving that lands on the target is the answer itself: no copy.
  if (view.width / 2 == width && view.height / 2 == height) {
    halve(view, picture, crew);
    return;
  }
  // For 3840 x 2160 to 1280 x 720, one halving gives 1920 x 1080 and the next call ends in the
  // bilinear step. Both sides were at least twice the target, so the half is never smaller than
  // the target and the recursion ends. The half must outlive that call, which reads it through a
  // view.
  Picture half;
  halve(view, half, crew);
  scaleTo(viewOf(half), width, height, picture, crew);
}

PictureSize fitInside(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight) {
  // The smaller ratio keeps both sides inside the box, and 1.0 prevents enlarging: 1920 x 1200 in
  // 1280 x 720 takes 0.6 and gives 1152 x 720. Raising the divisors to 1 avoids dividing by zero.
  const double s = std::min({static_cast<double>(boxWidth) / std::max(width, 1),
                             static_cast<double>(boxHeight) / std::max(height, 1), 1.0});
  auto side = [s](int32_t v) {
    // Rounds to nearest, then down to even: 853.3 becomes 853, then 852. The minimum of 16 comes
    // last and overrides the proportions: 1600 x 10 in 800 x 600 gives 800 x 16.
    int32_t r = static_cast<int32_t>(std::trunc(v * s + 0.5));
    r &= ~1;
    return r < 16 ? 16 : r;
  };
  return {side(width), side(height)};
}

} // namespace vl
