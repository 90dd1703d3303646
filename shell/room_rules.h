#pragma once
// What goes into an invitation code: the addresses a friend's PC tries,
// and a guest's code carrying the peers the guest added.

#include "session/host_manager.h"

#include <string>
#include <vector>

namespace vl {

// The addresses of an owner's (or a LAN member's) code: the first 15 local
// addresses ("127.0.0.1" when there are none), the router's outside address
// when the mapping is up, a LAN member's configured peers while the list
// holds at most 15, and never "127.0.0.1".
std::vector<std::string> inviteAddresses(std::vector<std::string> local, RoomRole role,
                                         bool mapped, const std::string& external,
                                         const std::vector<std::string>& peers);

// joinCode with its addresses replaced by peers; "" when it does not decode.
std::string codeWithPeers(const std::string& joinCode, const std::vector<std::string>& peers);

} // namespace vl
