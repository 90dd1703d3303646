// Members on the map and in the interface: the avatar with its shadow, pet
// and emote pose, the name tag with status and activity, the face, the
// status dot and the activity text.

#include "drawing/hit_areas.h"
#include "drawing/render_model.h"
#include "drawing/world_view.h"
#include "drawing/world_view_internal.h"
#include "model/text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vl {

using world::overlaps;
using world::rgb;

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#RRGGBB" exactly, else the default member blue.
css::Color memberColor(std::string_view text) {
  if (text.size() == 7 && text[0] == '#') {
    uint32_t v = 0;
    bool ok = true;
    for (size_t i = 1; i < 7 && ok; ++i) {
      const int d = hexDigit(text[i]);
      ok = d >= 0;
      v = v * 16 + static_cast<uint32_t>(std::max(d, 0));
    }
    if (ok) return world::hexColor(v);
  }
  return {0.31f, 0.66f, 0.87f, 1};
}

const css::Color kShadow = rgb(2, 6, 23);

} // namespace

bool WorldView::noteAvatar(const UserState& user, const View& view, UiHitAreas& areas) const {
  const float u = view.unit;
  const float ax = user.drawX * view.worldScale + view.originX;
  const float ay = user.drawY * view.worldScale + view.originY;
  const RectF r{view.snap(ax - 10 * u), view.snap(ay - 25 * u), 20 * u, 28 * u};
  if (!overlaps(r, view.viewport)) return false;
  areas.avatars.push_back({user.id, ax, ay - 12 * u, 14 * u});
  return true;
}

RectF WorldView::avatarBounds(const UserState& user, const View& view) const {
  const float u = view.unit;
  const float ax = user.drawX * view.worldScale + view.originX;
  const float ay = user.drawY * view.worldScale + view.originY;
  const RectF r{view.snap(ax - 10 * u), view.snap(ay - 25 * u), 20 * u, 28 * u};
  // Halo, own ring and shadow.
  RectF b = world::unite(world::grow(r, 2), {ax - 10 * u, ay - 4 * u, 20 * u, 10 * u});
  if (!user.emote.empty()) {
    // The pose turns and scales about the feet, then moves: a circle about
    // the moved feet holds it whatever the turn.
    const double t = static_cast<double>(clock.monotonicMs() - user.emoteStartMs) / 1000.0;
    const Pose pose = emotePose(user.emote, static_cast<float>(t));
    const float px = r.x + 0.5f * r.w + pose.dx * u, py = r.y + 0.96f * r.h + pose.dy * u;
    const float reach = std::hypot(0.5f * r.w, 0.96f * r.h) *
                            std::max({std::fabs(pose.scaleX), std::fabs(pose.scaleY), 1.0f}) +
                        4 * u;
    b = world::unite(b, {px - reach, py - reach, 2 * reach, 2 * reach});
  }
  if (!user.pet.empty()) {
    const float px = user.petX * view.worldScale + view.originX;
    const float py = user.petY * view.worldScale + view.originY;
    b = world::unite(b, {px - 10 * u, py - 17 * u, 20 * u, 20 * u});
  }
  return world::grow(b, 2);
}

void WorldView::drawAvatar(const UserState& user, SpritePack& pack, const RenderModel& model, const View& view,
                           UiHitAreas& areas) {
  if (!noteAvatar(user, view, areas)) return;
  const float u = view.unit;
  const float ax = user.drawX * view.worldScale + view.originX;
  const float ay = user.drawY * view.worldScale + view.originY;
  const RectF r{view.snap(ax - 10 * u), view.snap(ay - 25 * u), 20 * u, 28 * u};
  fillEllipse(ax, ay + u, 8 * u, 3 * u, world::withAlpha(kShadow, 0.35f));
  const bool me = !model.myId.empty() && user.id == model.myId;
  if (me) drawEllipse(ax, ay + u, 9 * u, 4 * u, styleOf(".button.active").background, 1.8f);
  const auto pet = user.pet.empty() ? pack.pets.end() : pack.pets.find(user.pet);
  if (pet != pack.pets.end() && !pet->second.empty()) {
    const Bitmap& sheet = pet->second;
    // Frames 0 and 1 walk, 2 rests.
    const int64_t frame = user.petPhase == 0 ? 2 : world::wrap(world::truncInt(user.petPhase), 2);
    const float cw = static_cast<float>(sheet.width()) / 3;
    const SourceRect cell{static_cast<float>(frame) * cw, 0, static_cast<float>(frame + 1) * cw,
                          static_cast<float>(sheet.height())};
    const float px = user.petX * view.worldScale + view.originX;
    const float py = user.petY * view.worldScale + view.originY;
    fillEllipse(px, py, 7 * u, 2.2f * u, world::withAlpha(kShadow, 0.28f));
    drawSprite(sheet, {view.snap(px - 10 * u), view.snap(py - 17 * u), 20 * u, 18 * u}, user.petFacing != 0, 1,
               &cell);
  }
  drawPosed(user, pack, r, u);
  if (user.speaking) box({r.x - 2, r.y - 2, r.w + 4, r.h + 4}, ".speaking");
  else if (!model.hoverUser.empty() && user.id == model.hoverUser) box(r, ".selected");
}

void WorldView::drawPosed(const UserState& user, SpritePack& pack, const RectF& rect, float unit) {
  if (user.emote.empty()) {
    const bool walking = user.moving || std::fabs(user.x - user.drawX) + std::fabs(user.y - user.drawY) > 1;
    const int frame = walking ? static_cast<int>(world::truncInt(user.walkPhase) % 4) : 0;
    drawPerson(user, pack, rect, user.facing, frame);
    return;
  }
  const double t = static_cast<double>(clock.monotonicMs() - user.emoteStartMs) / 1000.0;
  const Pose pose = emotePose(user.emote, static_cast<float>(t));
  const float px = rect.x + 0.5f * rect.w, py = rect.y + 0.96f * rect.h; // the feet
  const Transform saved = saveTransform();
  // Each call applies before the ones made earlier: a point is scaled about
  // the feet, then turned, then moved.
  translate(pose.dx * unit, pose.dy * unit);
  rotateAbout(pose.angle, px, py);
  scaleAbout(pose.scaleX, pose.scaleY, px, py);
  drawPerson(user, pack, rect, pose.facing >= 0 ? pose.facing : user.facing, pose.frame >= 0 ? pose.frame : 0);
  restoreTransform(saved);
}

void WorldView::drawPerson(const UserState& user, SpritePack& pack, const RectF& rect, int facing, int frame) {
  const Bitmap sheet = sheetFor(user, pack);
  if (sheet.empty()) {
    fillRoundRect(rect, 6, memberColor(user.color));
    return;
  }
  // A cell of the 4 x 4 grid; values outside it wrap rather than read past
  // the sheet.
  const float fx = static_cast<float>(world::wrap(frame, 4)), fy = static_cast<float>(world::wrap(facing, 4));
  const float cw = static_cast<float>(sheet.width()) / 4, ch = static_cast<float>(sheet.height()) / 4;
  const SourceRect cell{fx * cw, fy * ch, (fx + 1) * cw, (fy + 1) * ch};
  drawSprite(sheet, rect, false, 1, &cell);
}

void WorldView::drawHead(const UserState& user, SpritePack& pack, float x, float y, float size, bool speaking) {
  if (speaking) box({x - 3, y - 3, size + 6, size + 6}, ".speaking");
  const RectF r{x, y, size, size};
  const Bitmap sheet = sheetFor(user, pack);
  if (sheet.empty()) {
    fillRoundRect(r, 4, memberColor(user.color));
    return;
  }
  // The head of the first front-facing frame: an 18 f square from (f, 0).
  const float f = static_cast<float>(sheet.width()) / 80;
  const SourceRect cell{f, 0, 19 * f, 18 * f};
  drawSprite(sheet, r, false, 1, &cell);
}

WorldView::Overlay WorldView::overlayOf(const UserState& user, const RenderModel& model, const View& view) {
  Overlay o;
  const RectF& vp = view.viewport;
  const float u = view.unit;
  const float ax = user.drawX * view.worldScale + view.originX;
  const float by = user.drawY * view.worldScale + view.originY;
  if (!(ax - 90 < vp.x + vp.w && ax + 90 > vp.x && by - 27 * u - 40 < vp.y + vp.h && by + 30 > vp.y)) return o;
  o.shown = true;
  const bool me = !model.myId.empty() && user.id == model.myId;
  const bool hovered = !model.hoverUser.empty() && user.id == model.hoverUser;
  o.key = me ? ".nametag.me" : ".nametag";
  o.name = utf8ToWide(user.name);
  o.showIcon = (user.muted || user.deafened) && !user.bot;
  const float w = world::tagWidth(textWidth(o.name, o.key), user);
  o.tag = {ax - w / 2, by - 27 * u - 16, w, 18};
  const Activity a = activityOf(user);
  if (a.text.empty() || !(a.playing || me || hovered)) return o;
  o.line = true;
  o.lineKey = o.key + (a.playing ? " .activity.playing" : " .activity");
  o.lineText = utf8ToWide(a.playing && !hovered ? user.game : a.text);
  const float lw = std::min(textWidth(o.lineText, o.lineKey) + 14, 240.0f);
  o.pill = {ax - lw / 2, by + 5 * u, lw, 16};
  return o;
}

RectF WorldView::Overlay::bounds() const {
  return world::grow(line ? world::unite(tag, pill) : tag, 2);
}

void WorldView::paintOverlay(const Overlay& o, const UserState& user) {
  box(o.tag, o.key);
  statusDot(user.status, o.tag.x + 9, o.tag.y + 9, 3.5f);
  const float iconRoom = o.showIcon ? 17.0f : 0.0f;
  text(o.name, {o.tag.x + 16, o.tag.y, o.tag.w - 20 - iconRoom, 18}, o.key, Align::Left);
  if (o.showIcon)
    icon(user.deafened ? "audio-off" : "mic-off", {o.tag.x + o.tag.w - 20, o.tag.y, 16, 18}, ".icon", 13);
  if (!o.line) return;
  box(o.pill, o.lineKey);
  text(o.lineText, o.pill, o.lineKey, Align::Center);
}

void WorldView::drawUserOverlay(const UserState& user, const RenderModel& model, const View& view) {
  const Overlay o = overlayOf(user, model, view);
  if (o.shown) paintOverlay(o, user);
}

void WorldView::statusDot(UserStatus status, float cx, float cy, float r) {
  const css::Style& s = styleOf(".status-" + statusToString(status));
  if (s.hidden) return;
  fillEllipse(cx, cy, r, r, s.background);
}

WorldView::Activity WorldView::activityOf(const UserState& user) const {
  if (!user.game.empty())
    return {"Jugando a " + user.game + " · " + elapsedText(user.gameSince, clock.unixMs()), true};
  if (!user.nowPlaying.empty()) return {"Escuchando " + user.nowPlaying, false};
  return {user.label, false};
}

} // namespace vl
