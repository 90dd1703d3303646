// The start wizard that replaces the whole frame on a first run: a title
// and help line per step, the profile, character and pet pages, then the
// room choice; the preview card beside them in a wide window; the step dots
// and the buttons to move between steps.

#include "screens/layout.h"
#include "screens/renderer.h"
#include "screens/settings_layout.h"

#include "model/catalog.h"
#include "model/text.h"

#include <array>
#include <string>
#include <string_view>

namespace vl {

// The step index picks the title, the help line, the page and the lit dot together, so it has to
// stay below 4, the length of both tables.
void Renderer2D::drawStartMenu(const RenderModel& model, SpritePack& pack, const RectF& window, UiHitAreas& areas) {
  static constexpr std::array<std::u16string_view, 4> kTitles{
      u"¿Cómo te llamás?", u"Armá tu personaje", u"Elegí quién te acompaña", u"¿Dónde se juntan?"};
  static constexpr std::array<std::u16string_view, 4> kHelp{
      u"Así te van a ver tus amigos. Todo se puede cambiar después.",
      u"Con el botón Al azar salen cosas buenas.",
      u"Te sigue por toda la casa. También podés ir sin nadie.",
      u"Uno del grupo crea la sala y los demás entran con su código."};

  box(window, ".start");
  // The layout is worked out from the window's size alone. Its positions are shifted by the
  // window's origin right here, once, so the code below must not add that origin again.
  WizardLayout l = wizardLayout(window.w, window.h);
  l.f += window.x;
  l.L += window.x;
  l.T += window.y;
  const size_t step = startStepIndex(model.wizardStep);

  if (l.wide) {
    // While the own user is not in the house yet, the card is left out and the rest of the wizard
    // draws as usual.
    const auto me = model.house.users.find(model.myId);
    if (me != model.house.users.end())
      drawProfileCard(model, pack, profilePreview(me->second, model), {l.f, l.T + 40, 300, 420});
  }
  text(kTitles[step], {l.L, l.T, l.g, 32}, ".start .title", Align::Left);
  text(kHelp[step], {l.L, l.T + 32, l.g, 20}, ".start .dim", Align::Left);

  const RectF page{l.L, l.T + 70, l.g, 430};
  // The page comes from the step table, while the notice and the buttons below test the index
  // itself. Reordering the table would therefore also need changes there.
  switch (kStartSteps()[step]) {
  case 0: drawProfile(model, pack, page, areas); break;
  case 1: drawCharacter(model, pack, page, areas); break;
  case 2: drawPets(model, pack, page, areas); break;
  default: drawJoin(model, page, areas); break;
  }
  // Below the profile page, where its save button stands outside the wizard.
  if (step == 0 && !model.wizardNotice.empty())
    text(utf8ToWide(model.wizardNotice), {l.L, page.y + 336, l.g, 18}, ".start .error", Align::Left);

  // The page ends 500 below l.T, so the row of dots and buttons starts 20 under it, at the same
  // height on every step.
  const float B = l.T + 520;
  const css::Color current = fillOf(".button.active"), other = fillOf(".slider");
  for (size_t i = 0; i < kTitles.size(); ++i)
    fillRoundRect({l.L + 22 * static_cast<float>(i), B + 17, 16, 4}, 2, i == step ? current : other);
  // The first step has no way back, and the next button keeps its place without it. Back ends 160
  // from the right edge and next starts at 150, a gap of 10.
  if (step > 0) button(model, areas, ".start", "start:-1", {l.L + l.g - 270, B, 110, 40}, u"Atrás", false, ".flat");
  // On the last step the label names what will happen, but the action id stays start:1. Whoever
  // handles it has to look at the step and at wizardJoin.
  const std::u16string_view next = step < 3 ? u"Siguiente" : model.wizardJoin ? u"Entrar" : u"Crear sala";
  button(model, areas, ".start", "start:1", {l.L + l.g - 150, B, 150, 40}, next, true, {});
}

void Renderer2D::choiceCard(const RenderModel& model, UiHitAreas& areas, std::string_view id, const RectF& K,
                            std::string_view iconName, std::u16string_view title, std::u16string_view subtitle,
                            bool selected) {
  // A fill 2 wider on every side, under the card, shows as its ring.
  if (selected) fillRoundRect({K.x - 2, K.y - 2, K.w + 4, K.h + 4}, 11, fillOf(".button.active"));
  box(K, ".modal");
  // The key is asked for with active off, so a selected card differs from the other by its ring
  // alone. Hover still changes the style.
  box(K, widgetKey(".modal", ".row", {}, false, hovered(model, id)));
  icon(iconName, {K.x + 14, K.y, 28, K.h}, ".modal .row .name", 24);
  // The texts start 54 in, clear of the icon, and their width leaves 8 free at the right edge.
  text(title, {K.x + 54, K.y + 16, K.w - 62, 22}, ".modal .row .name", Align::Left);
  text(subtitle, {K.x + 54, K.y + 39, K.w - 62, 18}, ".modal .row .dim", Align::Left);
  areas.add(std::string(id), K);
}

void Renderer2D::drawJoin(const RenderModel& model, const RectF& p, UiHitAreas& areas) {
  const float x = p.x, y = p.y, w = p.w;
  // Two cards with 12 between them: a page 600 wide gives 294 each.
  const float c = (w - 12) / 2;
  choiceCard(model, areas, "room:make", {x, y, c, 78}, "home", u"Crear una sala", u"Queda guardada en esta PC",
             !model.wizardJoin);
  choiceCard(model, areas, "room:join", {x + c + 12, y, c, 78}, "people", u"Entrar a una sala",
             u"Con el código de un amigo", model.wizardJoin);

  // The cards end at y + 78, so what follows starts 20 below them.
  const float D = y + 98;
  // Both choices stay above D + 84: the code field and its hint end there, the switch and its hint
  // at D + 80. That leaves the switches at D + 108 free to stand still when the choice changes.
  if (model.wizardJoin) {
    label(u"CÓDIGO DE INVITACIÓN", x, D, w);
    input(model, areas, ".modal", Field::InviteCode, {x, D + 20, w, 40}, u"VL-...", false);
    text(u"Tu amigo lo copia en Ajustes > Sala y conexión", {x, D + 66, w, 18}, ".modal .dim", Align::Left);
  } else {
    toggle(model, areas, "toggle:internet", x, D, w, u"Que puedan entrar por internet",
           u"Le pide a tu router que abra la sala. Sin tu código no entra nadie.", model.internet);
    text(u"La sala está abierta mientras tengas la app abierta", {x, D + 62, w, 18}, ".modal .dim", Align::Left);
  }
  shareToggles(model, areas, x, D + 108, D + 164, w);
}

} // namespace vl
