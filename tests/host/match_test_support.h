#pragma once
// Shared set-up of the match tests.

#include "host/match.h"

#include <string>

namespace vl::test {

inline constexpr float kDt = 1.0f / 60.0f;

// A playing match of humans (no bot decisions), everybody in the start places.
inline Match playing(GameKind kind, int size) {
  Match m;
  m.kind = kind;
  m.size = size;
  for (int i = 0; i < 2 * size; ++i) m.join("u" + std::to_string(i), "P", i % 2);
  m.start(1);
  m.phase = Match::kPlaying;
  m.time = 100;
  return m;
}

} // namespace vl::test
