#include "media/sounds.h"
#include "model/catalog.h"
#include "tests/media/media_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vl {
namespace {

TEST(SoundsSynth, EveryEffectHasItsLengthAndStaysInRange) {
  const std::pair<const char*, size_t> lengths[] = {
      {"bocina", 16000},  {"redoble", 32000}, {"triste", 32000},   {"victoria", 25600},
      {"moneda", 11200},  {"laser", 8000},    {"grillos", 41600},  {"error", 9600},
      {"aplausos", 38400}, {"boing", 14400},  {"alarma", 25600},   {"bajon", 25600},
  };
  for (const auto& [id, length] : lengths) {
    const std::vector<int16_t> s = sounds::synth(id);
    ASSERT_EQ(s.size(), length) << id;
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    EXPECT_GE(*lo, -30000) << id;
    EXPECT_LE(*hi, 30000) << id;
    EXPECT_GT(*hi, 1000) << id; // audible
    EXPECT_EQ(s, sounds::synth(id)) << id; // the same every time
  }
  // Every sound of the catalogue is one of them.
  for (const auto& def : kSounds()) EXPECT_FALSE(sounds::synth(def.id).empty()) << def.id;
}

TEST(SoundsSynth, UnknownIdsGiveNothing) {
  for (const char* id : {"", "Bocina", "BOCINA", "bocina ", "láser", "moneda2"})
    EXPECT_TRUE(sounds::synth(id).empty()) << id;
}

TEST(SoundsSynth, TonesHaveTheirPitchAndEnvelope) {
  struct Case {
    const char* id;
    size_t from, to;
    double freq;
  };
  const Case cases[] = {
      {"moneda", 1600, 9600, 1319},    // the second note
      {"moneda", 100, 1200, 988},      // the first
      {"alarma", 200, 3000, 880},      // first beep
      {"alarma", 3400, 6200, 660},     // second beep
      {"victoria", 7000, 11000, 698},
      {"grillos", 0, 560, 4325},       // one chirp gliding 4300 to 4350
  };
  for (const Case& c : cases) {
    const std::vector<int16_t> s = sounds::synth(c.id);
    const double share = test::toneShare(s.data() + c.from, c.to - c.from, c.freq, 16000);
    EXPECT_GT(share, 0.3) << c.id << " " << c.freq;
  }
  // Square waves: the octave above is not there, the third harmonic is.
  const std::vector<int16_t> m = sounds::synth("moneda");
  EXPECT_LT(test::toneShare(m.data() + 1600, 8000, 2 * 1319, 16000), 0.02);
  // Every tone starts from silence (5 ms rise).
  EXPECT_EQ(sounds::synth("laser")[0], 0);
  EXPECT_LT(std::abs(sounds::synth("laser")[10]), 2000);
  // Grillos is silent between its bursts.
  const std::vector<int16_t> g = sounds::synth("grillos");
  EXPECT_TRUE(std::all_of(g.begin() + 4000, g.begin() + 10000, [](int16_t v) { return v == 0; }));
}

TEST(SoundsSynth, NoiseEffectsFollowTheirRecipe) {
  // The drum roll's hits start every 800 samples and die away within each.
  const std::vector<int16_t> r = sounds::synth("redoble");
  auto peak = [&](size_t a, size_t b) {
    int p = 0;
    for (size_t i = a; i < b; ++i) p = std::max(p, std::abs(int(r[i])));
    return p;
  };
  EXPECT_GT(peak(0, 40), 4 * peak(700, 800));
  EXPECT_GT(peak(800, 840), 4 * peak(1500, 1600));
  // The crash starts at 25920, with the low thump under it.
  EXPECT_LT(peak(25700, 25900), 1000);
  EXPECT_GT(peak(25920, 26000), 5000);
  // The claps spread over 2.2 s plus one clap; nothing after that.
  const std::vector<int16_t> a = sounds::synth("aplausos");
  const auto last = std::find_if(a.rbegin(), a.rend(), [](int16_t v) { return v != 0; });
  const size_t end = static_cast<size_t>(a.rend() - last);
  EXPECT_GT(end, 33000u);
  EXPECT_LE(end, 35200u + 480u);
}

} // namespace
} // namespace vl
