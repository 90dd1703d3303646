// The host's chat rule and the slash commands members type in the chat.

#include "host/ws_server.h"

#include "model/catalog.h"
#include "model/convert.h"
#include "model/json.h"
#include "model/text.h"

#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vl {
namespace {

// Checks and stores chat lines and carries out slash commands. handleCommand splits off the first
// word, then changes the sender's record through its presence helper, or hands over to say, a
// command method or one of the Internal edits that ordinary messages use too. State is changed
// under stateMutex, and broadcasts go out from copies after the lock is released. say and the
// command methods take the lock themselves, so they must not be called with it held. The ppt
// fields hold a single waiting throw, shared by the whole house.
uint64_t bump(uint64_t v) { return v == std::numeric_limits<uint64_t>::max() ? v : v + 1; }

bool acceptedChannel(std::string_view channel) {
  return channel == "general" || channel == "buscar-grupo" || channel == "clips" ||
         channel == "memes";
}

// The position is the number throwOf returns for the same throw, and the win test in commandPpt
// depends on this order.
const std::array<std::string_view, 3>& throwNames() {
  static constexpr std::array<std::string_view, 3> t{"Piedra", "Papel", "Tijera"};
  return t;
}

// Expects trimmed lower-case text, which commandPpt prepares; an unknown word gives -1.
int throwOf(const std::string& word) {
  if (word == "piedra" || word == "rock" || word == "p") return 0;
  if (word == "papel" || word == "paper" || word == "pa") return 1;
  if (word == "tijera" || word == "scissors" || word == "t") return 2;
  return -1;
}

// None stands for a command word that sets no status.
enum class Status { None, Available, Busy, Dnd, Away };

} // namespace

// Cleans only text that needs it, then trims, then cuts, so that leading blanks do not use up the
// limit. The result may be empty.
std::string WsServer::chatLine(const std::string& text) {
  return truncateUtf8(trimAscii(isCleanText(text) ? text : cleanText(text, kMaxFrameBytes)), kChatMaxBytes);
}

void WsServer::say(const std::string& userId, const std::string& channel, const std::string& text) {
  const std::string line = chatLine(text);
  // Tests the finished line, so text of nothing but blanks is dropped before an id is spent on it.
  if (!acceptedChannel(channel) || line.empty()) return;
  ChatMessage message;
  UserState copy;
  const bool general = channel == "general";
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = userId.empty() ? state.users.end() : state.users.find(userId);
    if (it == state.users.end()) return;
    message.id = nextChatId;
    // Stays at the largest value and does not wrap round to ids already given out.
    if (nextChatId != std::numeric_limits<uint64_t>::max()) ++nextChatId;
    message.channel = channel;
    message.authorId = userId;
    message.author = it->second.name;
    message.text = line;
    message.ts = clock.unixMs();
    // The history keys a line by channel, time and author: a burst that
    // arrives in one read (or a clock that stepped back) must not share a time.
    for (auto last = state.chat.rbegin(); last != state.chat.rend(); ++last) {
      if (last->channel != channel) continue;
      if (message.ts <= last->ts) message.ts = last->ts + 1;
      break;
    }
    message.edited = false;
    state.addChat(message);
    if (general) {
      it->second.bubbleText = truncateUtf8(line, 140);
      it->second.bubbleExpiresMs = clock.unixMs() + 6500;
      // Copied after the bubble is set, so that the update sent below carries it.
      copy = it->second;
    }
    state.stateVersion = bump(state.stateVersion);
    saveLocked();
  }
  JsonValue msg;
  msg["type"] = "CHAT_MSG";
  msg["message"] = message.toJson();
  broadcastText(msg.dump(), 0);
  if (general) broadcastUserUpdate(copy);
  // Called last and without the lock, so the handler may use methods that take it. It gets the
  // cleaned line, not the raw text.
  if (handlers.chatPosted) handlers.chatPosted(*this, userId, channel, line);
}

void WsServer::handleCommand(const ConnPtr& conn, const std::string& command) {
  const std::string text = trimAscii(command);
  if (text.empty() || text[0] != '/') return;
  const size_t space = text.find(' ');
  // Without a blank, space is npos and substr takes the whole text as the command word.
  const std::string word = toLowerAscii(text.substr(0, space));
  const std::string args = space == std::string::npos ? std::string() : trimAscii(text.substr(space + 1));
  const std::string& sender = conn->userId;

  // A change of the sender's own record that is presence only: raise the
  // version, no save, and send the record.
  auto presence = [&](const std::function<void(UserState&)>& change) {
    UserState copy;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      auto it = sender.empty() ? state.users.end() : state.users.find(sender);
      if (it == state.users.end()) return;
      change(it->second);
      state.stateVersion = bump(state.stateVersion);
      copy = it->second;
    }
    broadcastUserUpdate(copy);
  };
  auto bubble = [this](UserState& u, std::string t, int64_t ms) {
    u.bubbleText = std::move(t);
    u.bubbleExpiresMs = clock.unixMs() + ms;
  };
  // Gives 0 when no random source is set.
  auto randomByte = [this] {
    uint8_t r = 0;
    if (randomSource) (void)randomSource(&r, 1);
    return r;
  };

  Status status = Status::None;
  if (word == "/auto") {
    // Clears the mark that /estado sets; the label itself stays.
    presence([](UserState& u) { u.manual = false; });
  } else if (word == "/jugar") {
    // Goes through say, so the line is cleaned, cut and stored like a typed one.
    if (!args.empty()) say(sender, "buscar-grupo", "Busco gente para " + args + ". ¿Quién se suma?");
  } else if (word == "/liberar") {
    bool freed = false;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      auto it = sender.empty() ? state.users.end() : state.users.find(sender);
      if (it == state.users.end()) return;
      int64_t room = -1;
      // Without an argument members free their own bedroom. A number counts only from the host:
      // bedroom n is room n + 5, so 1 means room 6 and 10 means room 15. In all other cases room
      // stays at -1 and nothing is freed.
      if (args.empty()) {
        room = state.bedroomOf(sender);
      } else if (it->second.isHost) {
        // Leading digits only; far-off numbers name no room at all.
        const long long n = parseLongLong(args);
        if (n > -1000 && n < 1000) room = n + 5;
      }
      // erase returns 0 for a room without an owner, and then there is nothing to save or to
      // broadcast.
      if (room >= 0) freed = state.roomOwners.erase(static_cast<int32_t>(room)) > 0;
      if (freed) {
        state.stateVersion = bump(state.stateVersion);
        saveLocked();
      }
    }
    if (freed) broadcastRoomOwners();
  } else if (word == "/estado") {
    if (!args.empty()) presence([&](UserState& u) {
      u.label = truncateUtf8(args, 48);
      u.manual = true;
    });
  } else if (word == "/nota") {
    if (!args.empty()) addFridgeNoteInternal(sender, args);
  } else if (word == "/borrarnota") {
    if (!args.empty()) removeFridgeNoteInternal(args);
  } else if (word == "/mate") {
    commandMate(sender, args);
  } else if (word == "/dado") {
    presence([&](UserState& u) {
      // Maps the byte to 1 to 6: 17 % 6 is 5, which gives face 6.
      const int face = randomByte() % 6 + 1;
      bubble(u, "Dado: [" + std::to_string(face) + "]", 7000);
    });
  } else if (word == "/moneda") {
    presence([&](UserState& u) {
      bubble(u, (randomByte() & 1) ? "Moneda: CARA" : "Moneda: CRUZ", 7000);
    });
  } else if (word == "/ppt") {
    if (!args.empty()) commandPpt(sender, args);
  } else if (word == "/poster") {
    if (!args.empty()) commandPoster(sender, args);
  } else if (word == "/dnd") {
    status = Status::Dnd;
  } else if (word == "/ocupado" || word == "/busy") {
    status = Status::Busy;
  } else if (word == "/disponible" || word == "/available") {
    status = Status::Available;
  } else if (word == "/away" || word == "/ausente") {
    status = Status::Away;
  } else if (word == "/objeto") {
    if (!args.empty()) commandObject(sender, args);
  }
  // The status words above only pick a value; it is applied here in one place, under one hold of
  // the lock.
  if (status != Status::None) {
    const UserStatus s = status == Status::Dnd    ? UserStatus::Dnd
                         : status == Status::Busy ? UserStatus::Busy
                         : status == Status::Away ? UserStatus::Away
                                                  : UserStatus::Available;
    presence([s](UserState& u) { u.status = s; });
  }
}

// Takes the first other member, in the order of the user map, whose name contains the query,
// ignoring ASCII case. An empty query matches the first other member. Without a match nothing is
// sent; the house state is not changed in either case.
void WsServer::commandMate(const std::string& sender, const std::string& args) {
  std::string name;
  std::string target;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto self = sender.empty() ? state.users.end() : state.users.find(sender);
    if (self == state.users.end()) return;
    name = self->second.name;
    const std::string query = toLowerAscii(args);
    for (const auto& [id, u] : state.users) {
      if (id == sender) continue;
      if (query.empty() || toLowerAscii(u.name).find(query) != std::string::npos) {
        target = id;
        break;
      }
    }
  }
  if (target.empty()) return;
  JsonValue msg;
  msg["type"] = "NUDGE";
  msg["fromId"] = sender;
  msg["fromName"] = name;
  msg["toId"] = target;
  msg["kind"] = "mate";
  broadcastText(msg.dump(), 0);
}

// A first throw waits in the ppt fields, and another member's throw within 20 seconds settles the
// game. In any other case the new throw takes the waiting place: when the same member throws
// again, when the time is over, or when the waiting member has no record any more.
void WsServer::commandPpt(const std::string& sender, const std::string& args) {
  const int mine = throwOf(toLowerAscii(trimAscii(args)));
  if (mine < 0) return;
  const int64_t now = clock.unixMs();
  std::vector<UserState> copies;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto self = sender.empty() ? state.users.end() : state.users.find(sender);
    if (self == state.users.end()) return;
    auto waiting = pptUserId.empty() ? state.users.end() : state.users.find(pptUserId);
    const bool answerable = !pptUserId.empty() && pptUserId != sender && now - pptAtMs <= 20000 &&
                            waiting != state.users.end() && pptChoice >= 0 && pptChoice <= 2;
    if (answerable) {
      std::string result;
      // Each throw beats the one numbered before it, in a circle. With Tijera (2) waiting and
      // Piedra (0) as the answer, (2 + 1) % 3 is 0, so the member who answered wins.
      if (pptChoice == mine)
        result = "Empate!";
      else if ((pptChoice + 1) % 3 == mine)
        result = "Ganó " + self->second.name + "!";
      else
        result = "Ganó " + waiting->second.name + "!";
      const std::string text = "PPT: " + std::string(throwNames()[static_cast<size_t>(pptChoice)]) +
                               " vs " + std::string(throwNames()[static_cast<size_t>(mine)]) +
                               " -> " + result;
      // The two pointers refer to different records, because answerable rules out a game against
      // oneself.
      for (UserState* u : {&waiting->second, &self->second}) {
        u->bubbleText = text;
        u->bubbleExpiresMs = now + 8500;
      }
      // Emptied under the same hold of the lock, so a waiting throw is answered only once.
      pptUserId.clear();
      pptName.clear();
      pptChoice = -1;
      pptAtMs = 0;
      state.stateVersion = bump(state.stateVersion);
      copies.push_back(waiting->second);
      copies.push_back(self->second);
    } else {
      pptUserId = sender;
      pptName = self->second.name;
      pptChoice = mine;
      pptAtMs = now;
      self->second.bubbleText = "Listo para PPT! (/ppt piedra|papel|tijera)";
      self->second.bubbleExpiresMs = now + 12000;
      state.stateVersion = bump(state.stateVersion);
      copies.push_back(self->second);
    }
  }
  for (const UserState& u : copies) broadcastUserUpdate(u);
}

void WsServer::commandPoster(const std::string& sender, const std::string& args) {
  // Holds the lock for this look only, because setWallPosterInternal takes it again.
  auto standsInLiving = [&] {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = sender.empty() ? state.users.end() : state.users.find(sender);
    return it != state.users.end() && it->second.room == RoomId::Living;
  };
  std::string slot = "gaming";
  std::string poster = args;
  // A slot name counts only with a blank after it: "living Noche" picks the slot, while "living"
  // alone is a title. Without a slot name, the room the sender stands in decides.
  const size_t space = args.find(' ');
  const std::string first = space == std::string::npos ? std::string() : toLowerAscii(args.substr(0, space));
  if (first == "gaming" || first == "living") {
    slot = first;
    poster = trimAscii(args.substr(space + 1));
  } else if (standsInLiving()) {
    slot = "living";
  }
  std::string title, subtitle;
  // "Noche | Viernes" gives the title Noche and the subtitle Viernes; without a bar the subtitle
  // stays empty.
  const size_t bar = poster.find('|');
  if (bar == std::string::npos) {
    title = trimAscii(poster);
  } else {
    title = trimAscii(poster.substr(0, bar));
    subtitle = trimAscii(poster.substr(bar + 1));
  }
  setWallPosterInternal(sender, slot, title, subtitle, slot == "living" ? 1 : 0);
}

void WsServer::commandObject(const std::string& sender, const std::string& args) {
  Vec2 spot{-1, -1};
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = sender.empty() ? state.users.end() : state.users.find(sender);
    const FurnitureDef* def = findFurniture(normalizePropKind(toLowerAscii(args)));
    if (it == state.users.end() || !def) return;
    // Gives (-1, -1) when nothing fits nearby, which placePropInternal turns down in its range
    // check.
    spot = nearestFitLocked(it->second, *def);
  }
  // The placement checks the spot again under its own hold of the lock.
  placePropInternal(sender, args, spot.x, spot.y, false, "");
}

} // namespace vl
