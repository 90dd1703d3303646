// The twelve built-in effects, each a fixed recipe of tones and noise bursts
// drawn into a buffer of doubles and converted to 16-bit at the end.

#include "media/sounds.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vl::sounds {

namespace {

enum class Wave { Sine, Square, Saw };

// Drawing adds to buf, so overlapping notes and bursts mix. The length given at construction fixes
// the clip's length, and whatever falls outside it is dropped.
struct Canvas {
  explicit Canvas(size_t length) : buf(length, 0.0) {}

  // One note gliding linearly from `from` to `to` Hz, with a 5 ms rise, a
  // 12.5 ms fall and an exponential decay.
  void tone(double start, double duration, double from, double to, double amp, double decay,
            Wave wave) {
    const int64_t n = static_cast<int64_t>(duration * kRate);
    const int64_t s0 = static_cast<int64_t>(start * kRate);
    if (n <= 0) return;
    double phase = 0;
    for (int64_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / kRate;
      // Phase is summed in cycles, sample by sample, so a glide changes pitch without jumps in the
      // wave. In laser, 1900 to 160 Hz over 0.45 s passes 1030 Hz at 0.225 s.
      phase += (from + (to - from) * t / duration) / kRate;
      const double frac = phase - std::floor(phase);
      double v = 0;
      switch (wave) {
      case Wave::Sine: v = std::sin(2 * 3.14159265358979 * frac); break;
      case Wave::Square: v = frac < 0.5 ? 0.6 : -0.6; break;
      case Wave::Saw: v = frac * 1.2 - 0.6; break;
      }
      // The smallest ramp wins. They bring both ends of the note near zero, where an abrupt edge
      // would click; a 0.08 s note starts its fall at 0.0675 s.
      const double env = std::exp(-decay * t) * std::min((duration - t) * 80, std::min(200 * t, 1.0));
      const int64_t at = s0 + i;
      if (at >= 0 && at < static_cast<int64_t>(buf.size())) buf[static_cast<size_t>(at)] += amp * v * env;
    }
  }

  // A value in -1..1 from the effect's own generator.
  double noise() {
    // The unsigned product wraps modulo 2^32. Only the upper 16 bits are used, since the low bits
    // of such a generator repeat quickly; 0 gives -1 and 65535 just under 1.
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 16) / 32768.0 - 1.0;
  }

  // `count` samples of noise from sample `first`, scaled by amp and decaying;
  // the generator advances only for samples inside the buffer.
  void burst(int64_t first, int64_t count, double amp, double decay) {
    for (int64_t i = 0; i < count; ++i) {
      const int64_t at = first + i;
      if (at < 0 || at >= static_cast<int64_t>(buf.size())) continue;
      const double t = static_cast<double>(i) / kRate;
      buf[static_cast<size_t>(at)] += noise() * amp * std::exp(-decay * t);
    }
  }

  // A sum of 1.0 becomes 14000. Sums beyond about 2.14 are held at 30000, which keeps the
  // conversion to int16_t in range.
  std::vector<int16_t> samples() const {
    std::vector<int16_t> out(buf.size());
    for (size_t i = 0; i < buf.size(); ++i)
      out[i] = static_cast<int16_t>(std::clamp(buf[i] * 14000.0, -30000.0, 30000.0));
    return out;
  }

  std::vector<double> buf;
  // Every canvas starts from the same seed, so an effect with noise comes out the same each time.
  uint32_t state = 22222;
};

std::vector<int16_t> bocina() {
  Canvas c(16000);
  c.tone(0, 0.9, 415, 415, 0.45, 0.3, Wave::Saw);
  c.tone(0, 0.9, 523, 520, 0.35, 0.3, Wave::Saw);
  c.tone(0, 0.9, 311, 309, 0.3, 0.3, Wave::Saw);
  return c.samples();
}

std::vector<int16_t> redoble() {
  Canvas c(32000);
  // Back-to-back bursts of 50 ms rise in amplitude from 0.15 to 0.398 and end at sample 25600, or
  // 1.6 s. The closing hit starts at sample 25920, the same 1.62 s as the tone below it.
  for (int k = 0; k < 32; ++k) c.burst(k * 800, 800, 0.15 + 0.008 * k, 50);
  c.burst(25920, 6080, 0.6, 11);
  c.tone(1.62, 0.3, 140, 70, 0.6, 10, Wave::Sine);
  return c.samples();
}

std::vector<int16_t> triste() {
  Canvas c(32000);
  const double starts[] = {0, 0.36, 0.72};
  const double pitches[] = {311, 293, 277};
  for (int k = 0; k < 3; ++k)
    c.tone(starts[k], 0.33, pitches[k], pitches[k] * 0.985, 0.45, 0.7, Wave::Saw);
  c.tone(1.08, 0.85, 262, 240, 0.45, 0.7, Wave::Saw);
  return c.samples();
}

std::vector<int16_t> victoria() {
  Canvas c(25600);
  for (double at : {0.0, 0.14, 0.28}) c.tone(at, 0.12, 523, 523, 0.35, 1.6, Wave::Square);
  // This note lasts until 1.02 s, so it sounds together with the next one from 0.7 s on.
  c.tone(0.42, 0.6, 698, 698, 0.35, 1.6, Wave::Square);
  c.tone(0.7, 0.6, 880, 880, 0.35, 1.6, Wave::Square);
  return c.samples();
}

std::vector<int16_t> moneda() {
  Canvas c(11200);
  c.tone(0, 0.08, 988, 988, 0.35, 1, Wave::Square);
  c.tone(0.08, 0.6, 1319, 1319, 0.35, 6, Wave::Square);
  return c.samples();
}

std::vector<int16_t> laser() {
  Canvas c(8000);
  c.tone(0, 0.45, 1900, 160, 0.4, 3, Wave::Saw);
  return c.samples();
}

std::vector<int16_t> grillos() {
  Canvas c(41600);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) c.tone(j * 0.05 + i * 0.65, 0.035, 4300, 4350, 0.3, 2, Wave::Sine);
  return c.samples();
}

std::vector<int16_t> error() {
  Canvas c(9600);
  c.tone(0, 0.18, 196, 196, 0.45, 1, Wave::Square);
  c.tone(0.22, 0.34, 147, 147, 0.45, 1, Wave::Square);
  return c.samples();
}

std::vector<int16_t> aplausos() {
  Canvas c(38400);
  for (int k = 0; k < 150; ++k) {
    // Position and burst draw from the same generator, so the order of these calls shapes the
    // result. Later claps are quieter, from 0.22 down towards 0.066, and the last possible one
    // ends by sample 35680, inside the buffer.
    const double at = (c.noise() + 1) / 2;
    c.burst(static_cast<int64_t>(at * 2.2 * kRate), 480, (1 - 0.7 * at) * 0.22, 130);
  }
  return c.samples();
}

std::vector<int16_t> boing() {
  Canvas c(14400);
  // Each bounce starts higher, ends lower and is softer: 180 to 420 Hz at 0.5 first, 236 to 240 Hz
  // at 0.18 last. Neighbours overlap by 10 ms.
  for (int k = 0; k < 5; ++k)
    c.tone(k * 0.13, 0.14, 180 + 14 * k, 420 - 45 * k, 0.5 - 0.08 * k, 4, Wave::Sine);
  return c.samples();
}

std::vector<int16_t> alarma() {
  Canvas c(25600);
  // Four rounds of two 0.2 s notes fill the 1.6 s buffer exactly.
  for (int k = 0; k < 4; ++k) {
    c.tone(k * 0.4, 0.2, 880, 880, 0.35, 0.4, Wave::Square);
    c.tone(k * 0.4 + 0.2, 0.2, 660, 660, 0.35, 0.4, Wave::Square);
  }
  return c.samples();
}

std::vector<int16_t> bajon() {
  Canvas c(25600);
  c.tone(0, 1.5, 90, 36, 0.9, 1.6, Wave::Sine);
  c.burst(0, 800, 0.3, 60);
  return c.samples();
}

} // namespace

// The id must match exactly, case included. The clip is drawn anew on each call.
std::vector<int16_t> synth(std::string_view id) {
  struct Effect {
    std::string_view id;
    std::vector<int16_t> (*make)();
  };
  static constexpr Effect kEffects[] = {
      {"bocina", bocina},     {"redoble", redoble}, {"triste", triste},   {"victoria", victoria},
      {"moneda", moneda},     {"laser", laser},     {"grillos", grillos}, {"error", error},
      {"aplausos", aplausos}, {"boing", boing},     {"alarma", alarma},   {"bajon", bajon}};
  for (const Effect& e : kEffects)
    if (e.id == id) return e.make();
  return {};
}

} // namespace vl::sounds
