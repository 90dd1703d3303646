// The house's dialogs: the fridge's notes, the poster editor, a picture of
// this PC turned into furniture, and a member's card. They only draw and
// record ids; the shell acts on them. Nothing is kept between frames.

#include "screens/layout.h"
#include "screens/renderer.h"

#include "model/catalog.h"
#include "model/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace vl {

namespace {

std::string idWith(std::string_view prefix, int64_t n) {
  std::string id(prefix);
  id += std::to_string(n);
  return id;
}

bool positive(float v) { return std::isfinite(v) && v > 0; }

// Any value without a case of its own reads as available.
std::u16string_view statusText(UserStatus s) {
  switch (s) {
  case UserStatus::Busy: return u"Ocupado";
  case UserStatus::Dnd: return u"No molestar";
  case UserStatus::Away: return u"Ausente";
  default: return u"Disponible";
  }
}

// Matched by position to kGestures(), whose index drawCard passes to shortGesture. Reordering
// either one alone would put wrong names on the buttons.
constexpr std::array<std::u16string_view, 6> kShort{u"Mate", u"Los cinco", u"Abrazo",
                                                     u"Bailar", u"Llamar", u"Almohadazo"};

// The volume a card reads, in percent. A profile may hold any finite float:
// the product is taken in double and held to 0..1000000 before it becomes an
// integer, so a huge volume never overflows the conversion.
int64_t cardVolumePercent(float vol) {
  // Adding a half before cutting off rounds to the nearest percent: 0.756 becomes 76.1 and then
  // 76. The negated comparison also catches NaN, which reads as 0.
  double p = 100.0 * double(vol) + 0.5;
  if (!(p >= 0)) p = 0;
  if (p > 1000000) p = 1000000;
  return static_cast<int64_t>(std::trunc(p));
}

} // namespace

// An index outside the table, negative ones included, gives an empty label instead of reading past
// its end.
std::u16string Renderer2D::shortGesture(int32_t index) {
  return index >= 0 && index < int32_t(kShort.size()) ? std::u16string(kShort[size_t(index)]) : std::u16string();
}

// Walks the notes from the back, so the last one in the list is on top. Each row's remove button
// carries the note's own id rather than its position, so the id still names the same note if the
// list changes.
void Renderer2D::drawFridge(const RenderModel& model, float W, float H, UiHitAreas& areas) {
  const RectF d = dialog(model, areas, W, H, 480, 440, u"Notas de la heladera", 0);
  const auto& notes = model.house.fridgeNotes;
  size_t k = 0;
  for (auto it = notes.rbegin(); it != notes.rend(); ++it, ++k) {
    const float r = d.y + 54 + 38.0f * float(k);
    // Keeps the rows clear of the input at the bottom. At a dialog height of 440 a row needs 54 +
    // 38k + 36 < 382, which holds for k up to 7, so eight notes show.
    if (!(r + 36 < d.y + d.h - 58)) break;
    box({d.x + 18, r, d.w - 36, 34}, ".modal .row");
    text(utf8ToWide(it->author + ": " + it->text), {d.x + 30, r, d.w - 118, 34}, ".modal .row .name", Align::Left);
    button(model, areas, ".modal", "note:del:" + it->id, {d.x + d.w - 82, r + 5, 60, 24}, u"Quitar", false, ".flat");
  }
  if (notes.empty()) text(u"No hay notas todavía", {d.x, d.y + 60, d.w, 40}, ".modal .dim", Align::Center);
  input(model, areas, ".modal", Field::Note, {d.x + 18, d.y + d.h - 50, d.w - 128, 34}, u"Dejá una nota para todos",
        false);
  button(model, areas, ".modal", "note:add", {d.x + d.w - 102, d.y + d.h - 50, 84, 34}, u"Pegar", true, {});
}

// Any slot other than "living" gets the gaming room's title.
void Renderer2D::drawPosterEditor(const RenderModel& model, float W, float H, UiHitAreas& areas) {
  const RectF d = dialog(model, areas, W, H, 460, 316,
                         model.posterSlot == "living" ? u"Póster del living" : u"Póster del gaming room", 0);
  label(u"TÍTULO", d.x + 20, d.y + 56, 200);
  input(model, areas, ".modal", Field::PosterTitle, {d.x + 18, d.y + 76, d.w - 36, 34}, u"NOCHE DE CS2", false);
  label(u"FRASE", d.x + 20, d.y + 122, 200);
  input(model, areas, ".modal", Field::PosterPhrase, {d.x + 18, d.y + 142, d.w - 36, 34},
        u"Traer yerba antes de las 22", false);
  // Five swatches and four gaps of 8 fill the width between the margins: at 460 each is (460 - 68)
  // / 5 = 78.4, and 5 * 78.4 + 32 = 424.
  const float s = (d.w - 68) / 5;
  for (int32_t i = 0; i < 5; ++i) {
    const RectF r{d.x + 18 + float(i) * (s + 8), d.y + 194, s, 34};
    css::Color c = posterPresetColor(i);
    // The swatch is painted opaque whatever alpha the preset has.
    c.a = 1;
    fillRoundRect(r, 8, c);
    const std::string id = idWith("preset:", i);
    if (i == model.posterPreset || model.hoverId == id) drawRoundRect(r, 8, {1, 1, 1, 1}, 2);
    areas.add(id, r);
  }
  button(model, areas, ".modal", "poster:save", {d.x + 18, d.y + d.h - 54, d.w - 36, 36}, u"Colgar", true, {});
}

// The left side previews the picture standing on its footprint of cells, and the right side sets
// the name, the size and whether it hangs on a wall. The preview is worked out from the model's
// values on each call, so a changed size shows in the next frame.
void Renderer2D::drawAddItem(const RenderModel& model, SpritePack& pack, float W, float H, UiHitAreas& areas) {
  const RectF d = dialog(model, areas, W, H, 520, 380, u"Agregar a la casa", 0);
  const RectF preview{d.x + 22, d.y + 58, 210, 210};
  box(preview, ".modal .row");

  const float w = float(model.addItemW), dd = float(model.addItemH);
  // Size of one cell, chosen so that the footprint plus one more cell of height fits in 180. A
  // width of 2 and a depth of 1 give min(180 / 2, 180 / 2) = 90, a footprint of 180 by 90 with its
  // front edge 14 above the preview's bottom.
  const float g = std::min(180 / (dd + 1), 180 / w);
  const float fw = w * g, fd = dd * g;
  const float fx = d.x + 22 + (210 - fw) / 2, fy = d.y + 254 - fd;
  // A width of zero makes 180 / w infinite or fw zero, and this test then leaves the preview
  // empty.
  if (positive(g) && positive(fw) && positive(fd)) {
    const css::Color accent = fillOf(".button.active");
    css::Color quarter = accent, lines = accent;
    quarter.a *= 0.25f;
    lines.a *= 0.6f;
    fillRect({fx, fy, fw, fd}, quarter);
    // Cells under a DIP would only merge into the fill.
    if (g >= 1) {
      // The bounds are inclusive because n cells have n + 1 edges.
      for (int32_t i = 0; i <= model.addItemW; ++i) line(fx + float(i) * g, fy, fx + float(i) * g, fy + fd, lines, 1);
      for (int32_t j = 0; j <= model.addItemH; ++j) line(fx, fy + float(j) * g, fx + fw, fy + float(j) * g, lines, 1);
    }
    const Bitmap bmp = sharedPicture(pack, model.addItemPicture);
    if (!bmp.empty()) {
      // The picture is as wide as the footprint, keeps its proportions and stands on the front
      // edge. One of 100 by 200 on a footprint 180 wide is 360 tall, so the clip cuts what rises
      // above the preview. Each pushClip needs its popClip, or later drawing would stay clipped.
      const float ph = float(bmp.height()) * fw / float(bmp.width());
      if (positive(ph)) {
        pushClip(preview);
        drawSprite(bmp, {fx, fy + fd - ph, fw, ph});
        popClip();
      }
    }
  }

  const float A = d.x + 256, B = d.w - 278;
  label(u"NOMBRE", A, d.y + 58, B);
  input(model, areas, ".modal", Field::ItemName, {A, d.y + 78, B, 36}, u"Mi mueble", false);
  label(u"ANCHO EN CASILLAS", A, d.y + 128, B);
  label(u"FONDO", A, d.y + 184, B);
  // Four buttons with gaps of 6 fill B exactly: for B = 242 the step is 62 and a button 56, and 4
  // * 56 + 3 * 6 = 242.
  const float p = (B + 6) / 4;
  for (int32_t k = 1; k <= 4; ++k) {
    const std::u16string n = decimal16(k);
    button(model, areas, ".modal", idWith("item-w:", k), {A + float(k - 1) * p, d.y + 146, p - 6, 30}, n,
           k == model.addItemW, {});
    button(model, areas, ".modal", idWith("item-h:", k), {A + float(k - 1) * p, d.y + 202, p - 6, 30}, n,
           k == model.addItemH, {});
  }
  toggle(model, areas, "item-wall", A, d.y + 244, B, u"Va en la pared", u"Como un cuadro", model.addItemWall);
  button(model, areas, ".modal", "item-save", {d.x + d.w - 182, d.y + d.h - 56, 160, 38}, u"Agregar", true, {});
  text(u"Lo van a ver y usar todos los de la casa", {d.x + 22, d.y + d.h - 56, 280, 38}, ".modal .dim", Align::Left);
}

// Draws nothing when the user is no longer in the house. The upper part is shared by all cards;
// then one's own card ends with the edit button, a bot's ends without controls, and another
// member's goes on to gestures, volume and actions.
void Renderer2D::drawCard(const RenderModel& model, SpritePack& pack, float W, float H, UiHitAreas& areas) {
  const auto found = model.house.users.find(model.cardUserId);
  if (found == model.house.users.end()) return;
  const UserState& u = found->second;
  const bool mine = model.cardUserId == model.myId;
  // The heights match the early returns below: a card that stops sooner is shorter. Adding a
  // control to one kind means adjusting its height here.
  const float hc = mine ? 300.0f : u.bot ? 270.0f : 500.0f;
  const float x = std::floor((W - 340) / 2), y = std::floor((H - hc) / 2);
  box({x, y, 340, hc}, ".modal");
  areas.add("modal", {x, y, 340, hc});
  drawBanner(pack, u.banner, {x + 6, y + 6, 328, 92}, 12);
  iconButton(model, areas, ".modal", "close", {x + 298, y + 12, 28, 28}, "close", {}, false, ".solid", 14);

  // The card's own colour goes under the head and the status dot before they are drawn, leaving a
  // rim of 6 round the head, which overlaps the banner, and of 3 round the dot.
  const css::Color back = fillOf(".modal");
  fillRoundRect({x + 20, y + 60, 76, 76}, 18, back);
  drawHead(u, pack, x + 26, y + 66, 64, u.speaking);
  dot(x + 86, y + 126, 10, back);
  statusDot(u.status, x + 86, y + 126, 7);

  text(utf8ToWide(u.name), {x + 22, y + 142, 296, 26}, ".modal .title", Align::Left);
  std::u16string status(u.bot ? std::u16string_view(u"Bot") : statusText(u.status));
  if (u.isHost) status += u" · tiene la casa abierta";
  text(status, {x + 22, y + 168, 296, 18}, ".modal .dim", Align::Left);

  // The lines after the bio hang from v, so without a bio they move up to its place.
  float v = y + 192;
  if (!u.bio.empty()) v += paragraph(utf8ToWide(u.bio), {x + 22, v, 296, 40}, ".modal .row .name", Align::Left) + 8;
  const Activity a = activityOf(u);
  text(utf8ToWide(a.text), {x + 22, v, 296, 18}, a.playing ? ".modal .row .activity.playing" : ".modal .dim",
       Align::Left);
  text(u"En " + utf8ToWide(model.house.roomTitle(u.room)), {x + 22, v + 19, 296, 18}, ".modal .dim", Align::Left);

  const float b = y + hc;
  if (mine) {
    button(model, areas, ".modal", "settings:0", {x + 18, b - 54, 304, 38}, u"Editar perfil", true, {});
    return;
  }
  if (u.bot) return;
  // The controls are placed from the bottom edge, so a longer bio does not shift them. Gestures go
  // three to a row: number 4 is in column 1 of row 1. The volume label at c + 86 leaves room for
  // two rows.
  const float c = b - 214;
  const auto& gestures = kGestures();
  for (size_t i = 0; i < gestures.size(); ++i)
    button(model, areas, ".modal", "gesture:" + std::string(gestures[i].id),
           {x + 18 + 104.0f * float(i % 3), c + 38.0f * float(i / 3), 96, 32}, shortGesture(int32_t(i)), false, {});

  const auto entry = model.volumes.find(u.id);
  // A member without a stored volume plays at 1, which reads as 100 %.
  const float vol = entry == model.volumes.end() ? 1.0f : entry->second;
  label(u"VOLUMEN PARA VOS", x + 20, c + 86, 160);
  text(vol <= 0 ? std::u16string(u"Silenciado") : decimal16(cardVolumePercent(vol)) + u" %",
       {x + 222, c + 86, 100, 16}, ".modal .dim", Align::Right);
  // The slider works on half the volume, so 1 sits in the middle and 2 at the end.
  slider(areas, "peer", {x + 22, c + 106, 296, 24}, vol / 2, -1);

  // One of the two buttons is emphasised: going to the member normally, or watching when there is
  // a stream, which also takes the place of the duel button.
  button(model, areas, ".modal", "card:go", {x + 18, b - 62, 147, 38}, u"Ir a donde está", u.stream.empty(), {});
  if (!u.stream.empty())
    button(model, areas, ".modal", "watch:" + u.id, {x + 175, b - 62, 147, 38}, u"Ver transmisión", true, {});
  else
    button(model, areas, ".modal", "card:duel", {x + 175, b - 62, 147, 38}, u"Retar a un 1v1", false, {});
}

} // namespace vl
