// Plugs the play server into the house server's seams: its start and stop,
// the play messages of welcomed members, the screen packets, the tear-down
// of a member's connection, the welcome's match list, the greetings, the bot
// commands in the chat and the bots' member records.

#include "host/ws_server.h"

#include <string_view>
#include <utility>

namespace vl {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

} // namespace

void WsServer::installPlay() {
  play.clock = clock;
  handlers.playStart = [](WsServer& s, PlayHooks hooks, const std::filesystem::path& dir,
                          uint32_t seed) { s.play.start(std::move(hooks), dir, seed); };
  handlers.playStop = [](WsServer& s) { s.play.stop(); };
  handlers.memberLeft = [](WsServer& s, const ConnPtr& conn, const std::string& userId) {
    s.play.onLeave(conn->session, userId);
  };
  handlers.screenFrame = [](WsServer& s, uint32_t session, const std::vector<uint8_t>& packet) {
    s.play.onScreenFrame(session, packet);
  };
  handlers.playMessage = [](WsServer& s, const ConnPtr& conn, const std::string& type,
                            const JsonValue& msg) {
    PlayServer& p = s.play;
    const std::string& user = conn->userId;
    if (type == "EMOTE")
      p.onEmote(user, msg);
    else if (type == "SOUND")
      p.onSound(user, msg);
    else if (startsWith(type, "FILE_"))
      p.onFile(conn->session, user, type, msg);
    else if (startsWith(type, "MATCH_"))
      p.onMatch(conn->session, user, type, msg);
    else if (startsWith(type, "STREAM"))
      p.onScreen(conn->session, user, type, msg);
    else if (type == "BOT_SET" || type == "BOT_DEL")
      p.onBot(user, type, msg);
  };
  handlers.matchesText = [](WsServer& s) { return s.play.matchesJson(); };
  handlers.memberJoined = [](WsServer& s, const std::string& userId, const std::string& name) {
    s.play.onJoin(userId, name);
  };
  handlers.chatPosted = [](WsServer& s, const std::string& userId, const std::string& channel,
                           const std::string& text) { s.play.onChat(userId, channel, text); };
  handlers.spawnBotLocked = [](HouseState& house, const HouseBot& bot) {
    PlayServer::spawnBot(house, bot);
  };
}

} // namespace vl
