#pragma once
// Pictures and helpers shared by the video tests.

#include "media/h264_decoder.h"
#include "media/h264_encoder.h"
#include "media/picture.h"
#include "media/pixels.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vl::test {

// Gradients and a soft disc that move a few pixels with every t.
Picture smoothPicture(int width, int height, int t);
// Fine noise that scrolls with t: detail no encoder squeezes much.
Picture busyPicture(int width, int height, int t);
Nv12 nv12Of(const Picture& picture);
// The part of a larger NV12 picture at (x, y), both even: a camera panning
// over it gives moving pictures without drawing each one.
Nv12 cropNv12(const Nv12& canvas, int x, int y, int width, int height);
// What a lossless codec would give back of the NV12 picture.
Picture bgraOf(const Nv12& nv12);
// Peak signal to noise ratio over blue, green and red, in dB.
double psnr(const Picture& a, const Picture& b);

// Feeds one picture the way the sender does and takes every output.
bool encodePicture(H264Encoder& encoder, const Nv12& nv12, bool key, std::vector<EncodedFrame>& out);
// A configured libx264 encoder of the size, rate and frame rate.
bool openSoftware(H264Encoder& encoder, int width, int height, int fps, uint32_t bitRate);
// Feeds one access unit and drains; false on any failure.
bool decodeUnit(H264Decoder& decoder, const std::vector<uint8_t>& unit, Picture& picture, bool& produced);

// The unit with bytes early in its first IDR slice damaged (damage in the
// last bytes of a slice may still decode cleanly).
std::vector<uint8_t> damageIdr(std::vector<uint8_t> unit);
// A key frame and deltas of the smooth scene at the size.
std::vector<EncodedFrame> encodedStream(int width, int height, int count);

std::vector<uint8_t> readBytes(const std::string& path);

} // namespace vl::test
