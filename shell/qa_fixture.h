#pragma once
// The screenshot dump's fixture: the house every dumped screen shows, the
// models the screens start from, the share dialog's tiles, the test picture
// and real matches stepped as the host steps them. Everything that depends
// on "now" reads the clock it is given (Unix time for message and game
// times, the monotonic clock for typing marks and emotes), so the same clock
// gives the same models. The screen tests draw these too; no screen reads
// them.

#include "drawing/render_model.h"
#include "host/match.h"
#include "media/picture.h"
#include "platform/clock.h"

#include <cstdint>
#include <vector>

namespace vl::qa {

// The seed every dumped match starts with, and the host's step.
inline constexpr uint32_t kMatchSeed = 77;
inline constexpr float kMatchStep = 1.0f / 60.0f;

// The fixture house and the window's state around it: "u_norte" hosting
// and connected, the house view, by day.
RenderModel baseModel(const Clock& clock);
// The base in the chat view, "msg:2" under the pointer, the composer focused.
RenderModel chatModel(const Clock& clock);
// The base in decor mode placing the blue pool, the pointer over the map.
RenderModel decorModel(const Clock& clock);
// The base in the games view.
RenderModel gamesModel(const Clock& clock);

// The five sources the share dialog offers.
std::vector<RenderModel::Tile> shareTiles();

// A w x h BGRA picture of gradients and 40-pixel squares; blue starts at
// tone. Empty when a side is not positive.
Picture picture(int32_t w, int32_t h, int32_t tone);

// Match 1 of kind with size players a team, owned by "u_norte": "u_norte"
// in blue and, unless size is 1, "u_6" in red. With seconds above 0 it is
// started with kMatchSeed and stepped seconds x 60 times by kMatchStep.
Match match(GameKind kind, int32_t size, float seconds);

} // namespace vl::qa
