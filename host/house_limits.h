#pragma once
// What the host lets into its house. Every text of a member's message is
// cleaned before any rule sees it, and a house the host starts from or
// adopts is cut to what live messages could have built, so that every
// member can always be sent the whole house.

#include "model/house_state.h"
#include "model/json.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace vl {

// The largest frame payload a welcomed member may send and the largest a
// member's client takes from the host.
inline constexpr uint64_t kMaxFrameBytes = 2097152;
// Statistics entries a house keeps.
inline constexpr size_t kMaxStatsEntries = 256;

// Every string and object key of v through cleanText (no text comes out
// longer than a frame could carry). Keys that become equal keep the value
// of the one that came later in key order.
void cleanPeerJson(JsonValue& v);

// Shortens, in place, every run of raw C0 control bytes (tab and line feed
// apart) inside the strings of a JSON text to its first byte. cleanPeerJson
// drops them all the same, and one breaks a UTF-8 sequence as well as many,
// so what comes out of the cleaning does not change; the parse just never
// holds a long run of them.
void squeezeControlRuns(std::string& json);

// Drops the entries with the fewest games played (the first in id order
// among equals) until at most `keep` remain.
void trimStats(std::map<std::string, PlayerStats>& stats, size_t keep);

// Cuts a house to the live limits: counts, text lengths, the posters'
// slots, the chat channels, the library kinds, the statistics' games and
// the bots' definitions as the bot rule cleans them. The chat's per-channel
// cap is WsServer::trimChatLocked's.
void clampToLiveLimits(HouseState& house);

} // namespace vl
