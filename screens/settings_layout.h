#pragma once
// The settings dialog's and the start wizard's rules as small pure
// functions: which page or step a model's number stands for, the tab
// column, what a banner text paints, the volume percentage, the level
// meter's bars, the wizard's columns, the connection page's texts and the
// preview copy of the own member. Nothing here draws.

#include "drawing/render_model.h"
#include "drawing/stylesheet.h"
#include "model/user_state.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vl {

// The page a settings page number draws: 0..7 as they are, anything else
// the last page (room and connection), whose title it also takes.
size_t settingsPageIndex(int32_t page);
// The wizard step a step number draws, clamped to 0..3.
size_t startStepIndex(int32_t step);
// Width of the dialog's tab column in a window W wide.
float settingsTabWidth(float W);

// A banner text names a shared picture only as 32 lower-case hex digits.
bool isPictureHash(std::string_view banner);
// The two colours a banner that is no available picture paints from its
// top-left corner to its bottom-right one: the text (or the default banner
// when it is empty or a picture hash) split at its first comma; a first
// colour that does not parse is the default's first, a missing or
// unparsable second one repeats the first.
struct BannerColors {
  css::Color from;
  css::Color to;
};
BannerColors bannerColors(std::string_view banner);

// A volume as the voice page writes it: the integer part of 100 v + 0.5
// and " %". Worked out in double and kept to 0..1000000 first, so no
// stored value (up to float's largest, or not a number) can overflow.
std::u16string volumePercent(double v);

// The level meter beside the microphone test in a page w wide: how many
// bars, whether bar i of n is lit by a level, and whether a lit bar is in
// the top 15 % (i / n > 0.85, compared exactly in integers).
int32_t meterBars(float w);
bool meterLit(float level, int32_t i, int32_t n);
bool meterHot(int32_t i, int32_t n);

// The moving figures' frame: (now div period) mod count, for any reading.
int32_t phaseAt(int64_t nowMs, int64_t periodMs, int32_t count);

// The wizard's columns in a W x H window: wide windows put the 300-wide
// profile card left of the content, g wide from L; T is the top.
struct WizardLayout {
  bool wide = false;
  float g = 0; // content width
  float f = 0; // left edge of the group (the card's in a wide window)
  float L = 0; // content left
  float T = 0; // top
};
WizardLayout wizardLayout(float W, float H);

// The own member as the profile card previews it: the name and bio fields
// as typed, even when empty.
UserState profilePreview(const UserState& me, const RenderModel& model);

// The connection page's status title, its subtitle, and the subtitle of
// the internet switch.
std::u16string networkTitle(const RenderModel& model);
std::u16string networkSubtitle(const RenderModel& model);
std::u16string internetSubtitle(const RenderModel& model);

} // namespace vl
