#pragma once
// A second member for the window tests: a plain session that joins the
// house on a loopback port, and what its replica shows of another member.

#include "session/host_manager.h"

#include <mutex>
#include <string>

namespace vl::test {

struct HouseMember {
  explicit HouseMember(uint16_t port, const std::string& id = "u-beto", const std::string& name = "Beto") {
    HostConfig c;
    c.userId = id;
    c.name = name;
    c.port = port;
    c.discoveryPort = 0;
    c.discoveryAddress = "127.0.0.1";
    c.autoHost = false;
    c.statePath = "";
    c.voicePort = 0;
    session.start(c);
  }
  // The member as this session's replica has it; empty when missing.
  UserState seen(const std::string& id) {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    auto it = session.replica.users.find(id);
    return it == session.replica.users.end() ? UserState{} : it->second;
  }
  HostManager session;
};

} // namespace vl::test
