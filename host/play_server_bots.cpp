// The house bots: their definitions and member records, their walks about
// the living room, the built-in "!" commands and the choice of the bot that
// answers one. Everything but the sending runs inside house edits, under the
// state lock.

#include "host/play_server.h"

#include "model/catalog.h"
#include "model/convert.h"
#include "model/map_grid.h"
#include "model/text.h"
#include "model/user_state.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace vl {

namespace {

// Keeps the house bots and lets them act. A definition sent by a member is cleaned, stored in
// house.bots and mirrored as a record in house.users, which walking and chat then use. moveBots
// advances those records along the paths held in brains, while onChat picks one bot to answer a
// "!" line, with builtIn supplying the default text. House edits change state and fill local
// strings; the hooks that send run after the edit, because no hook may be called inside one.
std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

} // namespace

HouseBot PlayServer::cleanBot(const HouseBot& given) {
  HouseBot b = given;
  b.name = truncateUtf8(trimAscii(given.name), PlayServer::kMaxBotName);
  if (b.name.empty()) b.name = "Bot";
  b.greeting = truncateUtf8(trimAscii(given.greeting), PlayServer::kMaxGreeting);
  Look look;
  b.look = Look::parse(given.look, look) ? look.toString() : std::string();
  if (findPet(given.pet) == nullptr) b.pet.clear();
  b.replies.clear();
  for (const auto& [trigger, reply] : given.replies) {
    const std::string t =
        truncateUtf8(toLowerAscii(trimAscii(trigger)), PlayServer::kMaxTrigger);
    // onChat takes the command word up to the first space, so a trigger holding a space could
    // never match.
    if (t.empty() || t.find(' ') != std::string::npos) continue;
    if (b.replies.size() >= PlayServer::kMaxReplies) continue;
    // Triggers that become equal after trimming, lowering and cutting share one entry: "Hola" and
    // " hola" both land on "hola", and the later one overwrites the reply.
    b.replies[t] = truncateUtf8(trimAscii(reply), PlayServer::kMaxReply);
  }
  return b;
}

namespace {

std::string posText(const UserState& u) {
  JsonValue msg;
  msg["type"] = "POS";
  msg["id"] = u.id;
  msg["x"] = u.x;
  msg["y"] = u.y;
  msg["facing"] = static_cast<int>(u.facing);
  msg["moving"] = u.moving;
  return msg.dump();
}

} // namespace

// Serves both a first arrival and an update: the identity fields are rewritten each time, but room
// and position are set only for a new record, so editing a bot does not make it jump.
void PlayServer::spawnBot(HouseState& house, const HouseBot& bot) {
  auto it = house.users.find(bot.id);
  const bool fresh = it == house.users.end();
  if (fresh) it = house.users.emplace(bot.id, UserState()).first;
  UserState& u = it->second;
  u.id = bot.id;
  u.name = bot.name;
  u.look = bot.look;
  u.pet = bot.pet;
  u.bot = true;
  u.muted = true;
  u.label = "Bot";
  u.color = "#8d95aa";
  if (fresh) {
    u.room = RoomId::Living;
    const Vec2 spot = house.freeSpot(static_cast<int>(RoomId::Living), bot.id);
    u.x = spot.x;
    u.y = spot.y;
  }
}

void PlayServer::onBot(const std::string& userId, const std::string& type, const JsonValue& msg) {
  const bool remove = type == "BOT_DEL";
  if (!remove && type != "BOT_SET") return;
  const HouseBot given = HouseBot::fromJson(remove ? msg : msg.get("bot"));
  std::string botsText;
  std::string botId;
  hooks.editHouse([&](HouseState& house) {
    auto sender = house.users.find(userId);
    if (sender == house.users.end()) return false;
    auto found = std::find_if(house.bots.begin(), house.bots.end(),
                              [&](const HouseBot& b) { return b.id == given.id; });
    if (found == house.bots.end() && remove) return false;
    // Changing an existing bot takes its owner or a host. An unknown id passes this test and, for
    // BOT_SET, becomes a new bot.
    if (found != house.bots.end() && found->owner != userId && !sender->second.isHost) return false;
    if (remove) {
      // Copied before the erase, which invalidates found, because the member record and the later
      // USER_REMOVE still need the id.
      botId = found->id;
      house.bots.erase(found);
      house.users.erase(botId);
    } else {
      HouseBot b = cleanBot(given);
      if (found == house.bots.end()) {
        if (house.bots.size() >= kMaxBots) return false;
        b.owner = userId;
        // Joins the time and a draw from 0 to 999 as text, so time 5000 and draw 42 give
        // "bot:500042". An id sent by the member is not adopted.
        b.id = "bot:" + std::to_string(clock.unixMs()) + std::to_string(random(1000));
        house.bots.push_back(b);
      } else {
        b.id = found->id;
        b.owner = found->owner;
        *found = b;
      }
      botId = b.id;
      spawnBot(house, b);
    }
    JsonValue out;
    out["type"] = "BOTS";
    JsonValue::Array& list = out["bots"].asArrayMut();
    for (const HouseBot& b : house.bots) list.push_back(b.toJson());
    botsText = out.dump();
    return true;
  });
  // The edit hook returns nothing, so the filled text doubles as the sign that the change was
  // accepted.
  if (botsText.empty()) return;
  hooks.broadcast(botsText);
  if (remove) {
    JsonValue out;
    out["type"] = "USER_REMOVE";
    out["id"] = botId;
    hooks.broadcast(out.dump());
  } else {
    hooks.userChanged(botId);
  }
}

std::vector<std::string> PlayServer::moveBots(float dt) {
  std::vector<std::string> texts;
  hooks.editHouse([&](HouseState& house) {
    const int64_t now = clock.monotonicMs();
    const MapGrid& nav = *house.navGrid;
    const MapGrid& plan = MapGrid::instance();
    for (const HouseBot& bot : house.bots) {
      auto it = house.users.find(bot.id);
      if (it == house.users.end()) continue;
      UserState& u = it->second;
      Brain& brain = brains[bot.id];
      if (brain.path.empty() && !brain.walking) {
        if (!bot.wander || now < brain.nextMs) continue;
        const uint32_t r1 = random(9000);
        const uint32_t r2 = random(628);
        const uint32_t r3 = random(160);
        brain.nextMs = now + 5000 + r1;
        // With r2 = 157 and r3 = 40 the angle is 1.57 radians and the length 100, a target almost
        // straight along y. Lengths run from 60 to 219, and the wait of 5000 to 13999 ms counts
        // from this choice, not from arrival.
        const float angle = static_cast<float>(r2) / 100.0f;
        const float length = 60.0f + static_cast<float>(r3);
        const Vec2 target{u.x + length * std::cos(angle), u.y + length * std::sin(angle)};
        // The target must be walkable on the house's own grid and lie in the bot's current room on
        // the shared plan. A miss is tried again after 400 ms instead of the long wait.
        if (!nav.isPointWalkable(target.x, target.y) || plan.roomAt(target.x, target.y) != u.room) {
          brain.nextMs = now + 400;
          continue;
        }
        brain.path = nav.findPath({u.x, u.y}, target);
      }
      bool moving = !brain.path.empty();
      // Distance left for this step, spent across several path points: with 9.5 (dt 0.1) and
      // points 4 and then 10 further away, the bot reaches the first and goes 5.5 toward the
      // second.
      float budget = kBotSpeed * dt;
      while (budget > 0 && !brain.path.empty()) {
        const Vec2 next = brain.path.front();
        const float dx = next.x - u.x;
        const float dy = next.y - u.y;
        const float l = std::sqrt(dx * dx + dy * dy);
        if (l > 0.5f) {
          if (std::fabs(dx) >= std::fabs(dy))
            u.facing = dx >= 0 ? 2 : 1;
          else
            u.facing = dy >= 0 ? 0 : 3;
        }
        // Also takes the case l = 0, which keeps the divisions below from dividing by zero.
        if (budget >= l) {
          u.x = next.x;
          u.y = next.y;
          brain.path.erase(brain.path.begin());
          budget -= l;
          moving = !brain.path.empty();
        } else {
          u.x += dx * budget / l;
          u.y += dy * budget / l;
          moving = true;
          break;
        }
      }
      brain.walking = moving;
      u.moving = moving;
      texts.push_back(posText(u));
    }
    // False, so that the steps of a walk neither raise the house version nor cause a save.
    return false;
  });
  return texts;
}

// An unknown word gives an empty string, which onChat treats as nothing to say unless a bot has
// its own reply.
std::string PlayServer::builtIn(const HouseState& house, const UserState& author,
                                const std::string& word, const std::string& args) {
  if (word == "ayuda") {
    std::string out = "!dado [caras], !moneda, !elegir a, b, c, !equipos, !top, !jugando";
    for (const HouseBot& b : house.bots)
      for (const auto& [trigger, reply] : b.replies) out += ", !" + trigger;
    return out;
  }
  if (word == "dado") {
    long long sides = 6;
    if (!args.empty()) {
      size_t digits = 0;
      while (digits < args.size() && args[digits] >= '0' && args[digits] <= '9') ++digits;
      sides = digits == 0 ? 0 : parseLongLong(std::string_view(args).substr(0, digits));
      // "20 caras" gives 20 sides, "abc" gives 0 and is raised to 2, and "5000" is lowered to
      // 1000.
      sides = std::clamp<long long>(sides, 2, 1000);
    }
    return author.name + " sacó " + std::to_string(random(static_cast<uint32_t>(sides)) + 1);
  }
  if (word == "moneda") return random(2) != 0 ? "Cara" : "Ceca";
  if (word == "elegir") {
    std::vector<std::string> options;
    size_t from = 0;
    for (;;) {
      const size_t comma = args.find(',', from);
      std::string piece = trimAscii(args.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (!piece.empty()) options.push_back(std::move(piece));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    if (options.size() < 2) return "Pasame al menos dos opciones separadas por comas";
    return "Elijo " + options[random(static_cast<uint32_t>(options.size()))];
  }
  if (word == "equipos") {
    std::vector<std::string> names;
    for (const auto& [id, u] : house.users)
      if (!u.bot) names.push_back(u.name);
    if (names.size() < 2) return "Faltan jugadores";
    // Fisher-Yates shuffle: each pass settles the last open place. Dealing the names in turn then
    // gives teams that differ by at most one, such as 3 and 2 for five names.
    for (size_t n = names.size(); n >= 2; --n)
      std::swap(names[n - 1], names[random(static_cast<uint32_t>(n))]);
    std::vector<std::string> one, two;
    for (size_t i = 0; i < names.size(); ++i) (i % 2 == 0 ? one : two).push_back(names[i]);
    return "Equipo 1: " + joined(one, ", ") + ". Equipo 2: " + joined(two, ", ");
  }
  if (word == "top") {
    if (house.stats.empty()) return "Todavía nadie ganó una partida";
    std::vector<std::pair<long long, std::string>> rows;
    for (const auto& [id, s] : house.stats) {
      long long wins = 0;
      for (const auto& [game, wl] : s.games) wins += wl.first;
      rows.emplace_back(wins, s.name);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> parts;
    for (size_t i = 0; i < rows.size() && i < 5; ++i)
      parts.push_back(std::to_string(i + 1) + ". " + rows[i].second + " (" +
                      std::to_string(rows[i].first) + ")");
    return joined(parts, " · ");
  }
  if (word == "jugando") {
    std::vector<std::string> parts;
    for (const auto& [id, u] : house.users)
      if (!u.game.empty()) parts.push_back(u.name + ": " + u.game);
    if (parts.empty()) return "Nadie está jugando a nada";
    return joined(parts, " · ");
  }
  return {};
}

void PlayServer::onChat(const std::string& userId, const std::string& channel, const std::string& text) {
  if (text.size() <= 1 || text[0] != '!') return;
  const size_t space = text.find(' ');
  // "!Dado 20" has its space at 5, so 4 characters from index 1 give "dado" and the rest gives
  // "20". Lowering matches the form in which cleanBot stores triggers.
  const std::string word =
      toLowerAscii(text.substr(1, space == std::string::npos ? std::string::npos : space - 1));
  const std::string args = space == std::string::npos ? std::string() : trimAscii(text.substr(space + 1));

  std::string responder;
  std::string reply;
  hooks.editHouse([&](HouseState& house) {
    if (house.bots.empty()) return false;
    auto author = house.users.find(userId);
    // Lines by bots are ignored, so an answer that starts with "!" cannot set off another one.
    if (author == house.users.end() || author->second.bot) return false;
    // The first bot speaks for the built-in commands. A bot's own trigger then replaces both
    // speaker and text, even for a built-in word, and when several bots share it the last in
    // house.bots answers.
    responder = house.bots.front().id;
    reply = builtIn(house, author->second, word, args);
    for (const HouseBot& b : house.bots) {
      auto r = b.replies.find(word);
      if (r == b.replies.end()) continue;
      responder = b.id;
      reply = fillName(r->second, author->second.name);
    }
    return false;
  });
  if (!reply.empty()) hooks.postChat(responder, channel, reply);
}

} // namespace vl
