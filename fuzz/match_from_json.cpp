// A match document from a hostile host: the reader must keep every index the
// view uses in range, and its own output must read back to the same form.

#include "host/match.h"
#include "model/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vl::JsonValue doc;
  if (!vl::JsonValue::parse(std::string_view(reinterpret_cast<const char*>(data), size), doc)) return 0;
  const vl::Match m = vl::Match::fromJson(doc);

  check(m.size >= 1 && m.size <= 4);
  check(m.phase >= 0 && m.phase <= 3);
  check(static_cast<int32_t>(m.kind) >= 0 && static_cast<int32_t>(m.kind) <= 4);
  check(m.turn >= 0 && (m.players.empty() ? m.turn == 0 : static_cast<size_t>(m.turn) < m.players.size()));
  for (const auto& p : m.players) check(p.team == 0 || p.team == 1);
  if (!m.grid.empty()) {
    if (m.kind == vl::GameKind::Cycles) {
      check(m.grid.size() == vl::Match::kCycleCells);
      for (char c : m.grid) {
        const auto u = static_cast<unsigned char>(c);
        check(c == '.' || (u >= 'a' && static_cast<size_t>(u - 'a') < m.players.size()));
      }
    } else {
      check(m.kind == vl::GameKind::Four && m.grid.size() == vl::Match::kFourCells);
      for (char c : m.grid) check(c == '.' || c == '0' || c == '1');
    }
  }

  const vl::JsonValue once = m.toJson();
  const vl::JsonValue twice = vl::Match::fromJson(once).toJson();
  check(once.dump() == twice.dump());
  return 0;
}
