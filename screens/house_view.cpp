// The house view: the map filling the content, the place header naming my
// room and the connection, and at the bottom either the dock of voice and
// house controls (with the composer above it while it has the focus), the
// decor panel, or, for a guest whose room is closed, a card over the map.

#include "screens/layout.h"
#include "screens/renderer.h"

#include "model/text.h"

#include <algorithm>

namespace vl {

// Paints from back to front: the map, the header over it, then exactly one of the three lower
// parts. The closed card is tested first, so a guest without a connection sees it even if decor
// mode is still on.
void Renderer2D::drawHouse(const RenderModel& model, SpritePack& pack, const RectF& viewport, bool night,
                           bool dusk, UiHitAreas& areas) {
  drawWorld(model, pack, viewport, night, dusk, areas);
  drawPlaceHeader(model, viewport, areas);
  if (model.role == 2 && !model.connected)
    drawClosedCard(model, viewport, areas);
  else if (model.decorMode)
    drawDecorPanel(model, pack, viewport, areas);
  else
    drawDock(model, viewport, areas);
}

// The header is as wide as its two texts, so both are settled and measured before its rectangle
// can be made. The whole strip is one target that opens the rooms panel.
void Renderer2D::drawPlaceHeader(const RenderModel& model, const RectF& viewport, UiHitAreas& areas) {
  const auto me = model.house.users.find(model.myId);
  // Until my own user is in the house there is no room to name, and the title stays empty.
  const std::u16string title =
      me == model.house.users.end() ? std::u16string() : utf8ToWide(model.house.roomTitle(me->second.room));
  std::u16string status;
  // A wrong key is reported ahead of everything else, even when connected is set.
  if (model.wrongKey) {
    status = u"La clave no coincide";
  } else if (model.connected) {
    // Bots are users too but are left out of the count of people at home.
    const auto people = std::count_if(model.house.users.begin(), model.house.users.end(),
                                      [](const auto& entry) { return !entry.second.bot; });
    status = decimal16(people) + u" en casa";
  } else {
    status = model.role == 2 ? u"Esperando a que abran la sala" : u"Abriendo la sala...";
  }
  // Measured with the same style keys the texts are drawn with; a different key here could make
  // the box too narrow or too wide for them.
  const float tw = textWidth(title, ".place .title"), dw = textWidth(status, ".place .dim");
  const RectF r = placeHeaderRect(viewport, tw, dw);
  box(r, hovered(model, "panel:rooms") ? ".place:hover" : ".place");
  text(title, {r.x + 14, r.y, tw + 4, r.h}, ".place .title", Align::Left);
  // Starts 10 after the measured title. With a title of 80 and a status of 60 the header is 198
  // wide, the status runs from 104 to 164 and the arrow begins at 170.
  text(status, {r.x + 24 + tw, r.y, dw + 4, r.h}, ".place .dim", Align::Left);
  icon("down", {r.x + r.w - 28, r.y, 18, r.h}, ".place .dim", 14);
  areas.add("panel:rooms", r);
}

void Renderer2D::drawClosedCard(const RenderModel& model, const RectF& viewport, UiHitAreas& areas) {
  // Darkens the map and the header already drawn, so it has to come before the card itself.
  fillRect(viewport, {11 / 255.0f, 10 / 255.0f, 16 / 255.0f, 0.8f});
  const RectF c = closedCardRect(viewport);
  box(c, ".modal");
  // A changed key and a closed room share this card. Only the wording differs, as waiting helps in
  // the second case but a new code is needed in the first.
  text(model.wrongKey ? u"Ese código ya no sirve" : u"La sala está cerrada",
       {c.x + 22, c.y + 22, c.w - 44, 28}, ".modal .title", Align::Left);
  text(model.wrongKey ? u"La sala cambió de clave. Pedile a tu amigo un código nuevo."
                      : u"Entrás solo cuando tu amigo la abra.",
       {c.x + 22, c.y + 54, c.w - 44, 20}, ".modal .dim", Align::Left);
  button(model, areas, ".modal", "room:make", {c.x + 22, c.y + 108, 150, 38}, u"Abrir mi sala", false, {});
  button(model, areas, ".modal", "settings:7", {c.x + 182, c.y + 108, 150, 38}, u"Usar otro código",
         false, {});
}

// Eight buttons, numbered 0 to 7 from the left, fill the dock exactly: the last ends at 8 + 7 * 44
// + 40 = 356, leaving 8 of the 364. Another button needs a wider dockRect, and the composer's
// width follows it.
void Renderer2D::drawDock(const RenderModel& model, const RectF& viewport, UiHitAreas& areas) {
  const RectF d = dockRect(viewport);
  box(d, ".dock");
  // A click between the buttons never reaches the map.
  areas.add("dock", d);
  // Fixes the scope and icon size for all the buttons, so a call gives only its position and
  // state. The dock's rectangle is captured by reference and used at once.
  auto dockButton = [&](int i, std::string_view id, std::string_view iconName, std::u16string_view tooltip,
                        bool active, std::string_view extra) {
    iconButton(model, areas, ".dock", id, dockButtonRect(d, i), iconName, tooltip, active, extra, 20);
  };

  // Muted and deafened show through the ".off" class and a changed icon, not through the active
  // flag that open panels use.
  dockButton(0, "mic", model.muted ? "mic-off" : "mic", model.muted ? u"Activar micrófono" : u"Silenciarte",
             false, model.muted ? ".off" : "");
  // A level meter inside the microphone button. Levels up to 0.02 draw nothing, and the cap at 1
  // keeps the bar within 24: a level of 0.5 gives 12. It comes after the button so that it lies on
  // top.
  if (!model.muted && model.micLevel > 0.02f) {
    const RectF b = dockButtonRect(d, 0);
    fillRoundRect({b.x + 8, d.y + 41, std::min(model.micLevel, 1.0f) * 24, 2.5f}, 1,
                  fillOf(".status-available"));
  }
  dockButton(1, "deaf", model.deafened ? "audio-off" : "audio",
             model.deafened ? u"Volver a escuchar" : u"Dejar de escuchar", false,
             model.deafened ? ".off" : "");
  dockButton(2, "panel:emotes", "dance", u"Emotes y bailes (1 a 9)", model.panel == PanelKind::Emotes, {});
  dockButton(3, "panel:sounds", "sound", u"Sonidos", model.panel == PanelKind::Sounds, {});
  dockButton(4, "share", "screen", model.sharing ? u"Tu transmisión" : u"Transmitir", model.sharing, {});
  // The number of viewers, shown only while sharing and with at least one of them. The badge
  // reaches 4 past the button's right edge, into the gap before the next.
  if (model.sharing && !model.viewerNames.empty()) {
    const RectF b = dockButtonRect(d, 4);
    const RectF badge{b.x + 27, d.y + 3, 17, 17};
    box(badge, ".badge");
    text(decimal16(static_cast<int64_t>(model.viewerNames.size())), badge, ".badge", Align::Center);
  }
  // Never drawn as active, since drawHouse shows the decor panel instead of the dock in decor
  // mode.
  dockButton(5, "decor", "decorate", u"Decorar (B)", false, {});
  dockButton(6, "type", "chat", u"Hablar (Enter)", model.focus == Field::Chat, {});
  dockButton(7, "mega", "people", u"Megáfono: te escucha toda la casa", model.megaphone, {});

  // The composer exists only while it has the focus. It is as wide as the dock and ends 8 above
  // it.
  if (model.focus == Field::Chat)
    input(model, areas, ".dock", Field::Chat, {d.x, d.y - 48, 364, 40}, u"Decir algo, o / para comandos",
          false);
}

} // namespace vl
