// The settings dialog with its page tabs, and the profile, character and
// pet pages, the profile card that previews a member and the banner painter
// the card and the user card share.

#include "screens/layout.h"
#include "screens/renderer.h"
#include "screens/settings_layout.h"

#include "model/catalog.h"
#include "model/text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vl {

namespace {

// The finite test is needed beside the sign test, because infinity is also greater than zero.
bool drawableSize(float w, float h) { return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0; }

// Unpacks red, green and blue from bits 16, 8 and 0 into 0..1. For 0xff8000 that is 1, about 0.5,
// and 0. Bits above 24 are ignored and alpha is fixed at 1.
css::Color opaque(uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
          static_cast<float>(rgb & 0xff) / 255.0f, 1.0f};
}

// One third of a pet sheet: the sheet's three columns are two steps and a
// rest.
SourceRect petCell(const Bitmap& sheet, int32_t column) {
  // The result holds edges, not a size: in a sheet 96 wide, column 1 runs from 32 to 64. Callers
  // keep column within 0..2.
  const float pw = static_cast<float>(sheet.width()), ph = static_cast<float>(sheet.height());
  return {static_cast<float>(column) * pw / 3, 0, static_cast<float>(column + 1) * pw / 3, ph};
}

// Skin and the colour slots show their value as a swatch, the others as a
// number.
bool swatchSlot(size_t slot) { return slot == 0 || slot == 2 || slot == 4 || slot == 5 || slot == 7 || slot == 9; }

// A swatch slot's colour; null past its table (a parsed look never is).
const uint32_t* swatchColour(size_t slot, int32_t v) {
  if (v < 0) return nullptr;
  const size_t k = static_cast<size_t>(v);
  // Slot 0 reads the skin table and the other swatch slots share one colour table, so the same
  // value means different colours in the two.
  if (slot == 0) return k < kSkinColors().size() ? &kSkinColors()[k] : nullptr;
  return k < kLookColors().size() ? &kLookColors()[k] : nullptr;
}

// Returns a pointer into the pack, so it must not outlive the entry it points to. An unknown id
// and an empty bitmap both give null, and callers need only one test.
const Bitmap* petSheet(WorldView::SpritePack& pack, std::string_view pet) {
  const auto it = pack.pets.find(std::string(pet));
  return it == pack.pets.end() || it->second.empty() ? nullptr : &it->second;
}

} // namespace

// Draws the frame and tabs, then hands the remaining rectangle to one page's method. The tabs come
// from the page list, while the switch below is written by hand, so a page added or moved in the
// list needs its case changed too.
void Renderer2D::drawSettings(const RenderModel& model, SpritePack& pack, float W, float H, UiHitAreas& areas) {
  const auto& pages = kSettingsPages();
  // The index is brought into range first, because the title lookup on the list has no check of
  // its own.
  const size_t page = settingsPageIndex(model.settingsPage);
  const float N = settingsTabWidth(W);
  const RectF D = dialog(model, areas, W, H, 880, 590, utf8ToWide(pages[page].label), N);
  box({D.x, D.y, N, D.h}, ".modal .nav");
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::string id = "settings:" + std::to_string(i);
    const float top = D.y + 18 + 40 * static_cast<float>(i);
    const std::string key = widgetKey(".modal .nav", ".channel", {},
                                      model.settingsPage == static_cast<int32_t>(i), hovered(model, id));
    const RectF row{D.x + 10, top, N - 20, 36};
    box(row, key);
    icon(pages[i].icon, {D.x + 20, top, 18, 36}, key, 17);
    text(utf8ToWide(pages[i].label), {D.x + 48, top, N - 64, 36}, key, Align::Left);
    areas.add(id, row);
  }

  // The page area starts 24 right of the tabs and 58 below the top. A dialog of 880 by 590 with
  // tabs 190 wide leaves the page 642 by 514.
  const RectF C{D.x + N + 24, D.y + 58, D.w - N - 48, D.h - 76};
  switch (page) {
  case 0: drawProfile(model, pack, C, areas); break;
  case 1: drawCharacter(model, pack, C, areas); break;
  case 2: drawPets(model, pack, C, areas); break;
  case 3: drawVoice(model, C, areas); break;
  case 4: drawActivity(model, C, areas); break;
  case 5: drawAppearance(model, C, areas); break;
  case 6: drawBots(model, pack, C, areas); break;
  default: drawNetwork(model, C, areas); break;
  }
}

// Draws the name, bio and banner choice for the own member, and nothing at all if that member is
// not in the house yet. In the wizard the preview card and the save button are left out.
void Renderer2D::drawProfile(const RenderModel& model, SpritePack& pack, const RectF& c, UiHitAreas& areas) {
  const auto me = model.house.users.find(model.myId);
  if (me == model.house.users.end()) return;
  const float x = c.x, y = c.y, w = c.w;
  // The card needs a page wider than 520. It is 236 wide with a gap of 24, so 260 is taken from
  // the fields: a page of 642 leaves them 382.
  const bool card = !model.wizard && w > 520;
  const float b = card ? w - 260 : w;

  label(u"NOMBRE", x, y, b);
  input(model, areas, ".modal", Field::ProfileName, {x, y + 20, b, 38}, u"Tu nombre", false);
  label(u"SOBRE VOS", x, y + 74, b);
  input(model, areas, ".modal", Field::ProfileBio, {x, y + 94, b, 38}, u"Una línea para tu perfil", false);
  label(u"BANNER", x, y + 148, b);

  // A member with no banner counts as having the first one, so that swatch is ringed.
  const std::string_view current = me->second.banner.empty() ? kBanners().front() : me->second.banner;
  // Five swatches share a row with four gaps of 8. With b at 382 each is 70 wide, and the sixth
  // starts a second row 52 lower.
  const float s = (b - 32) / 5;
  const css::Color ring = fillOf(".button.active");
  for (size_t i = 0; i < kBanners().size(); ++i) {
    const std::string id = "banner:" + std::to_string(i);
    const float sx = x + static_cast<float>(i % 5) * (s + 8), sy = y + 168 + static_cast<float>(i / 5) * 52;
    drawBanner(pack, kBanners()[i], {sx, sy, s, 44}, 9);
    // The current banner and the one under the pointer are both ringed.
    if (kBanners()[i] == current || hovered(model, id)) drawRoundRect({sx - 2, sy - 2, s + 4, 48}, 11, ring, 2);
    areas.add(id, {sx, sy, s, 44});
  }

  // The flag is on while the member's banner is a picture hash, marking this button as the current
  // choice in place of a swatch.
  button(model, areas, ".modal", "banner:file", {x, y + 280, 190, 36}, u"Usar una imagen mía",
         isPictureHash(current), {});
  if (!model.wizard) button(model, areas, ".modal", "profile:save", {x, y + 336, 140, 38}, u"Guardar", true, {});
  // The preview copy carries the text in the fields, so the card follows typing before anything is
  // saved.
  if (card) drawProfileCard(model, pack, profilePreview(me->second, model), {x + w - 236, y, 236, 330});
}

// Draws everything from the given member, so a real one and a preview copy look the same. The
// banner goes first because the figure starts at 60 from the top, over the banner's lower part,
// which reaches 126.
void Renderer2D::drawProfileCard(const RenderModel& /*model*/, SpritePack& pack, const UserState& u,
                                 const RectF& r) {
  const int64_t now = clock.monotonicMs();
  box(r, ".profile-card");
  drawBanner(pack, u.banner, {r.x + 6, r.y + 6, r.w - 12, 120}, 12);

  const RectF figure{std::floor(r.x + 24), r.y + 60, 100, 140};
  // A member with an emote is drawn posed. Otherwise the figure steps through 4 frames of 170 ms,
  // a cycle of 680 ms.
  if (!u.emote.empty())
    drawPosed(u, pack, figure, 5);
  else
    drawPerson(u, pack, figure, 0, phaseAt(now, 170, 4));

  if (const Bitmap* pet = petSheet(pack, u.pet)) {
    // Alternates columns 0 and 1 every 260 ms. The third column is not used here.
    const SourceRect cell = petCell(*pet, phaseAt(now, 260, 2));
    drawSprite(*pet, {r.x + r.w - 114, r.y + 122, 80, 72}, true, 1, &cell);
  }

  text(u.name.empty() ? u"Tu nombre" : utf8ToWide(u.name), {r.x + 22, r.y + 210, r.w - 44, 30},
       ".profile-card .title", Align::Left);
  paragraph(u.bio.empty() ? u"Contá algo de vos" : utf8ToWide(u.bio), {r.x + 22, r.y + 244, r.w - 44, 70},
            ".profile-card .dim", Align::Left);
  // Only a card taller than 380 has room for the activity line under the bio, so the 330 high
  // preview in drawProfile goes without it.
  if (r.h > 380) {
    const Activity a = activityOf(u);
    text(utf8ToWide(a.text), {r.x + 22, r.y + r.h - 40, r.w - 44, 20},
         a.playing ? ".profile-card .activity.playing" : ".profile-card .dim", Align::Left);
  }
}

void Renderer2D::drawBanner(SpritePack& pack, std::string_view banner, const RectF& r, float radius) {
  // No rounded rectangle can be made of these: nothing is drawn.
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !drawableSize(r.w, r.h) || !std::isfinite(radius)) return;
  if (isPictureHash(banner)) {
    const Bitmap picture = sharedPicture(pack, banner);
    // A picture that is not there, or whose brush cannot be made, falls
    // back to the default gradient.
    if (!picture.empty() && picture.width() > 0 && picture.height() > 0 &&
        fillRoundRectWithBitmap(r, radius, picture, 1))
      return;
  }
  // bannerColors turns a picture hash into the default banner, so a picture that failed above
  // needs no case of its own here.
  const BannerColors c = bannerColors(banner);
  fillGradient(r, radius, c.from, c.to, r.x, r.y, r.x + r.w, r.y + r.h);
}

void Renderer2D::drawCharacter(const RenderModel& model, SpritePack& pack, const RectF& c, UiHitAreas& areas) {
  const auto me = model.house.users.find(model.myId);
  if (me == model.house.users.end()) return;
  const float x = c.x, y = c.y, w = c.w;
  const int64_t now = clock.monotonicMs();

  const float p = std::min(0.3f * w, 170.0f);
  box({x, y, p, 236}, ".modal .row");
  // The figure is 20 by 28 art pixels, scaled by a whole number so that its pixels stay even, and
  // by 7 at most. A column of 170 gives k just over 7 and a figure of 140 by 196; one of 150 gives
  // 6.25, so 120 by 168.
  const float k = p / 24;
  const float fw = k > 7 ? 140 : 20 * std::floor(k), fh = k > 7 ? 196 : 28 * std::floor(k);
  // A column too narrow for one art pixel has no figure: scaling a sprite
  // to nothing would break the whole frame's drawing.
  if (drawableSize(fw, fh))
    drawPerson(me->second, pack, {std::floor(x + (p - fw) / 2), y + 22, fw, fh}, phaseAt(now, 1600, 4),
               phaseAt(now, 140, 4));
  button(model, areas, ".modal", "look:random", {x, y + 246, p, 30}, u"Al azar", true, {});
  button(model, areas, ".modal", "look:ready", {x, y + 282, p, 30}, u"Usar uno hecho", false, {});

  Look look;
  // A look that does not parse still gets its rows and arrows, but each value shows as a dash and
  // the slots are not read.
  const bool parsed = Look::parse(me->second.look, look);
  const float L = x + p + 20, q = w - p - 20, E = x + w;
  for (size_t i = 0; i < look.slots.size(); ++i) {
    const float t = y + 43 * static_cast<float>(i);
    box({L, t, q, 39}, ".modal .row");
    text(utf8ToWide(Look::kNames()[i]), {L + 14, t, q - 170, 40}, ".modal .row .name", Align::Left);
    const std::string slot = "look:" + std::to_string(i);
    // The id carries the slot and the step, so "look:3:-1" is one back in slot 3 and "look:3:1"
    // one forward.
    iconButton(model, areas, ".modal", slot + ":-1", {E - 146, t + 5, 32, 30}, "left", {}, false, {}, 15);
    iconButton(model, areas, ".modal", slot + ":1", {E - 40, t + 5, 32, 30}, "right", {}, false, {}, 15);
    const RectF V{E - 108, t + 8, 62, 24};
    if (!parsed) {
      text(u"-", V, ".modal .row .dim", Align::Center);
      continue;
    }
    const int32_t v = look.slots[i];
    if (swatchSlot(i)) {
      // A value past its colour table leaves the space empty instead of reading outside the table.
      if (const uint32_t* rgb = swatchColour(i, v)) fillRoundRect(V, 6, opaque(*rgb));
    } else {
      // Values count from 0 but are shown from 1: value 0 of 8 options reads "1 / 8".
      text(decimal16(v + 1) + u" / " + decimal16(Look::kOptions()[i]), V, ".modal .row .name", Align::Center);
    }
  }
}

void Renderer2D::drawPets(const RenderModel& model, SpritePack& pack, const RectF& c, UiHitAreas& areas) {
  const auto me = model.house.users.find(model.myId);
  if (me == model.house.users.end()) return;
  const int64_t now = clock.monotonicMs();
  const float s = (c.w - 40) / 5;
  // Tile 0 means no pet, so the list is shifted by one and the loop runs up to and including its
  // size. Its id is "pet:" with nothing after it.
  for (size_t j = 0; j <= kPets().size(); ++j) {
    const std::string_view pet = j == 0 ? std::string_view() : kPets()[j - 1].id;
    const std::u16string name = j == 0 ? u"Ninguna" : utf8ToWide(kPets()[j - 1].label);
    const RectF tile{c.x + static_cast<float>(j % 5) * (s + 10), c.y + static_cast<float>(j / 5) * 114, s, 104};
    const std::string id = "pet:" + std::string(pet);
    const bool hover = hovered(model, id);
    // A member without a pet has an empty pet text, which equals tile 0's, so that tile is marked
    // without a special case.
    const std::string key = widgetKey(".modal", ".item", {}, me->second.pet == pet, hover);
    box(tile, key);
    if (const Bitmap* sheet = petSheet(pack, pet)) {
      // Only the tile under the pointer moves, switching columns every 160 ms. The others hold
      // column 0.
      const SourceRect cell = petCell(*sheet, hover ? phaseAt(now, 160, 2) : 0);
      drawSprite(*sheet, {std::floor(tile.x + (s - 60) / 2), tile.y + 14, 60, 54}, false, 1, &cell);
    } else {
      icon("close", {tile.x, tile.y + 10, s, 60}, ".modal .dim", 22);
    }
    text(name, {tile.x, tile.y + 76, s, 18}, key, Align::Center);
    areas.add(id, tile);
  }
}

} // namespace vl
