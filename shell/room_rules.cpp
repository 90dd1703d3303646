/*
 * Builds the address lists that invitation codes carry, either from the machine's own addresses or
 * by swapping a decoded code's list for given peers.
 */
#include "shell/room_rules.h"

#include "transport/invite.h"

#include <algorithm>

namespace vl {

std::vector<std::string> inviteAddresses(std::vector<std::string> local, RoomRole role,
                                         bool mapped, const std::string& external,
                                         const std::vector<std::string>& peers) {
  constexpr size_t kLocal = 15;
  if (local.empty()) local.push_back("127.0.0.1");
  if (local.size() > kLocal) local.resize(kLocal);
  if (mapped && !external.empty()) local.push_back(external);
  // The size is tested before each push, so the list peaks at 16; 15 local addresses plus the
  // outside one leave no room for peers.
  if (role == RoomRole::Lan)
    for (const std::string& p : peers)
      if (local.size() <= kLocal && std::find(local.begin(), local.end(), p) == local.end())
        local.push_back(p);
  // Loopback goes last, so it still takes a place while peers are added; alone, it leaves an empty
  // list.
  std::erase(local, std::string("127.0.0.1"));
  return local;
}

std::string codeWithPeers(const std::string& joinCode, const std::vector<std::string>& peers) {
  Invite invite;
  invite.port = 7744;
  if (!Invite::decode(joinCode, invite)) return {};
  invite.addresses = peers;
  return invite.encode();
}

} // namespace vl
