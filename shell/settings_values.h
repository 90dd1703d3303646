#pragma once
// The arithmetic of the settings the user changes: switches, the levels the
// voice engine gets, sliders, device stepping, and the profile values they
// are saved as. The window applies them; nothing here touches a device or
// a window.

#include "model/json.h"
#include "shell/launch_options.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vl {

// The bool of options that a switch id ("game", "music", "sounds",
// "internet", "auto", "noise") flips, with its profile key; null for any
// other id.
bool* switchField(AppLaunchOptions& o, std::string_view id, std::string_view* profileKey);

// What the voice engine is handed: the options' levels clamped (the options
// keep the value as set).
struct EngineAudio {
  float micGain = 1.0f;      // 0..3
  float outputVolume = 1.0f; // 0..2
  float clipVolume = 0.7f;   // 0..1.5
  int32_t vadThreshold = 900; // 100..12000
  bool autoThreshold = true;
  bool noiseReduction = true;
  int32_t pttKey = 86;
};
EngineAudio engineAudio(const AppLaunchOptions& o);

// The knob position of a mouse x over a slider's track, 0..1.
float sliderPosition(float mouseX, float trackLeft, float trackWidth);
// Stores the value of slider key at position p into its options field
// ("peer": the volume of peerId, created when missing). False for a key
// that is not a slider.
bool setSlider(std::string_view key, float p, AppLaunchOptions& o, const std::string& peerId);

// The profile values written when a slider is released: "volumes" for the
// member slider, else the five levels in order.
std::vector<std::pair<std::string, JsonValue>> sliderProfileValues(std::string_view key,
                                                                   const AppLaunchOptions& o);
// The members' volumes as saved: entries at exactly 1.0 are left out.
JsonValue volumesJson(const std::map<std::string, float>& volumes);
// The share options as saved under "share".
JsonValue shareJson(const ShareOptions& share);

// The device after stepping from current through position 0 (the system's
// default) and names[0..n-1] as positions 1..n, modulo n + 1. A current
// name not in the list counts as the default.
std::u16string stepDevice(const std::vector<std::u16string>& names, const std::u16string& current,
                          int step);

} // namespace vl
