// The connection page: its title and subtitle read off the recording for
// each state of the session, the internet switch's subtitle, and the ids of
// the guest's and the owner's layouts.

#include "tests/screens/settings_fixture.h"

#include "model/text.h"

#include <functional>
#include <string>
#include <vector>

namespace vl::test {
namespace {

// Every page here is drawn at this width, so the two column layouts come out at (640 - 16) / 2 =
// 312 each, the second starting at 328. The height decides how many address rows fit in the
// guest's list.
constexpr float kW = 640, kH = 420;

class NetworkPageTest : public SettingsTest {
protected:
  // Draws the page by itself at the origin, without the dialog's frame or tabs, so the rectangles
  // in these tests are offsets within the page.
  Shot network(const RenderModel& m, float h = kH) {
    return page([&](Renderer2D& r, WorldView::SpritePack&, UiHitAreas& a) { r.drawNetwork(m, {0, 0, kW, h}, a); });
  }
  // A session that is neither connected nor hosting, no member a host.
  RenderModel idle() {
    // Common starting point: each case sets just the flags it is about. Clearing every isHost
    // keeps a member flagged in the shared model from naming the room in a title, and
    // historyAvailable keeps the history suffix out of subtitles that don't ask for it.
    RenderModel m = model();
    m.hosting = m.connected = false;
    m.historyAvailable = true;
    for (auto& [id, u] : m.house.users) u.isHost = false;
    return m;
  }
  // The widths hang on kW, which network() uses for every page; the text is found by its place,
  // not by its words.
  std::string title(const Shot& s) { return textAt(s, {36, 9, kW - 190, 22}); }
  std::string subtitle(const Shot& s) { return textAt(s, {36, 30, kW - 190, 18}); }
};

using ModelChange = std::function<void(RenderModel&)>;

// The order under test is wrong key, hosting, connected, busy port, then the role. Cases set flags
// of lower rank as well, so a swapped check would give another title.
TEST_F(NetworkPageTest, TitleIsTheFirstStateThatHolds) {
  struct Case {
    const char* name;
    ModelChange set;
    std::string title;
  };
  const Case cases[] = {
      {"wrong key wins over everything",
       [](RenderModel& m) { m.wrongKey = m.connected = m.hosting = m.portBusy = true; },
       "La sala tiene otra clave: pedí un código nuevo"},
      {"hosting", [](RenderModel& m) { m.connected = m.hosting = true; }, "Tu sala está abierta en esta PC"},
      {"connected, no host flag",
       [](RenderModel& m) {
         // With no member flagged as host, the room's name falls back to sessionStatus.
         m.connected = true;
         m.sessionStatus = "Sur";
       },
       "En la sala de Sur"},
      {"connected, two flagged hosts: the last id",
       [](RenderModel& m) {
         // The status is set to a word that must not appear: a flagged member wins over it. Of
         // u_este and u_sur, the later id gives the name.
         m.connected = true;
         m.sessionStatus = "otro";
         m.house.users["u_este"].isHost = true;
         m.house.users["u_sur"].isHost = true;
       },
       "En la sala de Sur"},
      {"port busy",
       [](RenderModel& m) {
         // Role 2 alone would read as a closed room, so this also proves that the busy port comes
         // before the role.
         m.portBusy = true;
         m.port = 7744;
         m.role = 2;
       },
       "El puerto 7744 lo está usando otro programa"},
      {"guest", [](RenderModel& m) { m.role = 2; }, "La sala está cerrada"},
      {"owner, not yet open", [](RenderModel& m) { m.role = 1; }, "Abriendo la sala..."},
      {"no role", [](RenderModel& m) { m.role = 0; }, "Abriendo la sala..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderModel m = idle();
    c.set(m);
    EXPECT_EQ(title(network(m)), c.title);
  }
}

// A connected session's subtitle is built from parts: the cipher, the voice path, the ping and the
// history note, each shown on its own condition. An unconnected one has a waiting text by role in
// place of the first three.
TEST_F(NetworkPageTest, SubtitleByConnectionVoicePingAndHistory) {
  struct Case {
    const char* name;
    ModelChange set;
    std::string subtitle;
  };
  const Case cases[] = {
      {"hosting, udp: no ping on the host",
       [](RenderModel& m) {
         // The ping is given a value on purpose: the text must leave it out while hosting.
         m.connected = m.hosting = m.voiceUdp = true;
         m.pingMs = 12;
       },
       "Cifrado AES-256 · voz directa (UDP)"},
      {"joined, ping 0",
       [](RenderModel& m) {
         m.connected = true;
         // Zero is a real measurement and is shown as "0 ms"; the next case's -1 stands for none.
         m.pingMs = 0;
       },
       "Cifrado AES-256 · voz por la conexión principal · 0 ms"},
      {"joined, no measurement",
       [](RenderModel& m) {
         m.connected = true;
         m.pingMs = -1;
       },
       "Cifrado AES-256 · voz por la conexión principal"},
      {"joined, ping, short history",
       [](RenderModel& m) {
         m.connected = m.voiceUdp = true;
         m.pingMs = 48;
         m.historyAvailable = false;
       },
       "Cifrado AES-256 · voz directa (UDP) · 48 ms · sin historial largo"},
      {"guest waiting", [](RenderModel& m) { m.role = 2; }, "Entrás solo cuando la abran"},
      {"owner retrying, ping ignored",
       [](RenderModel& m) {
         // Without a connection the 30 ms must not show, yet the history note is still added.
         m.role = 1;
         m.pingMs = 30;
         m.historyAvailable = false;
       },
       "Reintenta solo cada segundo · sin historial largo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderModel m = idle();
    c.set(m);
    EXPECT_EQ(subtitle(network(m)), c.subtitle);
  }
}

// The switch being off or the room not being hosted hides the router's state, even at mapState 2.
// A missing key comes next, and only then does mapState choose the text; 0 and the unknown 9 fall
// back to the plain offer.
TEST_F(NetworkPageTest, InternetSwitchSubtitle) {
  struct Case {
    bool internet, hosting, key;
    int32_t mapState;
    std::string subtitle;
  };
  const std::string ask = "Le pide a tu router que deje pasar a quien tenga el código";
  const Case cases[] = {
      {false, true, true, 2, ask},
      {true, false, true, 2, ask},
      {true, true, false, 2, "Hace falta una clave para abrirla a internet"},
      {true, true, true, 1, "Hablando con tu router..."},
      {true, true, true, 2, "Abierta. Copiá el código ahora: ya lleva tu dirección de internet"},
      {true, true, true, 3, "Tu router no lo permite: usen Tailscale, o activá UPnP"},
      {true, true, true, 4, "Tu proveedor no te da una IP propia: usen Tailscale"},
      {true, true, true, 0, ask},
      {true, true, true, 9, ask},
  };
  for (const Case& c : cases) {
    // The trace is the four inputs run together: internet on, hosting, no key, state 2 reads
    // "1102".
    SCOPED_TRACE(std::to_string(c.internet) + std::to_string(c.hosting) + std::to_string(c.key) +
                 std::to_string(c.mapState));
    RenderModel m = idle();
    m.internet = c.internet;
    // Both flags move together, so the row that isn't hosting is a session with no connection at
    // all.
    m.hosting = m.connected = c.hosting;
    m.hasHouseKey = c.key;
    m.mapState = c.mapState;
    const Shot s = network(m);
    // The toggle's subtitle sits in its 48-high row at y 238.
    bool found = false;
    for (const DrawOp& op : s.ops)
      if (op.kind == DrawKind::Text && op.rect.y > 238 && op.rect.y < 286 && op.text == c.subtitle) found = true;
    EXPECT_TRUE(found) << c.subtitle;
    // The note about the key depends on hasHouseKey alone, so it is checked in every case,
    // whatever the switch says.
    EXPECT_NE(s.textOf(c.key ? u"Sin ella no se entra ni se lee nada de lo que viaja"
                             : u"Sin clave puede entrar cualquiera que encuentre la sala"),
              nullptr);
  }
}

// Role 2 gets the guest's layout; 0 and 1 share the owner's. Each role must show the common ids
// and its own, and none of the other's.
TEST_F(NetworkPageTest, GuestAndOwnerLayouts) {
  // With the numbers put in: v = 312, X2 = 328, o2 = 146 and C = 238. The origin stays in the sums
  // so they read like the layout's own.
  const float x = 0, y = 0, w = kW, v = (w - 16) / 2, X2 = x + v + 16, o2 = y + 146, C = y + 238;
  const std::vector<AreaCase> common = {
      {"reconnect", {x + w - 122, y + 12, 110, 34}},
      {"invite-copy", {x, y + 94, 220, 36}},
      {focusId(Field::InviteCode), {x, o2 + 20, v - 84, 36}},
      {"invite-use", {x + v - 76, o2 + 20, 76, 36}},
  };
  // Address rows are 36 apart from C + 64, each delete button 2 below its row's top: 304, then
  // 340.
  const std::vector<AreaCase> guest = {
      {"room:make", {X2, o2 + 20, v, 36}},
      {focusId(Field::PeerAddress), {x, C + 20, w - 92, 36}},
      {"peer:add", {x + w - 84, C + 20, 84, 36}},
      {"peer:del:0", {x + w - 34, C + 64 + 2, 30, 28}},
      {"peer:del:1", {x + w - 34, C + 100 + 2, 30, 28}},
  };
  // The key's field and button share the place where a guest has "room:make". The small "key:new"
  // ends at 162, just above the field's top at 166.
  const std::vector<AreaCase> owner = {
      {focusId(Field::RoomKey), {X2, o2 + 20, v - 84, 36}},
      {"key:set", {X2 + v - 76, o2 + 20, 76, 36}},
      {"key:new", {X2 + v - 76, o2 - 8, 76, 24}},
      {"toggle:internet", {x, C, w, 48}},
  };
  // expectNoAreas takes bare ids, so the rectangles are dropped.
  auto ids = [](const std::vector<AreaCase>& cases) {
    std::vector<std::string> out;
    for (const AreaCase& c : cases) out.push_back(c.id);
    return out;
  };
  for (const int32_t role : {0, 1, 2}) {
    SCOPED_TRACE(role);
    RenderModel m = idle();
    m.role = role;
    // Five addresses are more than the page has room for, which lets the guest branch check where
    // the list is cut.
    m.peers = {"192.168.1.50", "100.64.0.11", "10.0.0.3", "10.0.0.4", "10.0.0.5"};
    // Only role 2 has a code typed in, and there the button beside the field must be drawn active.
    m.fields[Field::InviteCode].text = role == 2 ? u"VL-ABC" : u"";
    const Shot s = network(m);
    expectAreas(s, common);
    EXPECT_EQ(keyOfBoxAt(s, {x + v - 76, o2 + 20, 76, 36}), role == 2 ? ".modal .button.active" : ".modal .button");
    if (role == 2) {
      expectAreas(s, guest);
      expectNoAreas(s, ids(owner));
      // kH 420: rows at 302, 338 and 374 would need 336, 372, 408 < 420; the
      // fourth (410) does not fit.
      expectNoAreas(s, {"peer:del:3"});
      EXPECT_NE(s.action("peer:del:2"), nullptr);
      EXPECT_EQ(textAt(s, {x + 14, C + 64, w - 60, 32}), "192.168.1.50");
    } else {
      expectAreas(s, owner);
      expectNoAreas(s, ids(guest));
      EXPECT_NE(s.textOf(u"Se guarda todo en esta PC. Tus IPs: 192.168.1.42, 100.64.0.10 · puerto 7744"), nullptr);
    }
  }
  // With no local address the list is empty and the sentence keeps its two spaces around it.
  RenderModel m = idle();
  m.localIps.clear();
  EXPECT_NE(network(m).textOf(u"Se guarda todo en esta PC. Tus IPs:  · puerto 7744"), nullptr);
}

} // namespace
} // namespace vl::test
