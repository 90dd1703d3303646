// Arbitrary screen-stream packets through the host's intake into the relay,
// mixed with the viewers' watch and acknowledgement messages, so the
// per-viewer flow control sees every order of events.
//
// The input is a list of records [op][length, 2 bytes][body]. op % 4: 0 the
// body is a binary message of the sharer (sealed and received as the wire
// would bring it); 1 a "STREAM_ACK" of viewer op / 4 % 3; 2 a "STREAM_WATCH"
// of that viewer, of the sharer when bit 4 is clear, else of nobody; 3 the
// clock moves by the body's first byte times 16 ms and, when bit 4 is set,
// the sharer retitles (body as the title).

#include "host/ws_server.h"
#include "transport/stream_rules.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kKey = "clave-fuzz";
std::atomic<int64_t> gNow{1000000};

struct World {
  vl::WsServer server;
  vl::WsServer::ConnPtr sharer;
  vl::WsServer::ConnPtr viewers[3];
  vl::SecureChannel member;
  bool ready = false;

  World()
      : server(vl::Clock{[] { return gNow.load(); }, [] { return gNow.load(); },
                         [](int64_t) { return vl::LocalTime{}; }}) {
    server.houseKey = kKey;
    server.play.threaded = false;
    std::error_code ec;
    const auto dir = std::filesystem::temp_directory_path(ec) / "vl-fuzz-play-screen";
    server.play.start(server.makeHooks(), dir, 1);

    auto conn = [&](uint32_t session, const std::string& id) {
      auto c = std::make_shared<vl::WsServer::ClientConn>();
      c->session = session;
      c->userId = id;
      c->welcomed = true;
      vl::UserState u;
      u.id = id;
      u.name = id;
      u.sessionId = session;
      server.state.users[id] = u;
      return c;
    };
    sharer = conn(1, "s");
    for (uint32_t i = 0; i < 3; ++i) viewers[i] = conn(2 + i, "v" + std::to_string(i));

    // The sharer's key agreement, once, as the two ends do over the wire.
    std::vector<uint8_t> hello, reply, proof;
    ready = vl::makeMemberHello(member, hello) &&
            vl::hostAnswerHello(sharer->channel, hello.data(), hello.size(), kKey, reply);
    sharer->replySent = true;
    ready = ready && member.finish(reply, kKey, proof) && server.receive(sharer, proof);
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

std::string text(const std::string& type, const std::string& key = "", const std::string& value = "") {
  vl::JsonValue m;
  m["type"] = type;
  if (!key.empty()) m[key] = value;
  return m.dump();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  if (!w.ready) return 0;
  w.sharer->open = true;
  // A fresh share with every viewer watching.
  w.server.handleTextMessage(w.sharer, text("STREAM"));
  w.server.handleTextMessage(w.sharer, text("STREAM", "title", "pantalla"));
  for (auto& v : w.viewers) w.server.handleTextMessage(v, text("STREAM_WATCH", "id", "s"));

  size_t pos = 0;
  while (pos + 3 <= size) {
    const uint8_t op = data[pos];
    const size_t len = std::min<size_t>(size - pos - 3, data[pos + 1] | (data[pos + 2] << 8));
    const uint8_t* body = data + pos + 3;
    pos += 3 + len;
    const auto& viewer = w.viewers[(op >> 2) % 3];
    switch (op % 4) {
    case 0: {
      std::vector<uint8_t> sealed;
      if (!w.member.seal(vl::kKindBinary, body, len, sealed)) return 0;
      if (!w.server.receive(w.sharer, sealed)) return 0;
      break;
    }
    case 1:
      w.server.handleTextMessage(viewer, text("STREAM_ACK"));
      break;
    case 2:
      w.server.handleTextMessage(viewer, text("STREAM_WATCH", "id", (op & 16) ? "" : "s"));
      break;
    default:
      gNow += (len > 0 ? body[0] : 1) * 16;
      if (op & 16)
        w.server.handleTextMessage(
            w.sharer, text("STREAM", "title", std::string(reinterpret_cast<const char*>(body), len)));
      break;
    }
  }
  return 0;
}
