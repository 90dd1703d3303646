// The capture path: one 20 ms buffer from the microphone becomes, at most,
// one voice packet (or, in a microphone test, one frame of the own voice in
// the local mixer).

#include "media/voice_engine.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// Clamping comes before the cast because converting a float outside the int16_t range is
// undefined. The fraction is cut toward zero.
int16_t clampTruncate(float v) { return static_cast<int16_t>(std::clamp(v, -32767.0f, 32767.0f)); }

} // namespace

// Soft knee above 22000: loud peaks bend toward 32000 instead of clipping.
int16_t VoiceEngine::limiter(int16_t s) {
  // Widened first, since the magnitude of -32768 does not fit in an int16_t.
  const int32_t mag = std::abs(static_cast<int32_t>(s));
  if (mag <= 22000) return s;
  const double o = mag - 22000;
  // For 32000 the excess is 10000, which bends to 10000 * 10000 / 20000 = 5000 and gives 27000.
  int32_t bent = 22000 + static_cast<int32_t>(o * 10000 / (o + 10000));
  bent = std::min(bent, 32767);
  return static_cast<int16_t>(s < 0 ? -bent : bent);
}

// Runs on the capture thread and ends in at most one call of send or loopBack. Filter, gate, meter
// and noise floor carry over from buffer to buffer, so buffers must arrive in order and one at a
// time.
void VoiceEngine::onWaveInData(const int16_t* samples, size_t bytes) {
  if (!running) return;
  if (samples == nullptr || bytes < kBufferBytes) return; // a short buffer is only requeued

  // Gain, then either a plain clamp or the high-pass filter and noise gate.
  const float gain = micGain;
  int16_t out[kFrame];
  if (!noiseReduction) {
    for (size_t i = 0; i < kFrame; ++i) out[i] = clampTruncate(static_cast<float>(samples[i]) * gain);
  } else {
    float lastIn = hpLastIn;
    float lastOut = hpLastOut;
    double sum = 0;
    for (size_t i = 0; i < kFrame; ++i) {
      const float x = static_cast<float>(samples[i]) * gain;
      // A constant input makes x - lastIn zero, so the output shrinks by 3.8% per sample and any
      // steady offset dies away.
      const float y = 0.962f * (lastOut + x - lastIn);
      out[i] = clampTruncate(y);
      sum += static_cast<double>(y) * y;
      lastIn = x;
      lastOut = y;
    }
    hpLastIn = lastIn;
    hpLastOut = lastOut;
    const double rmsHp = std::sqrt(sum / kFrame);
    // With a noise floor of 260 the divisor is 338: an rmsHp of 338 gives (1 - 0.6) / 0.8 = 0.5,
    // and from about 473 the gate is fully open. It never closes below 0.08.
    const double target = std::clamp((rmsHp / (1.3 * noiseFloor) - 0.6) / 0.8, 0.08, 1.0);
    const float old = gateGain;
    const float next = static_cast<float>(old + (target - old) * (target > old ? 0.8 : 0.25));
    gateGain = next;
    for (size_t j = 0; j < kFrame; ++j) {
      // The gain slides from the old value to the new one across the frame, as a jump at the
      // buffer's edge would be heard as a click.
      const float g = old + static_cast<float>(j) * (next - old) / static_cast<float>(kFrame);
      out[j] = static_cast<int16_t>(static_cast<float>(out[j]) * g);
    }
  }

  double squares = 0;
  for (int16_t s : out) squares += static_cast<double>(s) * s;
  const double rms = std::sqrt(squares / kFrame);

  const bool test = micTest;
  const bool live = (!muted && !deafened) || test;
  if (!live) {
    const float l = level;
    level = l < 0 ? 0.0f : l * 0.8f;
    speaking = false;
    return;
  }

  const float target = static_cast<float>(std::clamp(rms / 4500, 0.0, 1.0));
  const float l = level;
  // The meter rises at once but falls by only a fifth of the gap per buffer.
  level = target > l ? target : 0.8f * l + 0.2f * target;

  if (pushToTalk) {
    if (typingInField) {
      speaking = false;
      return;
    }
    std::function<bool(int32_t)> pressedFn;
    {
      std::lock_guard<std::mutex> lock(sendMutex);
      // Copied so that the callback runs without the lock held.
      pressedFn = keyState;
    }
    const bool pressed = pressedFn && pressedFn(pttKey);
    speaking = pressed && !test;
    if (!pressed) return;
    if (test)
      loopBack(out);
    else
      send(out);
    return;
  }

  const int64_t now = clock.monotonicMs();
  // At a floor of 260 the product is 429, so 500 applies; the floor takes over above about 303.
  const double threshold =
      autoThreshold ? std::max(1.65 * noiseFloor, 500.0) : static_cast<double>(vadThreshold.load());
  if (rms >= threshold) {
    lastVoiceMs = now;
  } else if (now - lastVoiceMs > 319) {
    noiseFloor = std::clamp(0.06 * rms + 0.94 * noiseFloor, 80.0, 2200.0);
    speaking = false;
    return;
  }
  speaking = !test;
  if (test)
    loopBack(out);
  else
    send(out);
}

void VoiceEngine::send(const int16_t* processed) {
  int16_t limited[kFrame];
  for (size_t i = 0; i < kFrame; ++i) limited[i] = limiter(processed[i]);
  VoicePacket p;
  p.flags = megaphone ? VoicePacket::kMegaphone : 0;
  // Wraps from 65535 to 0, and advances even when no callback is set.
  p.seq = seq++;
  p.sender = senderId;
  p.room = room;
  adpcm::encodeFrame(limited, p.frame.data(), encoder);
  std::function<void(const VoicePacket&)> sendFn;
  {
    std::lock_guard<std::mutex> lock(sendMutex);
    sendFn = onPacket;
  }
  if (sendFn) sendFn(p);
}

void VoiceEngine::loopBack(const int16_t* processed) {
  const int64_t now = clock.monotonicMs();
  std::lock_guard<std::mutex> lock(peersMutex);
  // The own voice is queued under key 0, where mixTick plays it like any sender's.
  PeerStream& own = peerStreams[0];
  own.lastPacketMs = now;
  if (own.frames.size() > 7) own.frames.pop_front();
  Frame& f = own.frames.emplace_back();
  std::copy(processed, processed + kFrame, f.begin());
}

} // namespace vl
