// The bot editor of the settings (one HouseBot at a time, sent whole to the
// host on saving) and a member's card with its buttons.
#include "shell/app_window.h"

#include "model/text.h"

#include <optional>

namespace vl {
namespace {

std::string fieldText(const TextField& f) { return trimAscii(vl::wideToUtf8(f.text)); }

} // namespace

void AppWindow::editBot(const HouseBot& bot) {
  botDraft = bot;
  // A new bot starts with an empty name field, whatever its draft holds.
  if (bot.id.empty())
    fields[Field::BotName].clear();
  else
    fields[Field::BotName].set(utf8ToWide(bot.name));
  fields[Field::BotGreeting].set(utf8ToWide(bot.greeting));
  fields[Field::BotTrigger].clear();
  fields[Field::BotReply].clear();
}

void AppWindow::addBotReply() {
  std::string trigger = toLowerAscii(fieldText(fields[Field::BotTrigger]));
  trigger.erase(0, trigger.find_first_not_of('!'));
  const std::string reply = fieldText(fields[Field::BotReply]);
  if (trigger.empty() || reply.empty() || trigger.find(' ') != std::string::npos) {
    setToast("Poné un comando de una palabra y su respuesta");
    return;
  }
  botDraft.replies[trigger] = reply;
  fields[Field::BotTrigger].clear();
  fields[Field::BotReply].clear();
}

void AppWindow::saveBot() {
  botDraft.name = fieldText(fields[Field::BotName]);
  botDraft.greeting = fieldText(fields[Field::BotGreeting]);
  if (botDraft.name.empty()) {
    setToast("Ponele un nombre");
    return;
  }
  if (botDraft.look.empty()) botDraft.look = randomLook().toString();
  JsonValue msg;
  msg["type"] = "BOT_SET";
  msg["bot"] = botDraft.toJson();
  sendToHost(msg);
  const bool fresh = botDraft.id.empty();
  setToast(fresh ? "Bot creado. Está en el living" : "Bot guardado");
  // A new bot leaves the editor, so a second press creates no second bot.
  if (fresh) editBot(HouseBot{});
}

void AppWindow::openCard(const std::string& userId) {
  bool present = false;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    present = session.replica.users.count(userId) != 0;
  }
  if (!present) return;
  cardUserId = userId;
  modal = ModalKind::Card;
  walkKeys = {};
  focus = Field::None;
}

void AppWindow::runCardAction(const std::string& word) {
  if (word == "duel") {
    joinOwnMatchSoon();
    session.createMatch("fulbo", 1);
    session.sendNudge(cardUserId, "llamar");
    setView(MainView::Games); // closes the card too
    return;
  }
  const bool jump = view != MainView::House || wizardOn;
  std::optional<Vec2> to;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    const HouseState& house = session.replica;
    auto it = house.users.find(cardUserId);
    if (it != house.users.end()) {
      // Outside the house view the jump lands in the member's room (and so
      // in its voice room) without changing the view.
      to = jump ? house.freeSpot(static_cast<int>(it->second.room), session.config.userId)
                : Vec2{it->second.x, it->second.y};
    }
  }
  if (to) {
    if (jump)
      session.teleport(to->x, to->y);
    else
      session.walkTo(to->x, to->y);
  }
  closeModal();
}

} // namespace vl
