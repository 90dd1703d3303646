// The search box: the rows it finds (a pure table over the typed text) and
// the dialog that draws them, with the row Enter runs and the rows that
// cannot be clicked.

#include "tests/screens/screens_fixture.h"

#include "model/text.h"

#include <cmath>
#include <string>
#include <vector>

namespace vl::test {
namespace {

RenderModel searchModel(std::u16string text) {
  RenderModel m = houseModel();
  m.modal = ModalKind::Search;
  m.fields[Field::Search].text = std::move(text);
  return m;
}

ChatMessage hit(uint64_t id, std::string author, std::string channel, std::string text, int64_t ts) {
  ChatMessage c;
  c.id = id;
  c.author = std::move(author);
  c.channel = std::move(channel);
  c.text = std::move(text);
  c.ts = ts;
  return c;
}

std::vector<std::string> idsOf(const std::vector<SearchRow>& rows) {
  std::vector<std::string> out;
  for (const SearchRow& r : rows) out.push_back(r.id);
  return out;
}

class SearchTest : public ScreenTest {};

TEST_F(SearchTest, RowsMatchTitlesOnly) {
  const std::vector<std::string> places = {"go:0", "go:1", "go:2", "go:3", "go:4", "go:mine"};
  const std::vector<std::string> others = {"user:bot:1", "user:u_5", "user:u_7", "user:u_este", "user:u_oeste",
                                           "user:u_sur"};
  std::vector<std::string> all = others;
  all.insert(all.end(), places.begin(), places.end());
  struct Case {
    const char16_t* text;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      // Nothing typed: every other member and the places, nothing else.
      {u"", all},
      {u"LIVING", {"go:3"}},
      {u"sal", {"settings:7", "emote:saludo"}},
      // Accents count.
      {u"conexion", {}},
      {u"conexión", {"settings:7"}},
      // Names only: "Bot" is the bot's activity, "Bots" a settings page.
      {u"bot", {"settings:6", "emote:robot"}},
      // My own member never; my bedroom only as "Mi cuarto".
      {u"norte", {}},
      {u"amigo", {"user:u_5", "user:u_7"}},
      {u"cuatro", {"new-match:cuatro"}},
      {u"mi ", {"go:mine", "settings:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(wideToUtf8(c.text));
    const std::vector<SearchRow> rows = renderer->searchRows(searchModel(c.text));
    EXPECT_EQ(idsOf(rows), c.ids);
  }

  // A subtitle and an icon per kind of row.
  std::vector<SearchRow> rows = renderer->searchRows(searchModel(u""));
  const std::vector<SearchRow> typed = renderer->searchRows(searchModel(u"o"));
  rows.insert(rows.end(), typed.begin(), typed.end());
  auto find = [&](std::string_view id) -> const SearchRow* {
    for (const SearchRow& r : rows)
      if (r.id == id) return &r;
    return nullptr;
  };
  for (const char* id : {"user:bot:1", "user:u_sur", "go:4", "new-match:motos", "settings:1", "emote:robot"})
    ASSERT_TRUE(find(id)) << id;
  EXPECT_EQ(find("user:bot:1")->icon, "bot");
  EXPECT_EQ(find("user:bot:1")->subtitle, u"Bot");
  EXPECT_EQ(find("user:u_sur")->icon, "user");
  EXPECT_EQ(find("go:4")->title, u"Patio");
  EXPECT_EQ(find("go:4")->subtitle, u"Ir caminando");
  EXPECT_EQ(find("new-match:motos")->subtitle, u"Crear partida");
  EXPECT_EQ(find("settings:1")->icon, "settings");
  EXPECT_EQ(find("emote:robot")->subtitle, u"Emote");
  EXPECT_EQ(find("emote:robot")->icon, "dance");
}

TEST_F(SearchTest, OwnedRoomsAndMessageHitsComeLast) {
  RenderModel m = searchModel(u"zzz");
  m.house.roomOwners[0] = {"u_sur", "Sur"};
  m.searchHits = {hit(1, "Sur", "general", "nos vemos a las 22", kMidday - 3600'000),
                  hit(2, "Este", "memes", "otro", 1'700'000'000'000)};
  std::vector<SearchRow> rows = renderer->searchRows(m);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, "");
  EXPECT_EQ(rows[0].title, u"nos vemos a las 22");
  EXPECT_EQ(rows[0].subtitle, u"Sur en #general, Hoy");
  EXPECT_EQ(rows[0].icon, "chat");
  EXPECT_EQ(rows[1].subtitle, u"Este en #memes, 14 de noviembre de 2023");

  m.fields[Field::Search].text = u"cuarto de";
  rows = renderer->searchRows(m);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, "go:0");
  EXPECT_EQ(rows[0].title, u"Cuarto de Sur");
  EXPECT_EQ(rows[1].id, "");
}

TEST_F(SearchTest, TheBoxShowsTenRowsAndMarksTheOneEnterRuns) {
  RenderModel m = searchModel(u"");
  m.searchHits = {hit(1, "Sur", "general", "hola", kMidday)};
  Shot s = shot(m);
  ASSERT_TRUE(s.ok());
  expectRect(s.action("modal")->rect, {250, 103.6f, 620, 460});
  expectRect(s.action("focus:19")->rect, {264, 117.6f, 592, 44});
  // Twelve rows and a message; ten fit.
  std::vector<const HitArea*> rows;
  for (const HitArea& a : s.areas.actions)
    if (a.rect.w == 600 && a.rect.h == 34) rows.push_back(&a);
  ASSERT_EQ(rows.size(), 10u);
  for (size_t i = 0; i < rows.size(); ++i) expectRect(rows[i]->rect, {260, 171.6f + 36 * i, 600, 34});
  EXPECT_EQ(rows[0]->id, "user:bot:1");
  auto keyAt = [](const Shot& shot, float y) {
    for (const DrawOp& op : shot.ops)
      if (op.kind == DrawKind::Box && std::fabs(op.rect.y - y) < 0.01f && op.rect.w == 600) return op.key;
    return std::string();
  };
  EXPECT_EQ(keyAt(s, 171.6f), ".modal .channel.active");
  EXPECT_EQ(keyAt(s, 207.6f), ".modal .channel");

  // Hovering a row: it is the one drawn ":hover", the first is no longer active.
  m.hoverId = "user:u_5";
  s = shot(m);
  EXPECT_EQ(keyAt(s, 171.6f), ".modal .channel");
  EXPECT_EQ(keyAt(s, 207.6f), ".modal .channel:hover");

  // A message as the first row is drawn active but cannot be clicked.
  m = searchModel(u"qqq");
  m.searchHits = {hit(1, "Sur", "general", "un texto muy largo " + std::string(200, 'x'), kMidday)};
  s = shot(m);
  EXPECT_EQ(keyAt(s, 171.6f), ".modal .channel.active");
  for (const HitArea& a : s.areas.actions) EXPECT_FALSE(a.rect.w == 600 && a.rect.h == 34) << a.id;
  // A long title takes at most 60 % of the row, the subtitle the rest.
  const DrawOp* title = nullptr;
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Text && op.rect.x == 298) title = &op;
  ASSERT_TRUE(title);
  EXPECT_FLOAT_EQ(title->rect.w, 360);
  EXPECT_FALSE(s.textOf(u"Nada con ese texto"));

  // Nothing at all.
  m.searchHits.clear();
  s = shot(m);
  ASSERT_TRUE(s.textOf(u"Nada con ese texto"));
  expectRect(s.textOf(u"Nada con ese texto")->rect, {250, 171.6f, 620, 60});
}

} // namespace
} // namespace vl::test
