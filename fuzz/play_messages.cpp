// Arbitrary play messages (matches, files, sounds, emotes, screens, bots)
// through the host's message handler, with the game loop stepped between
// them.
//
// The input is a list of records [op][length, 2 bytes][body]: the body is
// parsed as JSON; an object gets the type of the table entry op / 4 and is
// handed to the handler from member op % 4 (the host member is 0). A body
// that is not an object goes in unchanged as raw text. After each record the
// loop runs one pass, 5 to 1280 ms later.

#include "host/ws_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {

std::atomic<int64_t> gNow{1000000};

constexpr std::array<std::string_view, 21> kTypes = {
    "MATCH_NEW", "MATCH_JOIN",   "MATCH_LEAVE", "MATCH_START", "MATCH_LOBBY", "MATCH_WATCH", "MATCH_KEYS",
    "MATCH_COL", "FILE_GET",     "FILE_HAVE",   "FILE_PUT",    "FILE_DEL",    "SOUND",       "EMOTE",
    "STREAM",    "STREAM_WATCH", "STREAM_ACK",  "BOT_SET",     "BOT_DEL",     "CHAT_SEND",   "MATCH_X"};

struct World {
  vl::WsServer server;
  vl::WsServer::ConnPtr conns[4];
  vl::HouseState base;

  World()
      : server(vl::Clock{[] { return gNow.load(); }, [] { return gNow.load(); },
                         [](int64_t) { return vl::LocalTime{}; }}) {
    server.play.threaded = false;
    // A furnished house as the server would load it.
    server.state.furnishDefault();
    server.state.rebuildNav();
    for (uint32_t i = 0; i < 4; ++i) {
      auto c = std::make_shared<vl::WsServer::ClientConn>();
      c->session = i + 1;
      c->userId = "m" + std::to_string(i);
      c->welcomed = true;
      vl::UserState u;
      u.id = c->userId;
      u.name = "Miembro" + std::to_string(i);
      u.sessionId = c->session;
      u.isHost = i == 0;
      u.x = 960;
      u.y = 640;
      server.state.users[u.id] = u;
      conns[i] = c;
    }
    base = server.state;
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  {
    std::lock_guard<std::mutex> lock(w.server.stateMutex);
    w.server.state = w.base;
  }
  std::error_code ec;
  const auto dir = std::filesystem::temp_directory_path(ec) / "vl-fuzz-play-messages";
  std::filesystem::remove_all(dir, ec);
  // Clears the matches, screens and bot brains of the last input.
  w.server.play.start(w.server.makeHooks(), dir, 1);

  size_t pos = 0;
  while (pos + 3 <= size) {
    const uint8_t op = data[pos];
    const size_t len = std::min<size_t>(size - pos - 3, data[pos + 1] | (data[pos + 2] << 8));
    std::string body(reinterpret_cast<const char*>(data + pos + 3), len);
    pos += 3 + len;
    vl::JsonValue msg;
    if (vl::JsonValue::parse(body, msg) && msg.isObject()) {
      msg["type"] = kTypes[(op >> 2) % kTypes.size()];
      body = msg.dump();
    }
    w.server.handleTextMessage(w.conns[op % 4], body);
    gNow += 5 * (1 + (op >> 3));
    w.server.play.pass(gNow);
  }
  return 0;
}
