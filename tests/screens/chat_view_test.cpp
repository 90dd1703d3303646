// The chat view through whole frames of the screenshot dump's chat model:
// the sidebar's rows, scrolling and voice panel, the message list's grouping,
// mentions, links, hover buttons and clipping, the typing line, and the
// member list's order, tags and activities.

#include "shell/qa_fixture.h"
#include "tests/screens/golden.h"
#include "tests/screens/screens_fixture.h"

#include "model/text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <string>
#include <tuple>
#include <vector>

namespace vl::test {
namespace {

bool hasAction(const Shot& s, std::string_view id) { return s.action(id) != nullptr; }

std::vector<std::string> idsWithPrefix(const Shot& s, std::string_view prefix) {
  std::vector<std::string> out;
  for (const HitArea& a : s.areas.actions)
    if (a.id.rfind(prefix, 0) == 0) out.push_back(a.id);
  return out;
}

// Texts drawn with a key that ends in suffix, in drawing order.
std::vector<std::string> textsWithKeySuffix(const Shot& s, std::string_view suffix) {
  std::vector<std::string> out;
  for (const DrawOp& op : s.ops)
    if ((op.kind == DrawKind::Text) && op.key.size() >= suffix.size() &&
        op.key.compare(op.key.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(op.text);
  return out;
}

// The key of the box drawn exactly under a message's block area.
std::string blockKey(const Shot& s, std::string_view id) {
  const HitArea* a = s.action(id);
  if (!a) return {};
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Box && op.key.rfind(".chat .message", 0) == 0 && op.rect.x == a->rect.x &&
        op.rect.y <= a->rect.y && op.rect.y + op.rect.h >= a->rect.y + a->rect.h)
      return op.key;
  return {};
}

// A clock whose local time runs offsetHours from UTC, whatever TZ says.
Clock offsetClock(ManualClock& base, int offsetHours) {
  Clock c = base.clock();
  c.localTime = [offsetHours](int64_t ms) {
    LocalTime out;
    const int64_t secs = ms / 1000 - (ms % 1000 < 0 ? 1 : 0) + int64_t(offsetHours) * 3600;
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.weekday = tm.tm_wday;
    out.yearDay = tm.tm_yday;
    return out;
  };
  return c;
}

ChatMessage message(uint64_t id, std::string author, std::string text, int64_t ts) {
  ChatMessage m;
  m.id = id;
  m.channel = "general";
  m.authorId = author;
  m.author = author == "u_norte" ? "Norte" : author == "u_sur" ? "Sur" : author;
  m.text = std::move(text);
  m.ts = ts;
  return m;
}

class ChatViewTest : public ScreenTest {
protected:
  RenderModel chat() { return qa::chatModel(clock.clock()); }
};

TEST_F(ChatViewTest, TheDumpsChatAtFullSize) {
  const Shot s = shot(chat());
  ASSERT_TRUE(s.ok());

  // Separators before message 1 (yesterday) and message 3 (today) only.
  std::vector<const DrawOp*> days;
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Text && op.key == ".chat .day") days.push_back(&op);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0]->text, "Hoy");          // drawn newest first
  EXPECT_EQ(days[1]->text, "14 de enero");
  ASSERT_TRUE(hasAction(s, "msg:1") && hasAction(s, "msg:3"));
  // The day text sits 33 above its message's block (separator 34, gap 8).
  EXPECT_NEAR(days[0]->rect.y, s.action("msg:3")->rect.y - 33, 0.01);
  EXPECT_NEAR(days[1]->rect.y, s.action("msg:1")->rect.y - 33, 0.01);

  // The hovered own message: Copiar, Editar, Borrar, the last 20 from the edge.
  const RectF col{292, 0, 596, 740};
  std::vector<const HitArea*> buttons;
  for (const HitArea& a : s.areas.actions)
    if (a.id == "msg-copy:2" || a.id == "msg-edit:2" || a.id == "msg-del:2") buttons.push_back(&a);
  ASSERT_EQ(buttons.size(), 3u);
  std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->rect.x < b->rect.x; });
  EXPECT_EQ(buttons[0]->id, "msg-copy:2");
  EXPECT_EQ(buttons[1]->id, "msg-edit:2");
  EXPECT_EQ(buttons[2]->id, "msg-del:2");
  EXPECT_NEAR(buttons[2]->rect.x + buttons[2]->rect.w, col.x + col.w - 20, 0.01);
  EXPECT_EQ(blockKey(s, "msg:2"), ".chat .message:hover");
  for (const char* other : {"msg-copy:1", "msg-copy:3"}) EXPECT_FALSE(hasAction(s, other));

  // Message 5 mentions the user and its link starts at UTF-16 unit 24.
  EXPECT_EQ(blockKey(s, "msg:5"), ".chat .message.mentioned");
  EXPECT_EQ(blockKey(s, "msg:4"), ".chat .message");
  EXPECT_EQ(idsWithPrefix(s, "link:"), std::vector<std::string>{"link:5:24"});

  EXPECT_TRUE(s.textOf(u"\u200ESur está escribiendo..."));

  // The sidebar at its top: rooms 0 to 3 and the stream mark; the patio
  // starts at the list's bottom, so it and the own bedroom record nothing.
  EXPECT_EQ(idsWithPrefix(s, "voice:"), (std::vector<std::string>{"voice:0", "voice:1", "voice:2", "voice:3"}));
  EXPECT_TRUE(hasAction(s, "watch:u_6"));
  EXPECT_FLOAT_EQ(s.areas.sidebarMaxScroll, 70);
  expectRect(s.areas.sidebarListRect, {60, 0, 232, 648});

  RenderModel scrolled = chat();
  scrolled.sidebarScroll = 70;
  const Shot t = shot(scrolled);
  EXPECT_TRUE(hasAction(t, "voice:4"));
  EXPECT_TRUE(hasAction(t, "voice:6"));
  expectRect(t.action("voice:4")->rect, {70, 578, 212, 28});
  for (const Shot* x : {&s, &t}) {
    EXPECT_FALSE(hasAction(*x, "voice:5")); // the empty hall
    EXPECT_FALSE(hasAction(*x, "voice:7")); // somebody else's bedroom
  }
  EXPECT_TRUE(t.textOf(u"Cuarto de Norte"));
}

TEST_F(ChatViewTest, TheDumpsChatInASmallWindow) {
  const Shot s = shot(chat(), 560, 420);
  ASSERT_TRUE(s.ok());
  EXPECT_FALSE(s.boxWithKey(".members"));
  EXPECT_FLOAT_EQ(s.areas.sidebarListRect.w, 180);
  const RectF col{240, 0, 320, 420};
  expectRect(s.areas.chatListRect, {col.x, 46, col.w, 308});
  ASSERT_TRUE(hasAction(s, "msg:6"));
  const RectF six = s.action("msg:6")->rect;
  EXPECT_NEAR(six.y + six.h, 420 - 66 - 10, 0.01);
  EXPECT_GT(s.areas.chatMaxScroll, 0);
  // The oldest messages lie wholly above the list: nothing of them is
  // clickable, not even the hovered one's buttons.
  for (const char* id : {"msg:1", "msg:2", "user:u_sur", "msg-copy:2", "msg-edit:2", "msg-del:2"})
    EXPECT_FALSE(hasAction(s, id)) << id;
  for (const HitArea& a : s.areas.actions)
    if (a.id.rfind("msg", 0) == 0 || a.id.rfind("link:", 0) == 0 || a.id.rfind("user:", 0) == 0) {
      if (a.rect.x < col.x) continue; // the sidebar's member rows
      EXPECT_GE(a.rect.y, 46) << a.id;
      EXPECT_LE(a.rect.y + a.rect.h, 354) << a.id;
    }
}

TEST_F(ChatViewTest, HeadersAndDaySeparators) {
  // Local time three hours behind UTC: 02:59 and 03:01 UTC lie on two days.
  renderer->clock = offsetClock(clock, -3);
  const int64_t t0 = kMidday - 3600'000;
  const int64_t midnight = 1'768'446'000'000; // 2026-01-15 03:00 UTC, local midnight
  struct Case {
    const char* name;
    std::string secondAuthor;
    int64_t first, second;
    int headers, separators;
  };
  const Case cases[] = {
      {"five minutes to the ms", "u_norte", t0, t0 + 300'000, 1, 1},
      {"one ms more", "u_norte", t0, t0 + 300'001, 2, 1},
      {"another author", "u_sur", t0, t0 + 1000, 2, 1},
      {"local midnight", "u_norte", midnight - 60'000, midnight + 60'000, 2, 2},
      {"UTC midnight is no local midnight", "u_norte", 1'768'435'140'000, 1'768'435'260'000, 1, 1},
      {"a year apart on the same date", "u_norte", kMidday - 365LL * 86'400'000, kMidday, 2, 2},
      {"an older stamp after a newer one", "u_norte", t0, t0 - 10 * 60'000, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderModel m = chat();
    m.hoverId.clear();
    m.house.chat = {message(1, "u_norte", "uno", c.first), message(2, c.secondAuthor, "dos", c.second)};
    const Shot s = shot(m);
    EXPECT_EQ(int(textsWithKeySuffix(s, " .author").size()), c.headers);
    EXPECT_EQ(int(textsWithKeySuffix(s, ".chat .day").size()), c.separators);
    // Each header's author area, left in the message column.
    size_t authors = 0;
    for (const HitArea& a : s.areas.actions) authors += a.id.rfind("user:", 0) == 0 && a.rect.x == 310;
    EXPECT_EQ(int(authors), c.headers);
  }

  // Time stamps at both ends of int64 on one local day: compared without
  // overflow.
  const Clock offset = renderer->clock;
  renderer->clock.localTime = [](int64_t) { return LocalTime{2026, 1, 15, 12, 0, 0, 4, 14}; };
  for (const auto& [a, b, headers] : {std::tuple{INT64_MIN, INT64_MAX, 2}, std::tuple{INT64_MAX, INT64_MIN, 1}}) {
    RenderModel m = chat();
    m.house.chat = {message(1, "u_norte", "uno", a), message(2, "u_norte", "dos", b)};
    EXPECT_EQ(int(textsWithKeySuffix(shot(m), " .author").size()), headers) << a;
  }
  renderer->clock = offset;

  // The day text: "Hoy" only for today's date in the same year.
  RenderModel m = chat();
  m.house.chat = {message(1, "u_norte", "uno", kMidday - 365LL * 86'400'000), message(2, "u_norte", "dos", kMidday)};
  const Shot s = shot(m);
  EXPECT_EQ(textsWithKeySuffix(s, ".chat .day"), (std::vector<std::string>{"Hoy", "15 de enero de 2025"}));
  // The header's time is local: 09:00 three hours behind midday UTC.
  EXPECT_TRUE(s.textOf(u"09:00"));
}

TEST_F(ChatViewTest, MentionsLinksAndHoverButtons) {
  struct Case {
    const char* name;
    std::string author;
    std::string text;
    uint64_t id;
    bool hosting;
    bool mentioned;
    std::vector<std::string> buttons; // left to right
  };
  const Case cases[] = {
      {"@todos by another", "u_sur", "@todos a jugar", 7, false, true, {"msg-copy:7"}},
      {"@todos by the user", "u_norte", "@todos a jugar", 7, false, false, {"msg-copy:7", "msg-edit:7", "msg-del:7"}},
      {"the user's name in any case", "u_sur", "che @NORTE veni", 7, true, true, {"msg-copy:7", "msg-del:7"}},
      {"another member's name", "u_sur", "che @Sur veni", 7, false, false, {"msg-copy:7"}},
      {"no at sign", "u_sur", "Norte veni", 7, false, false, {"msg-copy:7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderModel m = chat();
    m.hosting = c.hosting;
    m.house.chat = {message(c.id, c.author, c.text, kMidday)};
    m.hoverId = "msg:" + std::to_string(c.id);
    const Shot s = shot(m);
    EXPECT_EQ(blockKey(s, m.hoverId), c.mentioned ? ".chat .message.mentioned:hover" : ".chat .message:hover");
    std::vector<const HitArea*> got;
    for (const HitArea& a : s.areas.actions)
      if (a.id.rfind("msg-", 0) == 0) got.push_back(&a);
    std::sort(got.begin(), got.end(), [](auto* a, auto* b) { return a->rect.x < b->rect.x; });
    std::vector<std::string> ids;
    for (const HitArea* a : got) ids.push_back(a->id);
    EXPECT_EQ(ids, c.buttons);
  }

  // Hovering a link does not light its message; its Copiar button does.
  for (const auto& [hover, lit] : {std::pair{"link:7:0", false}, std::pair{"msg-copy:7", true}}) {
    RenderModel m = chat();
    m.house.chat = {message(7, "u_sur", "https://ejemplo.com/x", kMidday)};
    m.hoverId = hover;
    const Shot s = shot(m);
    EXPECT_EQ(blockKey(s, "msg:7"), lit ? ".chat .message:hover" : ".chat .message") << hover;
  }

  // A message without an id: coloured but no areas, no buttons, no link.
  RenderModel m = chat();
  m.house.chat = {message(0, "u_sur", "mirá https://ejemplo.com/x", kMidday)};
  m.hoverId = "msg:0";
  const Shot s = shot(m);
  EXPECT_TRUE(idsWithPrefix(s, "msg").empty());
  EXPECT_TRUE(idsWithPrefix(s, "link:").empty());
  EXPECT_EQ(s.actionCount("user:u_sur"), 3u); // sidebar row, header and member row

  // A link over several lines gives one rectangle per line, at most 8.
  for (const auto& [length, lo, hi] : {std::tuple{160, 2u, 7u}, std::tuple{1500, 8u, 8u}}) {
    RenderModel wide = chat();
    wide.chatScroll = 0;
    wide.house.chat = {message(8, "u_sur", "x https://ejemplo.com/" + std::string(size_t(length), 'a'), kMidday)};
    const Shot w = shot(wide, 1120, 1400);
    EXPECT_GE(w.actionCount("link:8:2"), lo) << length;
    EXPECT_LE(w.actionCount("link:8:2"), hi) << length;
  }
}

TEST_F(ChatViewTest, RowsHalfHiddenAndHidden) {
  // The gaming room's first member row starts at 228; scrolled by 242 it
  // shows its lower 14 DIPs, by 300 nothing.
  struct Case {
    float scroll;
    bool recorded;
    RectF rect;
  };
  for (const Case& c : {Case{0, true, {84, 228, 198, 28}}, Case{242, true, {84, 0, 198, 14}}, Case{300, false, {}}}) {
    SCOPED_TRACE(c.scroll);
    RenderModel m = chat();
    m.sidebarScroll = c.scroll;
    const Shot s = shot(m);
    const HitArea* row = nullptr;
    for (const HitArea& a : s.areas.actions)
      if (a.id == "user:u_10" && a.rect.x < 292) row = &a;
    EXPECT_EQ(row != nullptr, c.recorded);
    if (row) expectRect(row->rect, c.rect);
    // Skipped rows draw nothing either.
    const bool drawn = std::any_of(s.ops.begin(), s.ops.end(), [](const DrawOp& op) {
      return op.kind == DrawKind::Text && op.text == "Amigo 10" && op.rect.x < 292;
    });
    EXPECT_EQ(drawn, c.recorded);
  }

  // Scrolled so that the newest message shows only its top 20 DIPs above
  // the list's bottom (354 in a 420 high window).
  RenderModel m = chat();
  m.hoverId.clear();
  const RectF six = shot(m, 560, 420).action("msg:6")->rect;
  m.chatScroll = 354 - 20 - six.y;
  const Shot half = shot(m, 560, 420);
  ASSERT_TRUE(hasAction(half, "msg:6"));
  expectRect(half.action("msg:6")->rect, {six.x, 334, six.w, 20});
}

TEST_F(ChatViewTest, TheVoicePanel) {
  struct Case {
    const char* name;
    bool connected, megaphone;
    RoomId room; // the user's
    std::u16string title, line;
  };
  auto patio = [](RenderModel& m) {
    // Two within 240 units (one exactly at it), one just beyond, a bot near.
    auto put = [&](const char* id, float x, float y) {
      UserState& u = m.house.users[id];
      u.room = RoomId::Balcony;
      u.x = x;
      u.y = y;
    };
    put("u_norte", 1000, 300);
    put("u_5", 1240, 300);
    put("u_6", 1000, 100);
    put("u_7", 1000, 540.5f);
    put("bot:1", 1010, 300);
  };
  const Case cases[] = {
      {"in the gaming room", true, false, RoomId::Gaming, u"Gaming Room", u"Te escuchan 6 personas"},
      {"megaphone", true, true, RoomId::Gaming, u"Megáfono: toda la casa", u"Te escuchan 9 personas"},
      {"patio within 240", true, false, RoomId::Balcony, u"Patio", u"Te escuchan 2 personas"},
      {"alone in the study", true, false, RoomId::Study, u"Estudio", u"Nadie te escucha"},
      {"disconnected", false, true, RoomId::Gaming, u"Sin conexión", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderModel m = chat();
    m.connected = c.connected;
    m.megaphone = c.megaphone;
    if (c.room == RoomId::Balcony) patio(m);
    if (c.room == RoomId::Study) {
      m.house.users["u_norte"].room = RoomId::Study;
      m.house.users.erase("u_este");
    }
    const Shot s = shot(m);
    const auto titles = textsWithKeySuffix(s, ".voice-panel .title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], wideToUtf8(c.title));
    const auto lines = textsWithKeySuffix(s, ".voice-panel .dim");
    EXPECT_EQ(lines.size(), c.line.empty() ? 0u : 1u);
    if (!lines.empty()) {
      EXPECT_EQ(lines[0], wideToUtf8(c.line));
    }
  }
  {
    // One listener in the patio.
    RenderModel m = chat();
    patio(m);
    m.house.users["u_6"].room = RoomId::Gaming;
    m.house.users["u_5"].x = 1100;
    m.house.users["u_norte"].x = 1000;
    m.house.users["u_7"].y = 300 + 241;
    const Shot s = shot(m);
    EXPECT_TRUE(s.textOf(u"Te escucha 1 persona"));
  }

  // The five buttons spread over 212 DIPs and the microphone bar.
  struct Level {
    float level;
    bool muted;
    float bar; // 0: none
  };
  for (const Level& l : {Level{0.02f, false, 0}, Level{0.5f, false, 11}, Level{3, false, 22}, Level{0.5f, true, 0}}) {
    SCOPED_TRACE(l.level);
    RenderModel m = chat();
    m.micLevel = l.level;
    m.muted = l.muted;
    const Shot s = shot(m);
    const float xs[] = {70, 114.5f, 159, 203.5f, 248};
    const char* ids[] = {"mic", "deaf", "panel:sounds", "share", "settings:3"};
    for (int k = 0; k < 5; ++k) {
      ASSERT_TRUE(hasAction(s, ids[k]));
      expectRect(s.action(ids[k])->rect, {xs[k], 698, 34, 34});
    }
    const DrawOp* bar = nullptr;
    for (const DrawOp& op : s.ops)
      if (op.kind == DrawKind::FillRoundRect && op.rect.x == 76 && op.rect.y == 727) bar = &op;
    EXPECT_EQ(bar != nullptr, l.bar > 0);
    if (bar) {
      EXPECT_FLOAT_EQ(bar->rect.w, l.bar);
    }
  }
}

TEST_F(ChatViewTest, ChannelsRoomsAndMemberRows) {
  RenderModel m = chat();
  m.unread = {0, 120, 0, 0};
  m.channel = 1;
  m.hoverId = "channel:2";
  m.house.users["u_5"].room = RoomId::Hall;
  m.house.users["u_7"].stream = "Mi pantalla";
  m.house.users["u_norte"].stream = "Lo mío";
  m.house.users["bot:1"].muted = true;
  m.house.users["u_8"].muted = m.house.users["u_8"].deafened = true;
  m.house.users["u_9"].muted = true;
  m.house.roomOwners[8] = {"u_norte", "Norte"}; // a second bedroom: only the lowest counts
  m.sidebarScroll = 200;
  const Shot s = shot(m);

  std::vector<std::string> keys;
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Box && op.key.rfind(".sidebar .channel", 0) == 0) keys.push_back(op.key);
  EXPECT_EQ(keys, (std::vector<std::string>{".sidebar .channel", ".sidebar .channel.unread.active",
                                            ".sidebar .channel:hover", ".sidebar .channel"}));
  EXPECT_TRUE(s.textOf(u"99"));
  EXPECT_FALSE(s.textOf(u"120"));

  // The hall is listed between the patio and the own bedroom.
  std::vector<std::string> rooms = idsWithPrefix(s, "voice:");
  EXPECT_EQ(rooms, (std::vector<std::string>{"voice:0", "voice:1", "voice:2", "voice:3", "voice:4", "voice:5",
                                             "voice:6"}));
  EXPECT_TRUE(s.textOf(u"Pasillo"));

  // Streams: a watch mark for another member, never for the user.
  EXPECT_TRUE(hasAction(s, "watch:u_7"));
  EXPECT_FALSE(hasAction(s, "watch:u_norte"));
  size_t live = 0;
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Box && op.key == ".live" && op.rect.x < 292) ++live;
  EXPECT_GE(live, 2u);

  // Icons: deafened wins over muted, a muted bot has none.
  std::vector<std::string> icons;
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Icon && std::fabs(op.rect.x + op.rect.w / 2 - (60 + 232 - 24)) < 0.5f)
      icons.push_back(op.text);
  EXPECT_EQ(std::count(icons.begin(), icons.end(), "audio-off"), 2); // u_8 and the deafened u_oeste
  EXPECT_EQ(std::count(icons.begin(), icons.end(), "mic-off"), 2);   // u_9 and the muted u_este
}

TEST_F(ChatViewTest, TheMemberList) {
  const Shot s = shot(chat());
  std::vector<std::string> order;
  for (const HitArea& a : s.areas.actions)
    if (a.id.rfind("user:", 0) == 0 && a.rect.x >= 888) order.push_back(a.id.substr(5));
  EXPECT_EQ(order, (std::vector<std::string>{"u_6", "u_norte", "u_10", "u_5", "u_7", "u_8", "u_9", "u_este",
                                             "u_oeste", "u_sur", "bot:1"}));
  EXPECT_TRUE(s.textOf(u"EN LÍNEA · 10"));
  expectRect(s.action("user:u_6")->rect, {896, 36, 216, 46});
  expectRect(s.action("user:bot:1")->rect, {896, 36 + 48 * 10, 216, 46});
  // The rows run past the window's bottom and keep their areas.
  EXPECT_GT(s.action("user:bot:1")->rect.y + 46, 500);

  const DrawOp* playing = s.textOf(u"\u200EVALORANT · 9 min");
  ASSERT_TRUE(playing);
  EXPECT_EQ(playing->key, ".members .member .activity.playing");
  const DrawOp* music = s.textOf(u"Escuchando Soda Stereo - De música ligera");
  ASSERT_TRUE(music);
  EXPECT_EQ(music->key, ".members .member .activity");
  EXPECT_TRUE(s.textOf(u"Programando"));

  struct Tag {
    const char* name;
    bool host, bot;
    std::string stream;
    const char16_t* tag; // null: none
    float nameWidth;
  };
  const Tag tags[] = {
      {"plain", false, false, "", nullptr, 232 - 76},
      {"host", true, false, "", u"HOST", 232 - 76 - 38},
      {"hosting bot", true, true, "", u"BOT", 232 - 76 - 38},
      {"hosting streaming bot", true, true, "tele", u"VIVO", 232 - 76 - 38},
  };
  for (const Tag& t : tags) {
    SCOPED_TRACE(t.name);
    RenderModel m = chat();
    m.house.users.clear();
    UserState u;
    u.id = "u_x";
    u.name = "Equis";
    u.isHost = t.host;
    u.bot = t.bot;
    u.stream = t.stream;
    m.house.users[u.id] = u;
    const Shot one = shot(m);
    EXPECT_TRUE(one.textOf(t.bot ? u"EN LÍNEA · 0" : u"EN LÍNEA · 1"));
    const DrawOp* name = one.textOf(u"Equis");
    ASSERT_TRUE(name);
    // The sidebar draws the name too; the member list's is at x 948.
    for (const DrawOp& op : one.ops)
      if (op.kind == DrawKind::Text && op.text == "Equis" && op.rect.x == 948) name = &op;
    EXPECT_FLOAT_EQ(name->rect.x, 948);
    EXPECT_FLOAT_EQ(name->rect.w, t.nameWidth);
    size_t tagsDrawn = 0;
    for (const char16_t* word : {u"HOST", u"BOT", u"VIVO"})
      for (const DrawOp& op : one.ops)
        if (op.kind == DrawKind::Text && op.text == wideToUtf8(word) && op.rect.x >= 888) {
          ++tagsDrawn;
          EXPECT_TRUE(t.tag && word == std::u16string_view(t.tag)) << wideToUtf8(word);
        }
    EXPECT_EQ(tagsDrawn, t.tag ? 1u : 0u);
  }

  RenderModel empty = chat();
  empty.house.users.clear();
  const Shot e = shot(empty);
  EXPECT_TRUE(e.textOf(u"EN LÍNEA · 0"));
  for (const HitArea& a : e.areas.actions) EXPECT_LT(a.rect.x, 888) << a.id;
}

TEST_F(ChatViewTest, TheTypingLineAndAnEmptyChannel) {
  RenderModel m = chat();
  m.house.users["u_este"].typingUntilMs = kSteady; // ends right now: still shown
  m.house.users["u_oeste"].typingUntilMs = kSteady + 5000;
  m.house.users["u_oeste"].typingChannel = 2;
  m.house.users["u_norte"].typingUntilMs = kSteady + 5000; // the user's own mark
  EXPECT_TRUE(shot(m).textOf(u"\u200EEste, Sur están escribiendo..."));
  // A right-to-left first name leaves the sentence a left-to-right one.
  m.house.users["u_este"].name = "\u05E9\u05DC\u05D5\u05DD";
  const std::u16string hebrew = u"\u200E\u05E9\u05DC\u05D5\u05DD, Sur están escribiendo...";
  EXPECT_TRUE(shot(m).textOf(hebrew));
  EXPECT_FALSE(renderer->layout(hebrew, css::Style(), 600, 18, Align::Left, false, true).rightToLeft());
  m.editingId = 4;
  const Shot editing = shot(m);
  EXPECT_TRUE(editing.textOf(u"Editando un mensaje · Enter: guardar · Esc: cancelar"));
  EXPECT_EQ(blockKey(editing, "msg:4"), ".chat .message.editing");

  RenderModel memes = chat();
  memes.channel = 3;
  const Shot s = shot(memes);
  const DrawOp* none = s.textOf(u"Todavía no hay mensajes en #memes");
  ASSERT_TRUE(none);
  expectRect(none->rect, s.areas.chatListRect);
  EXPECT_FLOAT_EQ(s.areas.chatMaxScroll, 0);
  EXPECT_TRUE(s.textOf(u"Sin explicación"));

  for (const auto& [scroll, shown] : {std::pair{40.0f, false}, std::pair{41.0f, true}}) {
    RenderModel k = chat();
    k.chatScroll = scroll;
    EXPECT_EQ(hasAction(shot(k), "chat-end"), shown) << scroll;
  }
}

TEST_F(ChatViewTest, KeptLayoutsDrawWhatFreshOnesDraw) {
  auto same = [](const Shot& a, const Shot& b) {
    ASSERT_EQ(a.ops.size(), b.ops.size());
    for (size_t i = 0; i < a.ops.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(a.ops[i].kind, b.ops[i].kind);
      EXPECT_EQ(a.ops[i].rect, b.ops[i].rect);
      EXPECT_EQ(a.ops[i].key, b.ops[i].key);
      EXPECT_EQ(a.ops[i].text, b.ops[i].text);
      EXPECT_TRUE(a.ops[i].color.r == b.ops[i].color.r && a.ops[i].color.a == b.ops[i].color.a);
    }
    ASSERT_EQ(a.areas.actions.size(), b.areas.actions.size());
    for (size_t i = 0; i < a.areas.actions.size(); ++i) {
      EXPECT_EQ(a.areas.actions[i].id, b.areas.actions[i].id);
      EXPECT_EQ(a.areas.actions[i].rect, b.areas.actions[i].rect);
    }
    EXPECT_EQ(a.areas.chatMaxScroll, b.areas.chatMaxScroll);
  };
  // A sequence of frames as the window draws them: the pointer moves over
  // a link and off it, a message changes, one more arrives, the channel
  // and the width change.
  std::vector<RenderModel> frames;
  RenderModel m = chat();
  frames.push_back(m);
  m.hoverId = "link:5:24";
  frames.push_back(m);
  m.hoverId = "msg:5";
  frames.push_back(m);
  m.house.chat[3].text = "Ya estoy";
  m.house.chat[3].edited = true;
  frames.push_back(m);
  m.house.chat.push_back(message(7, "u_sur", "@Norte https://ejemplo.com", kMidday));
  frames.push_back(m);
  m.editingId = 2;
  frames.push_back(m);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    renderer->cacheMessageLayouts = true;
    const Shot kept = shot(frames[i], i == 5 ? 900 : 1120, 740);
    renderer->cacheMessageLayouts = false;
    const Shot fresh = shot(frames[i], i == 5 ? 900 : 1120, 740);
    same(kept, fresh);
  }
  renderer->cacheMessageLayouts = true;
  // Only the last frame's layouts are kept.
  shot(chat());
  const size_t six = renderer->messageLayouts.size();
  EXPECT_EQ(six, 6u);
  RenderModel memes = chat();
  memes.channel = 3;
  shot(memes);
  EXPECT_TRUE(renderer->messageLayouts.empty());
}

TEST_F(ChatViewTest, MatchesItsGolden) {
  const Shot s = shot(chat());
  ASSERT_TRUE(s.ok());
  expectGolden(s, "screens_chat");
}

} // namespace
} // namespace vl::test
