// Decor mode: picking up, placing and the verdict under the mouse, whether
// the mouse is over the map, a picture turned into furniture, and the floor
// and walls of the room the user stands in. The placement rules are the
// house's own; the host checks them again on what is sent.
#include "shell/app_window.h"

#include "model/catalog.h"
#include "model/map_grid.h"
#include "model/text.h"

#include <cmath>
#include <optional>

namespace vl {
namespace {

// The tile of a world coordinate; far outside the plan stays far outside
// (and a point that is no number lands there too) without overflowing.
int tileOf(float world) {
  const double t = std::floor(static_cast<double>(world) / MapGrid::kTileSize);
  if (!(t > -1e6)) return -1'000'000;
  if (t > 1e6) return 1'000'000;
  return static_cast<int>(t);
}

} // namespace

TileCoord AppWindow::footprintAt(const FurnitureDef& def, Vec2 point) const {
  const Vec2 world = hits.toWorld(point);
  return {tileOf(world.x) - (def.w - 1) / 2, tileOf(world.y) - def.h + 1};
}

void AppWindow::setDecorMode(bool on) {
  decorMode = on;
  decorKind.clear();
  decorMoveId.clear();
  decorFlip = false;
  fields[Field::DecorSearch].clear();
  if (focus == Field::DecorSearch) {
    focus = Field::None;
    walkKeys = {};
  }
}

bool AppWindow::overWorld(Vec2 point) const {
  if (view != MainView::House || wizardOn || modal != ModalKind::None || panel != PanelKind::None)
    return false;
  if (!hits.worldRect.contains(point.x, point.y) || inMinimap(point)) return false;
  return !(decorMode && hits.decorPanelRect.contains(point.x, point.y));
}

std::string AppWindow::propAt(Vec2 point) const {
  const PropArea* p = hits.propAt(point);
  return p ? p->propId : std::string();
}

std::string AppWindow::placementErrorAt(const HouseState& house, Vec2 point) const {
  const FurnitureDef* def = findFurniture(decorKind);
  if (!def) return {};
  const TileCoord at = footprintAt(*def, point);
  return house.whyCannotPlace(session.config.userId, *def, at.x, at.y, decorMoveId);
}

void AppWindow::onDecorClick(Vec2 point) {
  const HouseState copy = session.getStateCopy();
  const std::string& me = session.config.userId;

  if (const FurnitureDef* def = findFurniture(decorKind)) {
    const TileCoord at = footprintAt(*def, point);
    const std::string reason = copy.whyCannotPlace(me, *def, at.x, at.y, decorMoveId);
    if (!reason.empty()) {
      setToast(reason);
      return;
    }
    session.placeProp(decorKind, (static_cast<float>(at.x) + 0.5f) * MapGrid::kTileSize,
                      (static_cast<float>(at.y) + 0.5f) * MapGrid::kTileSize, decorFlip, decorMoveId);
    // A new piece stays selected for the next copy; a moved one is done.
    if (!decorMoveId.empty()) {
      decorKind.clear();
      decorMoveId.clear();
      decorFlip = false;
    }
    return;
  }

  const std::string propId = propAt(point);
  if (propId.empty()) return;
  for (const HouseProp& p : copy.props) {
    if (p.id != propId) continue;
    const TileRect t = p.tiles();
    const int room = static_cast<int>(HouseState::roomOfFootprint(p.def(), t.x, t.y));
    if (othersBedroom(copy, room)) {
      setToast("Ese cuarto es de otra persona");
      return;
    }
    decorKind = p.kind;
    decorMoveId = p.id;
    decorFlip = p.flip;
    return;
  }
}

void AppWindow::saveItem() {
  SharedFile item;
  item.kind = "prop";
  item.name = trimAscii(vl::wideToUtf8(fields[Field::ItemName].text));
  item.w = itemWidth;
  item.h = itemHeight;
  item.wall = itemWall;
  item.hash = session.shareFile(item, itemPictureBytes);
  closeModal();
  if (item.hash.empty()) {
    setToast("No se pudo compartir");
    return;
  }
  if (view != MainView::House || wizardOn) setView(MainView::House);
  setDecorMode(true);
  decorTab = 11;
  decorKind = item.propKind();
}

void AppWindow::paintRoom(bool floor, int32_t style) {
  int room = static_cast<int>(RoomId::Living);
  bool refused = false;
  RoomStyle current;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    const HouseState& house = session.replica;
    auto own = house.users.find(session.config.userId);
    if (own != house.users.end()) room = static_cast<int>(own->second.room);
    refused = othersBedroom(house, room);
    auto it = house.roomStyles.find(room);
    if (it != house.roomStyles.end()) current = it->second;
  }
  if (room == static_cast<int>(RoomId::Balcony)) {
    setToast("El patio no tiene piso ni paredes para cambiar");
    return;
  }
  if (refused) {
    setToast("Ese cuarto es de otra persona");
    return;
  }
  // A second click on the current choice goes back to the room's own look.
  int32_t& part = floor ? current.floor : current.wall;
  part = style == part ? -1 : style;
  JsonValue msg;
  msg["type"] = "ROOM_STYLE";
  msg["room"] = roomToString(static_cast<RoomId>(room));
  msg["floor"] = current.floor;
  msg["wall"] = current.wall;
  sendToHost(msg);
}

} // namespace vl
