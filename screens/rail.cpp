// The rail: the narrow column at the window's left edge with the three
// views, the search, the own status and the settings, the unread badge and
// the dot of a match that waits for players.

#include "screens/layout.h"
#include "screens/renderer.h"

#include <algorithm>

namespace vl {

void Renderer2D::drawRail(const RenderModel& model, SpritePack& pack, const RectF& R, UiHitAreas& areas) {
  box(R, ".rail");
  // Fixes the column, the 40 x 40 size and the icon size, so an entry gives only its height, id
  // and looks.
  auto item = [&](float y, std::string_view id, std::string_view iconName, std::u16string_view tooltip,
                  bool active) {
    iconButton(model, areas, ".rail", id, {10, y, 40, 40}, iconName, tooltip, active, {}, 20);
  };

  item(12, "view:house", "home", u"Casa", model.view == MainView::House);
  item(58, "view:chat", "chat", u"Chat", model.view == MainView::Chat);

  int64_t unread = 0;
  for (int32_t n : model.unread) unread += n;
  // The sum over all counters is hidden while the chat is open and shown as at most 99, so 120
  // unread messages read "99". It is drawn after the chat icon to lie on top of it.
  if (unread > 0 && model.view != MainView::Chat) {
    const RectF badge{32, 55, 20, 16};
    box(badge, ".badge");
    text(decimal16(std::min<int64_t>(unread, 99)), badge, ".badge", Align::Center);
  }

  item(104, "view:games", "games", u"Minijuegos", model.view == MainView::Games);
  const bool lobby = std::any_of(model.matches.begin(), model.matches.end(),
                                 [](const Match& m) { return m.phase == 0; });
  // One match in phase 0 is enough for the dot, which is left out in the games view itself.
  if (lobby && model.view != MainView::Games) dot(46, 110, 4, fillOf(".status-available"));

  item(150, "search", "search", u"Buscar (Ctrl+K)", model.modal == ModalKind::Search);

  const auto me = model.house.users.find(model.myId);
  // Without the own user in the house there is no head to draw, and the status button is missing
  // altogether.
  if (me != model.house.users.end()) {
    const float b = railStatusY(R.h);
    const RectF button{8, b, 44, 44};
    const bool open = model.panel == PanelKind::Status;
    const bool hover = hovered(model, "panel:status");
    box(button, widgetKey(".rail", ".icon-button", {}, open, hover));
    drawHead(me->second, pack, 14, b + 6, 32, me->second.speaking);
    // A disc in the rail's colour, radius 7, goes under the status dot of radius 5 and leaves a
    // ring of 2 that separates the dot from the head.
    dot(46, b + 38, 7, fillOf(".rail"));
    statusDot(model.myStatus, 46, b + 38, 5);
    areas.add("panel:status", button);
    // This button is not an iconButton, so it asks for its tooltip itself; drawScene draws it
    // later. None is shown while the status panel is open.
    if (hover && !open) {
      tooltipText = u"Vos";
      tooltipAnchor = button;
    }
  }

  item(railSettingsY(R.h), "settings:0", "settings", u"Ajustes", model.modal == ModalKind::Settings);
}

} // namespace vl
