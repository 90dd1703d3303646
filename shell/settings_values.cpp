/*
 * Turns user input into option values, and options into what the voice engine and the profile
 * take. sliderPosition yields the 0..1 position that setSlider scales into an option; engineAudio
 * clamps the options for the engine, and sliderProfileValues turns them into JSON. No state is
 * kept between calls: the functions work on the options passed in.
 */
#include "shell/settings_values.h"

#include <algorithm>
#include <cmath>

namespace vl {

bool* switchField(AppLaunchOptions& o, std::string_view id, std::string_view* profileKey) {
  const struct {
    std::string_view id;
    std::string_view key;
    bool AppLaunchOptions::*field;
  } kSwitches[] = {
      {"game", "shareGame", &AppLaunchOptions::shareGame},
      {"music", "shareMusic", &AppLaunchOptions::shareMusic},
      {"sounds", "sounds", &AppLaunchOptions::sounds},
      {"internet", "internet", &AppLaunchOptions::internet},
      {"auto", "autoSensitivity", &AppLaunchOptions::autoSensitivity},
      {"noise", "noiseReduction", &AppLaunchOptions::noiseReduction},
  };
  for (const auto& s : kSwitches) {
    if (s.id != id) continue;
    // The key views a string literal, so it outlives the call. For an unknown id the caller's view
    // stays untouched.
    if (profileKey) *profileKey = s.key;
    return &(o.*s.field);
  }
  return nullptr;
}

EngineAudio engineAudio(const AppLaunchOptions& o) {
  EngineAudio a;
  a.micGain = std::clamp(o.micGain, 0.0f, 3.0f);
  a.outputVolume = std::clamp(o.outputVolume, 0.0f, 2.0f);
  a.clipVolume = std::clamp(o.soundsVolume, 0.0f, 1.5f);
  // The upper limit lies above the 4500 the slider can reach, so a higher threshold set elsewhere
  // still passes.
  a.vadThreshold = std::clamp(o.vadThreshold, 100, 12000);
  a.autoThreshold = o.autoSensitivity;
  a.noiseReduction = o.noiseReduction;
  a.pttKey = o.pttVk;
  return a;
}

float sliderPosition(float mouseX, float trackLeft, float trackWidth) {
  // Also catches a NaN width and avoids dividing by zero; the knob then goes to whichever end the
  // mouse is on.
  if (!(trackWidth > 0)) return mouseX < trackLeft ? 0.0f : 1.0f;
  const float p = (mouseX - trackLeft) / trackWidth;
  // std::clamp would let NaN through, so it is turned into 0 first.
  return std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 1.0f);
}

namespace {

// scale × p, exactly 1.0 within snap of it (snap 0: never).
float level(float scale, float p, float snap) {
  // The snap makes normal level easy to hit: the microphone at p = 0.35 gives 1.05, within 0.08 of
  // 1, and is stored as 1.0. volumesJson relies on that exact value to drop a member's entry.
  const float v = scale * p;
  return snap > 0 && std::fabs(v - 1.0f) < snap ? 1.0f : v;
}

} // namespace

bool setSlider(std::string_view key, float p, AppLaunchOptions& o, const std::string& peerId) {
  if (key == "mic") {
    o.micGain = level(3, p, 0.08f);
  } else if (key == "out") {
    o.outputVolume = level(2, p, 0.06f);
  } else if (key == "stream") {
    o.streamVolume = level(1.5f, p, 0.06f);
  } else if (key == "sounds") {
    o.soundsVolume = level(1.5f, p, 0);
  } else if (key == "sens") {
    // The fraction is cut off and low positions are held at 100: p = 0.5 gives 2250, p = 0.01
    // gives 45 and so 100.
    o.vadThreshold = std::max(100, static_cast<int32_t>(4500 * p));
  } else if (key == "peer") {
    o.volumes[peerId] = level(2, p, 0.06f);
  } else {
    return false;
  }
  return true;
}

std::vector<std::pair<std::string, JsonValue>> sliderProfileValues(std::string_view key,
                                                                   const AppLaunchOptions& o) {
  if (key == "peer") return {{"volumes", volumesJson(o.volumes)}};
  return {{"micGain", JsonValue(o.micGain)},
          {"outputVolume", JsonValue(o.outputVolume)},
          {"streamVolume", JsonValue(o.streamVolume)},
          {"soundsVolume", JsonValue(o.soundsVolume)},
          {"vadThreshold", JsonValue(o.vadThreshold)}};
}

JsonValue volumesJson(const std::map<std::string, float>& volumes) {
  // Starts as an object so that having nothing to save gives {} and clears earlier entries when
  // stored.
  JsonValue out = JsonValue::Object{};
  for (const auto& [id, v] : volumes)
    if (v != 1.0f) out[id] = JsonValue(v);
  return out;
}

JsonValue shareJson(const ShareOptions& share) {
  JsonValue out = JsonValue::Object{};
  out["height"] = share.height;
  out["fps"] = share.fps;
  out["text"] = share.text;
  out["audio"] = share.audio;
  out["hardware"] = share.hardware;
  return out;
}

std::u16string stepDevice(const std::vector<std::u16string>& names, const std::u16string& current,
                          int step) {
  const int64_t count = static_cast<int64_t>(names.size()) + 1;
  int64_t pos = 0;
  if (!current.empty()) {
    auto it = std::find(names.begin(), names.end(), current);
    if (it != names.end()) pos = 1 + (it - names.begin());
  }
  // The remainder of a negative number is negative in C++, hence the second modulo. With two
  // names, stepping -1 from the default gives -1, then 2, the last device.
  const int64_t next = ((pos + step) % count + count) % count;
  return next == 0 ? std::u16string() : names[static_cast<size_t>(next - 1)];
}

} // namespace vl
