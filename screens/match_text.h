#pragma once
// What the games view and the match view make of a match's numbers: its
// game row, its time as whole seconds, the clock text and the team colours.
// A match comes from the host as read, so each value is bounded here where
// it indexes a table or becomes an integer.

#include "drawing/stylesheet.h"
#include "host/match.h"
#include "model/catalog.h"

#include <cstdint>
#include <string>

namespace vl {

// The kGames row of a kind; null for a kind outside 0 to 4.
const GameDef* gameOf(GameKind kind);

// The time in seconds raised to the next whole second, after clamping it to
// 0 to 999999 (not finite reads as 0).
int32_t matchSeconds(float time);
// m:ss of whole seconds, as the clock shows them.
std::u16string clockText(int32_t seconds);

// Blue for team 0, red for team 1, at alpha a.
css::Color teamColor(int32_t team, float a = 1);

} // namespace vl
