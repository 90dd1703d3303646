// The chat view's left column: the channels, the rooms with who talks in
// each, and the voice panel with its five buttons.

#include "screens/layout.h"
#include "screens/renderer.h"

#include "model/catalog.h"
#include "model/text.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace vl {

namespace {

// Height kept free below the list. The clip, the lower bound B and the scroll range in drawSidebar
// all subtract it, so they stay in agreement.
constexpr float kVoicePanel = 92;

// Makes ids such as "channel:2"; the same string serves for the hover test and the click area, so
// the two cannot drift apart.
std::string numbered(std::string_view prefix, int64_t n) {
  std::string id(prefix);
  id += std::to_string(n);
  return id;
}

// Who hears the user: the panel's two lines.
struct Listeners {
  std::u16string title;
  std::u16string line;
};

// Counts users other than the own one and bots. With the megaphone on, the whole house counts;
// otherwise only the same room, and in Balcony and Hall only those near enough. Without a
// connection or an own entry there is no room to compare with, so it returns early with an empty
// second line.
Listeners listeners(const RenderModel& model) {
  const auto me = model.house.users.find(model.myId);
  if (me == model.house.users.end() || !model.connected) return {u"Sin conexión", {}};
  const UserState& self = me->second;
  int64_t n = 0;
  for (const auto& [id, u] : model.house.users) {
    if (id == model.myId || u.bot) continue;
    if (!model.megaphone) {
      if (u.room != self.room) continue;
      if (self.room == RoomId::Balcony || self.room == RoomId::Hall) {
        // In double: far-off positions must not overflow into "near".
        const double dx = double(u.x) - double(self.x), dy = double(u.y) - double(self.y);
        // 57600 is 240 squared, and the limit itself still counts: dx 144 and dy 192 give exactly
        // 57600. Written as a negated <=, the test also drops a NaN distance.
        if (!(dx * dx + dy * dy <= 57600.0)) continue;
      }
    }
    ++n;
  }
  Listeners l;
  l.title = model.megaphone ? u"Megáfono: toda la casa" : utf8ToWide(model.house.roomTitle(self.room));
  if (n == 0)
    l.line = u"Nadie te escucha";
  else if (n == 1)
    l.line = u"Te escucha 1 persona";
  else
    l.line = u"Te escuchan " + decimal16(n) + u" personas";
  return l;
}

} // namespace

// Walks down the list with a running y that starts shifted up by the scroll offset, registering
// click areas as it draws, and derives the scroll range from where y ends. The list is clipped;
// the voice panel comes after popClip because it lies below the clip and does not scroll.
void Renderer2D::drawSidebar(const RenderModel& model, SpritePack& pack, const RectF& r, UiHitAreas& areas) {
  box(r, ".sidebar");
  const RectF L{r.x, r.y, r.w, r.h - kVoicePanel};
  const float B = r.y + r.h - kVoicePanel;
  areas.sidebarListRect = L;
  pushClip(L);

  // Only the part of a row inside the list is clickable.
  auto addVisible = [&](std::string id, const RectF& row) {
    // A row wholly outside gets no area. With the list starting at 0, a row at -10 that is 30 high
    // keeps an area from 0, 20 high.
    if (!(row.y + row.h > r.y && row.y < B)) return;
    const float top = std::max(r.y, row.y);
    areas.add(std::move(id), {row.x, top, row.w, std::min(B, row.y + row.h) - top});
  };

  const float y0 = r.y + 14 - model.sidebarScroll;
  text(u"TEXTO", {r.x + 18, y0, r.w - 30, 16}, ".sidebar .heading", Align::Left);
  float y = y0 + 22;
  const auto& channels = kChatChannels();
  for (int i = 0; i < 4; ++i) {
    const std::string id = numbered("channel:", i);
    const RectF row{r.x + 10, y, r.w - 20, 30};
    const int32_t unread = model.unread[static_cast<size_t>(i)];
    std::string key = ".sidebar .channel";
    if (unread > 0) key += ".unread";
    if (model.channel == i) key += ".active";
    if (hovered(model, id)) key += ":hover";
    box(row, key);
    text(u"#", {r.x + 20, y, 14, 30}, ".sidebar .dim", Align::Left);
    text(utf8ToWide(channels[static_cast<size_t>(i)]), {r.x + 37, y, r.w - 84, 30}, key, Align::Left);
    if (unread > 0) {
      const RectF badge{r.x + r.w - 42, y + 7, 24, 16};
      box(badge, ".badge");
      text(decimal16(std::min(unread, 99)), badge, ".badge", Align::Center);
    }
    addVisible(id, row);
    y += 32;
  }

  text(u"VOZ", {r.x + 18, y + 12, r.w - 30, 16}, ".sidebar .heading", Align::Left);
  y += 34;

  // Stays -1 when the user owns no room, which matches no room number in the loop below.
  int ownRoom = -1;
  for (const auto& [room, owner] : model.house.roomOwners)
    if (owner.userId == model.myId) {
      ownRoom = room;
      break;
    }

  // Holds pointers into model.house.users, valid because the model is not changed while drawing.
  // It is cleared for each room, which lets its storage be reused.
  std::vector<const UserState*> members;
  for (int room = 0; room < 16; ++room) {
    members.clear();
    bool mine = false;
    for (const auto& [id, u] : model.house.users)
      if (static_cast<int>(u.room) == room) {
        members.push_back(&u);
        if (id == model.myId) mine = true;
      }
    // Rooms 0 to 4 are listed even when empty, room 5 only with someone in it, and 6 to 15 when
    // occupied or the user's own. Skipping happens before y moves, so a hidden room leaves no gap.
    if (members.empty() && (room == 5 || (room >= 6 && room != ownRoom))) continue;

    const std::string id = numbered("voice:", room);
    const RectF row{r.x + 10, y, r.w - 20, 28};
    std::string key = ".sidebar .voice";
    if (mine) key += ".active";
    if (hovered(model, id)) key += ":hover";
    box(row, key);
    text(utf8ToWide(model.house.roomTitle(static_cast<RoomId>(room))), {r.x + 20, y, r.w - 64, 28}, key,
         Align::Left);
    if (!members.empty())
      text(decimal16(static_cast<int64_t>(members.size())), {r.x + r.w - 40, y, 20, 28}, ".sidebar .dim",
           Align::Right);
    addVisible(id, row);

    float m = y + 30;
    for (const UserState* u : members) {
      const std::string uid = "user:" + u->id;
      const RectF urow{r.x + 24, m, r.w - 34, 28};
      // Members out of view are not drawn, but m still advances by 30 below, so later rows and the
      // scroll range keep their places.
      if (urow.y + urow.h > r.y && urow.y < B) {
        std::string ukey = ".sidebar .voice-user";
        if (u->speaking) ukey += ".speaking";
        if (hovered(model, uid)) ukey += ":hover";
        box(urow, ukey);
        drawHead(*u, pack, r.x + 32, m + 4, 20, u->speaking);
        text(utf8ToWide(u->name), {r.x + 60, m, r.w - 94, 28}, ukey, Align::Left);
        if (!u->stream.empty()) {
          const RectF live{r.x + r.w - 70, m + 7, 34, 14};
          box(live, ".live");
          text(u"VIVO", live, ".live", Align::Center);
        }
        // Being deafened takes precedence when both flags are set, since there is space for one
        // icon.
        if ((u->deafened || u->muted) && !u->bot)
          icon(u->deafened ? "audio-off" : "mic-off", {r.x + r.w - 32, m, 16, 28}, ".icon", 14);
        addVisible(uid, urow);
        // The area reaches 2 units past the badge at the sides and 3 above and below. It lies
        // inside the user row's own area, so both ids cover this spot; the user's own stream gets
        // no watch area.
        if (!u->stream.empty() && u->id != model.myId)
          addVisible("watch:" + u->id, {r.x + r.w - 72, m + 4, 38, 20});
      }
      m += 30;
    }
    y = m;
  }

  // y already has the scroll offset subtracted, so adding it back makes the result independent of
  // the current position. With r.y 0, a list 500 high and rows ending at 700 unscrolled, the range
  // is 700 - 500 + 10 = 210; scrolled by 100, y is 600 and the result is the same. A short list
  // gives 0.
  areas.sidebarMaxScroll = std::max(0.0f, y + model.sidebarScroll - r.y - (r.h - kVoicePanel) + 10);
  popClip();

  box({r.x, B, r.w, kVoicePanel}, ".sidebar .voice-panel");
  const Listeners l = listeners(model);
  text(l.title, {r.x + 16, B + 7, r.w - 28, 18}, ".sidebar .voice-panel .title", Align::Left);
  text(l.line, {r.x + 16, B + 24, r.w - 28, 16}, ".sidebar .voice-panel .dim", Align::Left);
  drawVoiceButtons(model, areas, ".sidebar .voice-panel", r.x + 10, B + 50, r.w - 20);
}

// Spreads five 34-wide buttons over w so that the last ends at the right edge: for w = 234 the
// step is 50, the last starts at 200 and ends at 234. Each button's icon, tooltip and style follow
// the model's state, so a toggle shows at the next draw.
void Renderer2D::drawVoiceButtons(const RenderModel& model, UiHitAreas& areas, std::string_view scope, float x,
                                  float y, float w) {
  const float step = (w - 34) / 4;
  auto at = [&](int k) { return RectF{x + static_cast<float>(k) * step, y, 34, 34}; };

  iconButton(model, areas, scope, "mic", at(0), model.muted ? "mic-off" : "mic",
             model.muted ? u"Activar micrófono" : u"Silenciarte", false, model.muted ? ".off" : "", 18);
  // Drawn after the button so that it lies on top. Levels up to 0.02 show nothing, and the clamp
  // to 1 keeps the bar within 22 units: 0.5 gives 11.
  if (!model.muted && model.micLevel > 0.02f)
    fillRoundRect({x + 6, y + 29, std::min(model.micLevel, 1.0f) * 22, 2.5f}, 1, fillOf(".status-available"));
  iconButton(model, areas, scope, "deaf", at(1), model.deafened ? "audio-off" : "audio",
             model.deafened ? u"Volver a escuchar" : u"Dejar de escuchar", false, model.deafened ? ".off" : "", 18);
  iconButton(model, areas, scope, "panel:sounds", at(2), "sound", u"Sonidos", model.panel == PanelKind::Sounds, "",
             18);
  iconButton(model, areas, scope, "share", at(3), "screen", model.sharing ? u"Tu transmisión" : u"Transmitir",
             model.sharing, "", 18);
  if (model.sharing && !model.viewerNames.empty()) {
    // The offset 3 * step must match the share button's slot, at(3). The badge sticks out 4 units
    // past the button's right edge (21 + 17 - 34) and 3 above it.
    const RectF badge{x + 3 * step + 21, y - 3, 17, 17};
    box(badge, ".badge");
    text(decimal16(static_cast<int64_t>(model.viewerNames.size())), badge, ".badge", Align::Center);
  }
  iconButton(model, areas, scope, "settings:3", at(4), "settings", u"Voz y audio", false, "", 18);
}

} // namespace vl
