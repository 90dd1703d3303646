// Arbitrary JSON texts into the host's message rules, without sockets, and a
// check that the house stays within its limits afterwards.
//
// First byte: bit 0 welcomes the sender first (a "HELLO" as member "f"),
// bit 1 welcomes a second member "g" on another connection. The rest is
// split at line feeds; each line is one message of the sender.

#include "host/ws_server.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace {

vl::Clock fixedClock() {
  vl::Clock c = vl::realClock();
  c.monotonicMs = [] { return int64_t{5'000'000}; };
  c.unixMs = [] { return int64_t{1'767'225'600'000}; };
  return c;
}

vl::WsServer& server() {
  static vl::WsServer* s = [] {
    auto* srv = new vl::WsServer(fixedClock());
    // Only the house rules: the play server is not running here.
    srv->handlers.playMessage = nullptr;
    srv->handlers.matchesText = nullptr;
    srv->handlers.memberJoined = nullptr;
    srv->handlers.chatPosted = nullptr;
    srv->randomSource = [](void* out, size_t n) {
      auto* p = static_cast<uint8_t*>(out);
      for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(0x5B + i);
      return true;
    };
    std::lock_guard<std::mutex> lock(srv->stateMutex);
    srv->state.furnishDefault();
    // A few pieces are enough to block tiles; every welcome writes them all.
    if (srv->state.props.size() > 24) srv->state.props.resize(24);
    srv->state.ensureDefaultPosters();
    srv->state.rebuildNav();
    return srv;
  }();
  return *s;
}

const vl::HouseState& pristine() {
  static const vl::HouseState* h = [] {
    vl::WsServer& srv = server();
    std::lock_guard<std::mutex> lock(srv.stateMutex);
    return new vl::HouseState(srv.state);
  }();
  return *h;
}

void check(bool ok) {
  if (!ok) std::abort();
}

void checkLimits(const vl::HouseState& s) {
  check(s.props.size() <= 800);
  check(s.fridgeNotes.size() <= 30);
  for (const vl::FridgeNote& n : s.fridgeNotes) check(n.text.size() <= 120);
  for (const vl::WallPoster& p : s.posters)
    check(p.title.size() <= 36 && p.subtitle.size() <= 48 && p.presetIdx >= 0 && p.presetIdx <= 4);
  std::map<std::string, size_t> perChannel;
  for (const vl::ChatMessage& m : s.chat) {
    check(++perChannel[m.channel] <= vl::HouseState::kChatCapPerChannel);
    check(m.text.size() <= 500);
  }
  check(s.roomOwners.size() <= 10);
  for (const auto& [room, owner] : s.roomOwners) check(room >= 6 && room <= 15 && !owner.userId.empty());
  for (const auto& [room, style] : s.roomStyles)
    check(style.floor >= -1 && style.floor <= 15 && style.wall >= -1 && style.wall <= 10);
  std::map<std::string, size_t> perKind;
  for (const vl::SharedFile& f : s.library) check(++perKind[f.kind] <= 120);
  check(s.bots.size() <= 6);
  for (const auto& [id, u] : s.users) {
    check(!id.empty() && id.size() <= 64 && id == u.id);
    check(u.name.size() <= 32 && u.label.size() <= 64 && u.nowPlaying.size() <= 48);
    check(u.color.size() <= 9 && u.bio.size() <= 160 && u.game.size() <= 48 && u.facing <= 3);
  }
}

vl::WsServer::ConnPtr newConn(uint32_t session) {
  auto c = std::make_shared<vl::WsServer::ClientConn>();
  c->session = session;
  c->peerIp = "127.0.0.1";
  return c; // no socket and no keys: every send goes nowhere
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vl::WsServer& srv = server();
  const vl::HouseState& fresh = pristine();
  {
    std::lock_guard<std::mutex> lock(srv.stateMutex);
    srv.state = fresh;
    srv.nextChatId = 1;
    srv.nextNoteId = 1;
    srv.pptUserId.clear();
    srv.pptChoice = -1;
  }
  auto conn = newConn(1);
  auto other = newConn(2);
  if (data[0] & 1) srv.handleTextMessage(conn, R"({"type":"HELLO","id":"f","name":"Fuzz"})");
  if (data[0] & 2) srv.handleTextMessage(other, R"({"type":"HELLO","id":"g","name":"Gabi"})");

  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('\n', start);
    if (end == std::string_view::npos) end = rest.size();
    srv.handleTextMessage(conn, std::string(rest.substr(start, end - start)));
    start = end + 1;
  }

  std::lock_guard<std::mutex> lock(srv.stateMutex);
  checkLimits(srv.state);
  check(!(data[0] & 1) || srv.state.users.count("f") == 1);
  return 0;
}
