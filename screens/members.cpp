// The member list at the chat view's right edge: players first, then the
// others, then the bots, each a row with head, status, tag and activity.

#include "screens/layout.h"
#include "screens/renderer.h"

#include "model/text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vl {

namespace {

// The bot test comes first, so a bot with a game still goes to the last group.
int rankOf(const UserState& u) {
  if (u.bot) return 2;
  return u.game.empty() ? 1 : 0;
}

} // namespace

void Renderer2D::drawMembers(const RenderModel& model, SpritePack& pack, const RectF& r, UiHitAreas& areas) {
  box(r, ".members");
  std::vector<const UserState*> rows;
  rows.reserve(model.house.users.size());
  int64_t people = 0;
  // The rows point into the model's map, which must not change while they are in use. Bots get a
  // row but are not counted in the heading.
  for (const auto& [id, u] : model.house.users) {
    rows.push_back(&u);
    if (!u.bot) ++people;
  }
  text(u"EN LÍNEA · " + decimal16(people), {r.x + 18, r.y + 14, r.w - 30, 16}, ".members .heading", Align::Left);
  if (rows.empty()) return;
  // Being stable, the sort keeps the map's order inside each group, so rows do not jump between
  // frames.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const UserState* a, const UserState* b) { return rankOf(*a) < rankOf(*b); });

  // Read once, so all the elapsed times in a frame agree.
  const int64_t now = clock.unixMs();
  float y = r.y + 36;
  for (const UserState* u : rows) {
    const std::string id = "user:" + u->id;
    const RectF row{r.x + 8, y, r.w - 16, 46};
    std::string key = ".members .member";
    if (hovered(model, id)) key += ":hover";
    box(row, key);
    drawHead(*u, pack, r.x + 17, y + 7, 32, u->speaking);
    statusDot(u->status, r.x + 48, y + 38, 5);
    const bool streams = !u->stream.empty();
    // Room kept free for the tag: in a list 240 wide the name ends at 186 and the live tag starts
    // at 190.
    const float tagRoom = u->isHost || streams || u->bot ? 38.0f : 0.0f;
    text(utf8ToWide(u->name), {r.x + 60, y + 5, r.w - 76 - tagRoom, 19}, key + " .name", Align::Left);
    // One tag at most: a stream comes before BOT, and BOT before HOST.
    if (streams) {
      const RectF live{r.x + r.w - 50, y + 8, 34, 14};
      box(live, ".live");
      text(u"VIVO", live, ".live", Align::Center);
    } else if (u->bot || u->isHost) {
      const RectF tag{r.x + r.w - 46, y + 8, 30, 14};
      box(tag, ".tag");
      text(u->bot ? u"BOT" : u"HOST", tag, ".tag", Align::Center);
    }
    const RectF activity{r.x + 60, y + 23, r.w - 74, 16};
    if (!u->game.empty())
      text(leftToRight(utf8ToWide(u->game + " · " + elapsedText(u->gameSince, now))), activity,
           key + " .activity.playing", Align::Left);
    else
      text(utf8ToWide(activityOf(*u).text), activity, key + " .activity", Align::Left);
    areas.add(id, row);
    // Rows are 46 high, which leaves a gap of 2 that belongs to no row.
    y += 48;
  }
}

} // namespace vl
