/*
 * Drives an H.264 encoder through the optional callbacks of an EncoderEngine; a step whose
 * callback is unset fails instead of being called. All but place() also need transform to be set.
 * pump() works through the waiting events, counting input requests and collecting finished units
 * through take().
 */
#include "media/h264_encoder.h"

#include <utility>

namespace vl {

namespace {

constexpr uint8_t kNalIdr = 5;
constexpr uint8_t kNalSps = 7;

} // namespace

// The type is the low five bits of the byte after the start code: 0x65 gives 5, 0x67 gives 7.
// Input under four bytes matches nothing.
bool hasNalUnit(const uint8_t* bytes, size_t size, uint8_t type) {
  // A four-byte start code matches one byte later, as a three-byte one.
  for (size_t p = 0; p + 3 < size; ++p)
    if (bytes[p] == 0 && bytes[p + 1] == 0 && bytes[p + 2] == 1 && (bytes[p + 3] & 0x1F) == type)
      return true;
  return false;
}

H264Encoder::H264Encoder(EncoderEngine e) : engine(std::move(e)) {}

H264Encoder::~H264Encoder() { close(); }

bool H264Encoder::place(bool hw) { return engine.place && engine.place(*this, hw); }

bool H264Encoder::configure() { return transform && engine.configure && engine.configure(*this); }

CodecResult H264Encoder::feed(const uint8_t* nv12, size_t size, int64_t time, int64_t duration,
                              bool key) {
  if (!transform || !engine.feed) return CodecResult::Failed;
  return engine.feed(*this, nv12, size, time, duration, key);
}

CodecResult H264Encoder::take(std::vector<EncodedFrame>& frames) {
  if (!transform || !engine.take) return CodecResult::Failed;
  std::vector<uint8_t> unit;
  const CodecResult r = engine.take(*this, unit);
  if (r != CodecResult::Ok) return r;
  pending = 0;
  if (unit.empty()) return CodecResult::Ok;
  EncodedFrame frame;
  frame.key = hasNalUnit(unit.data(), unit.size(), kNalIdr);
  // A decoder can start at an IDR picture only if it has the parameter sets, so they are put in
  // front when the unit lacks them.
  if (frame.key && !hasNalUnit(unit.data(), unit.size(), kNalSps) && engine.sequenceHeader) {
    std::vector<uint8_t> header = engine.sequenceHeader(*this);
    unit.insert(unit.begin(), header.begin(), header.end());
  }
  frame.bytes = std::move(unit);
  frames.push_back(std::move(frame));
  return CodecResult::Ok;
}

bool H264Encoder::pump(std::vector<EncodedFrame>& frames) {
  if (!transform || !engine.nextEvent) return false;
  for (;;) {
    switch (engine.nextEvent(*this)) {
    case EncoderEvent::NoEvents:
      return true;
    case EncoderEvent::NeedInput:
      ++inputRequests;
      break;
    case EncoderEvent::HaveOutput:
      // Any result but Ok ends the pump, leaving later events unread; frames already collected
      // stay in the list.
      if (take(frames) != CodecResult::Ok) return false;
      break;
    case EncoderEvent::Other:
      break;
    case EncoderEvent::Error:
    case EncoderEvent::Failed:
      return false;
    }
  }
}

bool H264Encoder::setRate(uint32_t rate) {
  return transform && engine.setRate && engine.setRate(*this, rate);
}

void H264Encoder::close() {
  // The callback runs while transform is still set; a second close skips it.
  if (transform && engine.close) engine.close(*this);
  transform.reset();
  activation.reset();
  async = false;
  inputRequests = 0;
  pending = 0;
  frameIndex = 0;
}

} // namespace vl
