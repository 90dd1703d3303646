// What the user does to the house outside decor mode: clicks that walk,
// open a card or use furniture, the right-click mate, E, emotes, the own
// bedroom and the poster editor; and the nudges the session hands over.
#include "shell/app_window.h"

#include "model/catalog.h"
#include "model/map_grid.h"
#include "model/text.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vl {
namespace {

constexpr float kUseReach2 = 3025;  // 55 units
constexpr float kSeatReach2 = 2500; // 50 units
constexpr float kSeatTaken = 8;     // another member this close on both axes
constexpr int64_t kToastMs = 2600;

// Decides both what a left click uses instead of walking to and what useNearestProp considers.
bool isUsable(const HouseProp& p) {
  return p.def().switchable || p.kind.starts_with("heladera") || p.kind == "pizarra";
}

// The pointer leads into house.props. For the shared replica it holds only while the state lock is
// held; a caller that needs it longer must search its own copy.
const HouseProp* findProp(const HouseState& house, const std::string& id) {
  for (const HouseProp& p : house.props)
    if (p.id == id) return &p;
  return nullptr;
}

// Squared distance from p to the rectangle (0 inside it).
float distance2(Vec2 p, float left, float top, float right, float bottom) {
  // At most one of the two differences is positive. For a rectangle from 0 to 20, a point at 25
  // gives 5 and a point at 12 gives 0.
  const float dx = std::max({left - p.x, 0.0f, p.x - right});
  const float dy = std::max({top - p.y, 0.0f, p.y - bottom});
  return dx * dx + dy * dy;
}

void selectAll(TextField& f) {
  f.caret = f.text.size();
  f.anchor = 0;
}

} // namespace

// The result of the send is dropped, so callers are not told of a failure.
void AppWindow::sendToHost(const JsonValue& msg) { (void)session.client.sendText(msg.dump()); }

bool AppWindow::inMinimap(Vec2 p) const {
  const RectF& m = hits.minimapRect;
  // The width test also protects onWorldClick, which divides by it.
  return m.w > 0 && m.contains(p.x, p.y);
}

// Bedrooms are rooms 6 to 15. One with no owner counts as someone else's too, so for room 7
// without an owner this is true, and for room 3 it is false.
bool AppWindow::othersBedroom(const HouseState& house, int room) const {
  if (room < 6 || room > 15) return false;
  auto it = house.roomOwners.find(room);
  return it == house.roomOwners.end() || it->second.userId != session.config.userId;
}

// The minimap is tested first and works whatever the view or dialog. After that the order decides:
// decor mode, then an avatar, then usable furniture, then the floor as a place to walk to.
void AppWindow::onWorldClick(Vec2 point) {
  if (inMinimap(point)) {
    // One scale for both axes, taken from the width.
    const float s = MapGrid::kWorldW / hits.minimapRect.w;
    session.walkTo(s * (point.x - hits.minimapRect.x), s * (point.y - hits.minimapRect.y));
    return;
  }
  if (view != MainView::House || wizardOn || modal != ModalKind::None || panel != PanelKind::None)
    return;
  if (!hits.worldRect.contains(point.x, point.y)) return;
  if (decorMode) {
    // The panel's own areas handle clicks on it.
    if (!hits.decorPanelRect.contains(point.x, point.y)) onDecorClick(point);
    return;
  }
  if (const AvatarArea* avatar = hits.avatarAt(point)) {
    openCard(avatar->userId); // a member who left meanwhile opens nothing
    return;
  }
  const std::string propId = propAt(point);
  bool use = false;
  if (!propId.empty()) {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    const HouseProp* p = findProp(session.replica, propId);
    // Only the answer leaves this block. useProp locks the same mutex itself, so calling it from
    // in here would deadlock.
    use = p && isUsable(*p);
  }
  if (use) {
    useProp(propId);
    return;
  }
  const Vec2 at = hits.toWorld(point);
  session.walkTo(at.x, at.y);
}

void AppWindow::onRightClick(int x, int y) {
  const float scale = dpiScale();
  // The mouse arrives in pixels, while the hit areas are in unscaled units.
  const Vec2 point{static_cast<float>(x) / scale, static_cast<float>(y) / scale};
  const bool onMap = view == MainView::House && !wizardOn && modal == ModalKind::None &&
                     panel == PanelKind::None && hits.worldRect.contains(point.x, point.y) &&
                     !inMinimap(point) &&
                     !(decorMode && hits.decorPanelRect.contains(point.x, point.y));
  if (!onMap || hits.actionAt(point)) return;

  if (!decorMode) {
    const AvatarArea* avatar = hits.avatarAt(point);
    // The own avatar is skipped, so nobody sends a mate to themselves.
    if (avatar && avatar->userId != session.config.userId) {
      session.sendNudge(avatar->userId, "mate");
      setToast("Mandaste un mate");
    }
  } else if (!decorKind.empty() || !decorMoveId.empty()) {
    // While something is being placed or moved, the right click cancels that and removes nothing.
    // Removing furniture takes a further click with empty hands.
    decorKind.clear();
    decorMoveId.clear();
    decorFlip = false;
  } else {
    const std::string propId = propAt(point);
    if (!propId.empty()) {
      // A full copy keeps the found prop valid through the room check without holding the lock.
      const HouseState copy = session.getStateCopy();
      if (const HouseProp* p = findProp(copy, propId)) {
        const TileRect t = p->tiles();
        const int room = static_cast<int>(HouseState::roomOfFootprint(p->def(), t.x, t.y));
        if (othersBedroom(copy, room)) {
          setToast("Ese cuarto es de otra persona");
        } else {
          // The removal is requested from the host; the local replica is not changed here.
          JsonValue msg;
          msg["type"] = "PROP_REMOVE";
          msg["propId"] = propId;
          sendToHost(msg);
        }
      }
    }
  }
  if (port.invalidate) port.invalidate();
}

// Usable furniture comes first and seats are tried only if none is in reach, so a fridge 54 units
// away wins over a chair at 10.
void AppWindow::useNearestProp() {
  HouseState copy;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    copy = session.replica;
  }
  const std::string& me = session.config.userId;
  auto own = copy.users.find(me);
  if (own == copy.users.end()) return;
  const Vec2 at{own->second.x, own->second.y};

  const HouseProp* nearest = nullptr;
  float best = kUseReach2;
  for (const HouseProp& p : copy.props) {
    if (!isUsable(p)) continue;
    const TileRect t = p.tiles();
    // Tiles are 20 units wide. A prop at tile 3 with width 2 spans 60 to 100; from x 130 in the
    // same row the squared distance is 900, well within 3025.
    const float d = distance2(at, static_cast<float>(t.x) * 20, static_cast<float>(t.y) * 20,
                              static_cast<float>(t.x + t.w) * 20, static_cast<float>(t.y + t.h) * 20);
    // Strictly less, so a prop at exactly 55 units is out of reach and of two equally near the
    // first in the list stays.
    if (d < best) {
      best = d;
      nearest = &p;
    }
  }
  if (nearest) {
    // useProp looks the id up again in the live replica, so a prop removed since the copy was made
    // does nothing.
    useProp(nearest->id);
    return;
  }

  // Sit down: one spot in front of every column of a seat.
  std::optional<Vec2> seat;
  best = kSeatReach2;
  for (const HouseProp& p : copy.props) {
    const FurnitureDef& def = p.def();
    if (def.category != "Asientos") continue;
    const TileRect t = p.tiles();
    // The spot lies just below a solid seat, or slightly inside one that can be walked on. For a
    // seat whose bottom edge is at 120 that gives 120.5 or 116.
    const float sy = static_cast<float>(t.y + t.h) * 20 + (def.solid ? 0.5f : -4.0f);
    for (int i = t.x; i < t.x + t.w; ++i) {
      const Vec2 spot{(static_cast<float>(i) + 0.5f) * 20, sy};
      // Both axes must be within 8 units for a spot to be taken. The own user is left out,
      // otherwise standing on a spot would block it.
      const bool taken = std::any_of(copy.users.begin(), copy.users.end(), [&](const auto& entry) {
        return entry.first != me && std::fabs(entry.second.x - spot.x) <= kSeatTaken &&
               std::fabs(entry.second.y - spot.y) <= kSeatTaken;
      });
      if (taken) continue;
      const float dx = spot.x - at.x, dy = spot.y - at.y;
      const float d = dx * dx + dy * dy;
      if (d < best) {
        best = d;
        seat = spot;
      }
    }
  }
  if (!seat) return;
  session.teleport(seat->x, seat->y);
  // Applied locally as well as sent, so the pose doesn't have to wait for a reply.
  session.applyEmote(me, "sentado");
  session.sendSimple("EMOTE", "emote", "sentado");
}

// The kind is copied out under the lock and the rest runs without it. A fridge opens a dialog in
// this window; anything else is a request to the host.
void AppWindow::useProp(const std::string& propId) {
  std::optional<std::string> kind;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    if (const HouseProp* p = findProp(session.replica, propId)) kind = p->kind;
  }
  if (!kind) return;
  if (kind->starts_with("heladera")) {
    modal = ModalKind::Fridge;
    // Keys still marked as held would keep walkStep moving the character behind the dialog.
    walkKeys = {};
    // The text is selected only when the focus arrives, so a field already being edited keeps its
    // caret.
    if (focus != Field::Note) {
      focus = Field::Note;
      selectAll(fields[Field::Note]);
    }
    return;
  }
  JsonValue msg;
  msg["type"] = "PROP_INTERACT";
  msg["propId"] = propId;
  sendToHost(msg);
}

void AppWindow::playEmote(const std::string& emote) {
  panel = PanelKind::None;
  if (modal == ModalKind::Search) closeModal();
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    auto it = session.replica.users.find(session.config.userId);
    if (it != session.replica.users.end()) {
      UserState& own = it->second;
      // A character with a path left keeps walking during the emote; without one the moving flag
      // is cleared.
      if (own.path.empty()) own.moving = false;
      own.emote = emote;
      own.emoteStartMs = clock.steadyNow();
    }
  }
  // Sent after the block above has released the state lock.
  session.sendSimple("EMOTE", "emote", emote);
  bumpActivity();
}

void AppWindow::goToMyRoom() {
  std::optional<Vec2> spot;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    const std::string& me = session.config.userId;
    for (const auto& [room, owner] : session.replica.roomOwners) {
      if (room >= 6 && room <= 15 && owner.userId == me) {
        // The spot is worked out under the lock and the walk starts after it. The first bedroom
        // owned ends the search.
        spot = session.replica.freeSpot(room, me);
        break;
      }
    }
  }
  if (spot)
    session.walkTo(spot->x, spot->y);
  else
    setToast("No quedan cuartos libres. El host puede liberar uno con /liberar <n>");
}

void AppWindow::openPoster(const std::string& slot) {
  // Any slot name other than living selects the gaming poster.
  posterSlot = slot == "living" ? "living" : "gaming";
  TextField& title = fields[Field::PosterTitle];
  TextField& phrase = fields[Field::PosterPhrase];
  // Cleared before the lookup, so a slot with no poster opens with empty fields and not with the
  // text of the one edited before.
  title.clear();
  phrase.clear();
  std::optional<WallPoster> poster;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    for (const WallPoster& p : session.replica.posters)
      if (p.slotId == posterSlot) {
        poster = p;
        break;
      }
  }
  if (poster) {
    title.set(utf8ToWide(poster->title));
    phrase.set(utf8ToWide(poster->subtitle));
    posterPreset = poster->presetIdx;
  }
  modal = ModalKind::Poster;
  walkKeys = {};
  if (focus != Field::PosterTitle) {
    focus = Field::PosterTitle;
    selectAll(title);
  }
}

// The session's receiving thread: reads the own status under the state
// lock and the published sounds switch, never the window's own state.
void AppWindow::onNudge(const NudgeEvent& nudge) {
  const bool forMe = nudge.toId == session.config.userId;
  if (forMe) {
    UserStatus status;
    {
      std::lock_guard<std::mutex> lock(session.stateMutex);
      status = session.localUser.status;
    }
    // Do not disturb silences the chime only; the nudge is still listed and its toast still shown.
    if (status != UserStatus::Dnd && chatOptionsSounds) voice.startChime();
  }
  {
    std::lock_guard<std::mutex> lock(toastMutex);
    // Nudges between other members are listed too. The toast needs one addressed to the own user
    // and a gesture that findGesture knows.
    nudges.push_back(nudge);
    const GestureDef* gesture = findGesture(nudge.kind);
    if (forMe && gesture) {
      toast = nudge.fromName + " " + std::string(gesture->message);
      toastUntilMs = clock.steadyNow() + kToastMs;
    }
  }
  // Called once toastMutex is free, so the woken thread can take it straight away in its tick or
  // paint.
  wakeUiThread();
}

} // namespace vl
