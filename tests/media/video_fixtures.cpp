/*
 * Makes repeatable test pictures from a step number t, converts them between four-byte pixels and
 * NV12, and runs them through the H.264 encoder and decoder. Pictures depend only on their size
 * and t, so a test can rebuild the source and score a decoded result against it with psnr. The
 * encoding helpers share the encoder's own frame counter, which sets each picture's time.
 */
#include "tests/media/video_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vl::test {

Picture smoothPicture(int width, int height, int t) {
  Picture p;
  p.width = width;
  p.height = height;
  p.bytes.resize(static_cast<size_t>(width) * height * 4);
  const int cx = width * 3 / 10 + 6 * t;
  const int cy = height / 2 + 2 * t;
  const int radius = height / 5;
  for (int y = 0; y < height; ++y) {
    uint8_t* o = &p.bytes[static_cast<size_t>(y) * width * 4];
    for (int x = 0; x < width; ++x, o += 4) {
      // Ramps in blue and green, a slow triangle wave in red, all moving with t.
      const int wave = (x + y + 4 * t) % 360;
      o[0] = static_cast<uint8_t>(40 + 150 * ((x + 3 * t) % width) / width);
      o[1] = static_cast<uint8_t>(60 + 120 * y / height);
      // Wave climbs to 180 and falls back, so red stays within 60 to 150 without a jump: wave 270
      // gives 90, halved to 45, so red is 105.
      o[2] = static_cast<uint8_t>(60 + (wave < 180 ? wave : 360 - wave) / 2);
      o[3] = 255;
      // A disc with a soft rim of 12 pixels.
      const int dx = x - cx, dy = y - cy;
      const int d2 = dx * dx + dy * dy;
      if (d2 < radius * radius) {
        // Rim is the depth inside the edge in whole pixels, capped at 12. At depth 6 a blue of 100
        // becomes (100 * 6 + 230 * 6) / 12 = 165; from 12 inwards the disc's colour replaces the
        // background.
        const int rim = std::min(12, static_cast<int>(radius - std::sqrt(static_cast<double>(d2))));
        o[0] = static_cast<uint8_t>((o[0] * (12 - rim) + 230 * rim) / 12);
        o[1] = static_cast<uint8_t>((o[1] * (12 - rim) + 200 * rim) / 12);
        o[2] = static_cast<uint8_t>((o[2] * (12 - rim) + 40 * rim) / 12);
      }
    }
  }
  return p;
}

Picture busyPicture(int width, int height, int t) {
  Picture p;
  p.width = width;
  p.height = height;
  p.bytes.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A fixed noise field, moved 7 pixels right and 3 down per step.
      uint32_t h = static_cast<uint32_t>(x - 7 * t) * 2654435761u ^ static_cast<uint32_t>(y - 3 * t) * 40503u;
      // Hashing the shifted coordinates makes the motion exact: the pixel at (x, y) reappears at
      // (x + 7, y + 3) one step later. Negative coordinates wrap as unsigned, which is well
      // defined.
      h ^= h >> 15;
      h *= 2246822519u;
      h ^= h >> 13;
      uint8_t* o = &p.bytes[(static_cast<size_t>(y) * width + x) * 4];
      o[0] = static_cast<uint8_t>(h);
      o[1] = static_cast<uint8_t>(h >> 8);
      o[2] = static_cast<uint8_t>(h >> 16);
      o[3] = 255;
    }
  }
  return p;
}

Nv12 nv12Of(const Picture& picture) {
  Crew crew;
  Nv12 out;
  toNv12(PictureView{picture.bytes.data(), picture.width, picture.height, picture.width * 4}, out, crew);
  return out;
}

// The rectangle must lie inside the canvas and have even x, y, width and height, as nothing is
// checked here. Chroma holds one two-byte pair per 2x2 pixels, so x = 4, y = 6 starts at luma row
// 6 and chroma row 3, both at byte 4.
Nv12 cropNv12(const Nv12& canvas, int x, int y, int width, int height) {
  Nv12 out;
  out.width = width;
  out.height = height;
  out.bytes.resize(static_cast<size_t>(width) * height * 3 / 2);
  const size_t cw = static_cast<size_t>(canvas.width);
  const uint8_t* luma = canvas.bytes.data();
  const uint8_t* chroma = luma + cw * static_cast<size_t>(canvas.height);
  uint8_t* o = out.bytes.data();
  for (int r = 0; r < height; ++r, o += width) std::memcpy(o, luma + (y + r) * cw + x, width);
  for (int r = 0; r < height / 2; ++r, o += width) std::memcpy(o, chroma + (y / 2 + r) * cw + x, width);
  return out;
}

Picture bgraOf(const Nv12& nv12) {
  Crew crew;
  Picture out;
  fromNv12(nv12.bytes.data(), static_cast<size_t>(nv12.width), nv12.height, nv12.width, nv12.height, out, crew);
  return out;
}

// Scores the three colour bytes and ignores alpha. Pictures of different size score 0, and
// identical ones 99, since a zero error cannot be divided by.
double psnr(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.bytes.size() != b.bytes.size()) return 0;
  uint64_t sum = 0;
  for (size_t i = 0; i + 3 < a.bytes.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) {
      const int d = a.bytes[i + c] - b.bytes[i + c];
      sum += static_cast<uint64_t>(d * d);
    }
  }
  const double mse = static_cast<double>(sum) / (static_cast<double>(a.bytes.size()) * 3 / 4);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

bool encodePicture(H264Encoder& encoder, const Nv12& nv12, bool key, std::vector<EncodedFrame>& out) {
  // Times count ten million units to the second, so 30 fps gives 333333 per picture.
  const int64_t duration = 10'000'000 / std::max(1, encoder.fps);
  const int64_t time = encoder.frameIndex * duration;
  CodecResult r = encoder.feed(nv12.bytes.data(), nv12.bytes.size(), time, duration, key);
  if (r == CodecResult::NotAccepting) {
    // A full encoder must give up its output until it asks for input; the same picture is then
    // offered once more with the same time.
    while ((r = encoder.take(out)) == CodecResult::Ok) {
    }
    if (r != CodecResult::NeedMoreInput) return false;
    r = encoder.feed(nv12.bytes.data(), nv12.bytes.size(), time, duration, key);
  }
  if (r != CodecResult::Ok) return false;
  // Counted only once the picture is accepted, so a refused one does not use up a time slot.
  ++encoder.frameIndex;
  ++encoder.pending;
  while ((r = encoder.take(out)) == CodecResult::Ok) {
  }
  return r == CodecResult::NeedMoreInput;
}

bool openSoftware(H264Encoder& encoder, int width, int height, int fps, uint32_t bitRate) {
  encoder.close();
  encoder.width = width;
  encoder.height = height;
  encoder.fps = fps;
  encoder.bitRate = bitRate;
  return encoder.place(false) && encoder.configure();
}

// When feed fails, drain is not run and produced keeps the caller's value.
bool decodeUnit(H264Decoder& decoder, const std::vector<uint8_t>& unit, Picture& picture, bool& produced) {
  return decoder.feed(unit.data(), unit.size(), 0, 166'666) == CodecResult::Ok && decoder.drain(picture, produced);
}

std::vector<uint8_t> damageIdr(std::vector<uint8_t> unit) {
  for (size_t p = 0; p + 3 < unit.size(); ++p) {
    // Matches a three-byte start code followed by NAL type 5, an IDR slice. A four-byte start code
    // matches too, one byte later.
    if (unit[p] == 0 && unit[p + 1] == 0 && unit[p + 2] == 1 && (unit[p + 3] & 0x1F) == 5) {
      // Changes up to 64 bytes well past the NAL header, so the unit still reads as an IDR slice.
      // Only the first such slice is touched; a unit without one comes back as it was.
      for (size_t i = p + 44; i < p + 108 && i < unit.size(); ++i) unit[i] ^= static_cast<uint8_t>(0x5A + i);
      break;
    }
  }
  return unit;
}

std::vector<EncodedFrame> encodedStream(int width, int height, int count) {
  H264Encoder enc;
  std::vector<EncodedFrame> frames;
  if (!openSoftware(enc, width, height, 30, 1'000'000)) return frames;
  // Only the first picture is requested as a key frame.
  for (int t = 0; t < count; ++t) encodePicture(enc, nv12Of(smoothPicture(width, height, t)), t == 0, frames);
  return frames;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vl::test
