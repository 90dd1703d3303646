// The bots page (the house's bots beside the editor of one) and the room
// and connection page (the connection's state, the invitation, joining
// another room, and the room's key and internet opening on the owner's PC
// or the room's addresses on a guest's).

#include "screens/layout.h"
#include "screens/renderer.h"
#include "screens/settings_layout.h"

#include "model/text.h"

#include <string>

namespace vl {

// Lists the house's bots in a column 170 wide and puts the editor of botDraft to its right, from
// 194 on. An empty draft id stands for a bot not yet created, which decides the marked row, the
// button texts and whether deletion is offered.
void Renderer2D::drawBots(const RenderModel& model, SpritePack& pack, const RectF& r, UiHitAreas& areas) {
  const float x = r.x, y = r.y, w = r.w, h = r.h;
  const HouseBot& draft = model.botDraft;

  // The running position also places the button for a new bot: it follows the last bot, or sits at
  // the top when there are none.
  float row = y;
  for (const HouseBot& bot : model.house.bots) {
    const std::string id = "bot:" + bot.id;
    const std::string key = widgetKey(".modal", ".channel", {}, bot.id == draft.id, hovered(model, id));
    box({x, row, 170, 40}, key);
    const auto member = model.house.users.find(bot.id);
    // The head needs the bot's member entry for its looks. A bot without one still gets its row
    // and name, which come from the bot's own record.
    if (member != model.house.users.end()) drawHead(member->second, pack, x + 8, row + 6, 28, false);
    text(utf8ToWide(bot.name), {x + 44, row, 120, 40}, key, Align::Left);
    areas.add(id, {x, row, 170, 40});
    row += 44;
  }
  button(model, areas, ".modal", "bot-new", {x, row, 170, 36}, u"Nuevo bot", draft.id.empty(), {});

  // A new bot, one's own, or any bot on the PC that hosts the house.
  const bool maySave = draft.id.empty() || draft.owner == model.myId || model.hosting;
  const float X = x + 194, W = w - 194;
  label(u"NOMBRE", X, y, W);
  input(model, areas, ".modal", Field::BotName, {X, y + 20, W - 120, 36}, u"Portero", false);
  button(model, areas, ".modal", "bot-look", {X + W - 112, y + 20, 112, 36}, u"Otro aspecto", false, {});
  label(u"SALUDO", X, y + 68, W);
  input(model, areas, ".modal", Field::BotGreeting, {X, y + 88, W, 36}, u"Hola {nombre}, pasá", false);
  toggle(model, areas, "bot-wander", X, y + 134, W, u"Pasear por la habitación", u"Si no, se queda donde aparece",
         draft.wander);
  label(u"RESPUESTAS", X, y + 196, W);
  input(model, areas, ".modal", Field::BotTrigger, {X, y + 216, 110, 34}, u"!reglas", false);
  input(model, areas, ".modal", Field::BotReply, {X + 116, y + 216, W - 206, 34}, u"Lo que contesta", false);
  button(model, areas, ".modal", "bot-reply", {X + W - 84, y + 216, 84, 34}, u"Agregar", false, {});

  // Replies stop above the block at the bottom.
  float top = y + 258;
  for (const auto& [trigger, reply] : draft.replies) {
    // The last 88 units are kept for the command hint and the buttons. On a page 514 high a row
    // must end by 426, so five replies fit. The rest stay in the draft but are not drawn.
    if (top + 30 > y + h - 88) break;
    box({X, top, W, 28}, ".modal .row");
    // The exclamation mark is added for display only, and the remove button's id below carries the
    // trigger without it.
    text(u"!" + utf8ToWide(trigger), {X + 12, top, 100, 28}, ".modal .row .name", Align::Left);
    text(utf8ToWide(reply), {X + 116, top, W - 156, 28}, ".modal .row .dim", Align::Left);
    iconButton(model, areas, ".modal", "bot-unreply:" + trigger, {X + W - 32, top + 1, 28, 26}, "close", {}, false,
               {}, 13);
    top += 32;
  }

  text(u"Todos los bots saben !dado, !moneda, !elegir, !equipos, !top y !jugando", {X, y + h - 72, W, 18},
       ".modal .dim", Align::Left);
  // Leaving here skips both save and delete, so nothing that changes the stored bot may be drawn
  // before this test.
  if (!maySave) return;
  button(model, areas, ".modal", "bot-save", {X, y + h - 38, 140, 36}, draft.id.empty() ? u"Crear" : u"Guardar",
         true, {});
  if (!draft.id.empty())
    button(model, areas, ".modal", "bot-del", {X + 150, y + h - 38, 110, 36}, u"Eliminar", false, ".danger");
}

// Draws the state, the invitation and the box for joining another room for everyone, then splits
// by role. Role 2 gets the room's addresses and returns; any other role goes on to the key and the
// internet switch.
void Renderer2D::drawNetwork(const RenderModel& model, const RectF& r, UiHitAreas& areas) {
  const float x = r.x, y = r.y, w = r.w, h = r.h;

  box({x, y, w, 58}, ".modal .row");
  statusDot(model.connected ? UserStatus::Available : UserStatus::Dnd, x + 20, y + 20, 5);
  text(networkTitle(model), {x + 36, y + 9, w - 190, 22}, ".modal .row .name", Align::Left);
  text(networkSubtitle(model), {x + 36, y + 30, w - 190, 18}, ".modal .row .dim", Align::Left);
  button(model, areas, ".modal", "reconnect", {x + w - 122, y + 12, 110, 34}, u"Reconectar", false, {});

  const float o = y + 74;
  label(u"INVITAR", x, o, w);
  button(model, areas, ".modal", "invite-copy", {x, o + 20, 220, 36}, u"Copiar código de invitación", true, {});
  text(u"Lleva la dirección y la clave: mandalo por privado", {x + 234, o + 20, w - 234, 36}, ".modal .dim",
       Align::Left);

  // Two equal columns with a gap of 16. A page of 642 gives v = 313, so the right column starts
  // 329 from the left edge.
  const float o2 = y + 146, v = (w - 16) / 2, X2 = x + v + 16;
  label(u"ENTRAR A OTRA SALA", x, o2, v);
  input(model, areas, ".modal", Field::InviteCode, {x, o2 + 20, v - 84, 36}, u"VL-...", false);
  // The flag turns on as soon as the field holds any text; the code itself is not checked here.
  button(model, areas, ".modal", "invite-use", {x + v - 76, o2 + 20, 76, 36}, u"Entrar",
         !model.fields[Field::InviteCode].text.empty(), {});

  // Both roles start their lower block at this height, so moving it shifts the address list and
  // the internet switch together.
  const float C = y + 238;
  if (model.role == 2) {
    label(u"TU SALA", X2, o2, v);
    button(model, areas, ".modal", "room:make", {X2, o2 + 20, v, 36}, u"Salir de esta y abrir la mía", false, {});
    label(u"DÓNDE ESTÁ LA SALA", x, C, w);
    input(model, areas, ".modal", Field::PeerAddress, {x, C + 20, w - 92, 36}, u"Otra IP, si cambió", false);
    button(model, areas, ".modal", "peer:add", {x + w - 84, C + 20, 84, 36}, u"Agregar", false, {});
    // Only the rows that fit above the page's bottom.
    float top = C + 64;
    // On a page 514 high the first row is at 302 and a row must start above 480, so five addresses
    // are shown. The height is tested before each row, and top moves along with i.
    for (size_t i = 0; i < model.peers.size() && y + h > top + 34; ++i, top += 36) {
      box({x, top, w, 32}, ".modal .row");
      text(utf8ToWide(model.peers[i]), {x + 14, top, w - 60, 32}, ".modal .row .name", Align::Left);
      // The id holds the address's position in model.peers, not its text, so it is only right for
      // the list as it was drawn.
      iconButton(model, areas, ".modal", "peer:del:" + std::to_string(i), {x + w - 34, top + 2, 30, 28}, "close",
                 u"Quitar", false, {}, 14);
    }
    return;
  }

  label(u"CLAVE DE LA SALA", X2, o2, v);
  input(model, areas, ".modal", Field::RoomKey, {X2, o2 + 20, v - 84, 36}, u"Sin clave", true);
  button(model, areas, ".modal", "key:set", {X2 + v - 76, o2 + 20, 76, 36}, u"Guardar", false, {});
  // Sits on the label's line: it ends at o2 + 16, just above the save button, which starts at o2 +
  // 20.
  button(model, areas, ".modal", "key:new", {X2 + v - 76, o2 - 8, 76, 24}, u"Generar", false, {});
  text(model.hasHouseKey ? u"Sin ella no se entra ni se lee nada de lo que viaja"
                         : u"Sin clave puede entrar cualquiera que encuentre la sala",
       {X2, o2 + 60, v, 16}, ".modal .dim", Align::Left);
  // The title stays the same and internetSubtitle reports progress, including the case where the
  // switch is on but the room has no key.
  toggle(model, areas, "toggle:internet", x, C, w, u"Que puedan entrar por internet", internetSubtitle(model),
         model.internet);
  std::u16string ips;
  for (size_t i = 0; i < model.localIps.size(); ++i) {
    // The separator goes before each address but the first, so one address has no comma and an
    // empty list adds nothing.
    if (i > 0) ips += u", ";
    ips += utf8ToWide(model.localIps[i]);
  }
  text(u"Se guarda todo en esta PC. Tus IPs: " + ips + u" · puerto " + decimal16(model.port), {x, C + 62, w, 18},
       ".modal .dim", Align::Left);
}

} // namespace vl
