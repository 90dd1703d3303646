// The screenshot dump's fixture house, its derived models, the share tiles,
// the test picture and the stepped matches.

#include "shell/qa_fixture.h"

#include "model/text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace vl::qa {

namespace {

// Milliseconds in a day; addChat takes it off the first two messages so that the chat spans two
// dates.
constexpr int64_t kDayMs = 86'400'000;

// A member standing where it is drawn, its pet resting beside it.
UserState member(std::string id, std::string name, uint32_t session, int32_t avatar, RoomId room, float x,
                 float y) {
  // Position and drawn position get the same values and drawValid is set, so a still frame shows
  // the member in place with no movement to catch up. At (170, 690) the pet rests at (150, 696).
  UserState u;
  u.id = std::move(id);
  u.name = std::move(name);
  u.sessionId = session;
  u.avatarIdx = avatar;
  u.room = room;
  u.x = u.drawX = x;
  u.y = u.drawY = y;
  u.drawValid = true;
  u.petX = x - 20;
  u.petY = y + 6;
  return u;
}

// Friend k (5 to 10): slot i of the look is (25 + 5 (k - 5) + 3 i) modulo
// the slot's option count.
std::string friendLook(int k) {
  Look look;
  for (size_t i = 0; i < look.slots.size(); ++i)
    look.slots[i] = (25 + 5 * (k - 5) + 3 * static_cast<int>(i)) % Look::kOptions()[i];
  return look.toString();
}

// Two time bases are in use: gameSince counts from Unix time, while typing marks and emotes count
// from the monotonic clock. Swapping them would give meaningless durations.
void addMembers(HouseState& h, int64_t now, int64_t steady) {
  UserState norte = member("u_norte", "Norte", 1, 0, RoomId::Gaming, 170, 690);
  norte.speaking = norte.isHost = true;
  norte.game = "Counter-Strike 2";
  // 4,320,000 ms puts the start of the game 72 minutes before now.
  norte.gameSince = now - 4'320'000;
  norte.pet = "carpincho";
  norte.bio = "Main support, mate amargo";
  norte.banner = "#4cc9f0,#1d3b8a";

  UserState sur = member("u_sur", "Sur", 2, 1, RoomId::Kitchen, 1370, 570);
  sur.bubbleText = "Estoy calentando el agua";
  sur.facing = 1;
  // The typing mark ends a minute after the model is built, so it still shows however long the
  // drawing takes within that time.
  sur.typingUntilMs = steady + 60'000;
  sur.pet = "gato_negro";

  UserState este = member("u_este", "Este", 3, 2, RoomId::Study, 1370, 810);
  este.label = "Programando";
  este.muted = true;
  este.status = UserStatus::Dnd;

  UserState oeste = member("u_oeste", "Oeste", 4, 3, RoomId::Living, 830, 690);
  oeste.deafened = oeste.speaking = true;
  oeste.status = UserStatus::Away;
  oeste.nowPlaying = "Soda Stereo - De música ligera";

  // Pointers avoid the copies an initializer list of values would make. The key is looked up
  // before the assignment moves the record's strings out, so reading u->id here is sound.
  for (UserState* u : {&norte, &sur, &este, &oeste}) h.users[u->id] = std::move(*u);

  for (int k = 5; k <= 10; ++k) {
    const std::string n = std::to_string(k);
    // The number k gives the id, name and session, and k - 1 the avatar. Friends stand 60 apart on
    // one line, from x = 230 for k = 5 to x = 530 for k = 10.
    UserState u = member("u_" + n, "Amigo " + n, static_cast<uint32_t>(k), k - 1, RoomId::Gaming,
                         230.0f + 60.0f * static_cast<float>(k - 5), 690);
    u.look = friendLook(k);
    switch (k) {
    case 6:
      u.speaking = true;
      u.game = "VALORANT";
      u.gameSince = now - 540'000;
      u.pet = "dragon";
      u.banner = "#ff5c8a,#6b1f4e";
      u.bio = "Si no contesto estoy en ranked";
      u.stream = "Valorant";
      break;
    case 7:
      u.emote = "breakdance";
      // The start lies 150 ms in the past, so the picture catches the emote under way and not at
      // its first frame; "rave" below is 400 ms in.
      u.emoteStartMs = steady - 150;
      break;
    case 8: u.pet = "pinguino"; break;
    case 9:
      u.emote = "rave";
      u.emoteStartMs = steady - 400;
      break;
    default: break;
    }
    h.users[u.id] = std::move(u);
  }

  // The house bot stands among the members; its pet place stays unset.
  UserState bot = member("bot:1", "Portero", 0, 3, RoomId::Living, 950, 690);
  // Undoes the place beside the member that member() has just filled in.
  bot.petX = bot.petY = 0;
  bot.label = "Bot";
  bot.bot = true;
  h.users[bot.id] = std::move(bot);
}

// Must run after addMembers: the author's name is looked up with at(), which throws when the id is
// not in the house.
void addChat(HouseState& h, int64_t now) {
  struct Line {
    const char* author;
    const char* text;
  };
  static constexpr Line kLines[6] = {
      {"u_sur", "Buenas, ¿sale algo hoy?"},
      {"u_norte", "CS2 a las 22, faltan dos"},
      {"u_norte", "Traigan ganas porque ayer fue un desastre"},
      {"u_este", "Yo me sumo. Termino de compilar esto y entro, que hace una hora que estoy peleando con el "
                 "linker y no quiero dejarlo por la mitad."},
      {"u_oeste", "@Norte mirá esta jugada https://clips.twitch.tv/MateAmargoAlUltimoMinuto"},
      {"u_6", "Dale, yo llevo el mate"},
  };
  for (int i = 0; i < 6; ++i) {
    ChatMessage m;
    m.id = static_cast<uint64_t>(i + 1);
    m.channel = "general";
    m.authorId = kLines[i].author;
    m.author = h.users.at(m.authorId).name;
    m.text = kLines[i].text;
    // Messages are 400 seconds apart and in rising time order. Message 0 falls 24 h 40 min before
    // now, message 2 falls 26 min 40 s before, and message 5 falls 6 min 40 s before.
    m.ts = now + 400'000 * int64_t{i} - 2'400'000 - (i < 2 ? kDayMs : 0);
    h.chat.push_back(std::move(m));
  }
}

void addRest(HouseState& h) {
  h.furnishDefault();
  h.fridgeNotes.push_back({"n1", "Norte", "Traer yerba y facturas", 1});
  h.fridgeNotes.push_back({"n2", "Sur", "Sale CS2 a las 22", 2});
  h.roomOwners[6] = {"u_norte", "Norte"};
  h.roomOwners[7] = {"u_sur", "Sur"};
  h.stats["u_norte"] = {"Norte", {{"fulbo", {7, 3}}, {"sumo", {2, 1}}}};
  h.stats["u_6"] = {"Amigo 6", {{"motos", {5, 4}}}};
  // Id and name repeat those of the bot's UserState in addMembers; change them together, or the
  // settings and the figure in the room no longer belong to one bot.
  HouseBot bot;
  bot.id = "bot:1";
  bot.owner = "u_norte";
  bot.name = "Portero";
  bot.greeting = "Hola {nombre}, pasá que hay mate";
  bot.replies = {{"reglas", "No tiltear antes de las 22"}, {"server", "connect 100.64.0.10"}};
  h.bots.push_back(std::move(bot));
}

} // namespace

// Each clock is read once, so all times in the model are measured from the same two instants. The
// other models start from this one and change only the view state.
RenderModel baseModel(const Clock& clock) {
  const int64_t now = clock.unixMs();
  const int64_t steady = clock.monotonicMs();
  RenderModel m;
  addMembers(m.house, now, steady);
  addRest(m.house);
  addChat(m.house, now);
  m.myId = "u_norte";
  m.hosting = m.connected = m.hasHouseKey = true;
  m.mapState = 2;
  m.localIps = {"192.168.1.42", "100.64.0.10"};
  m.peers = {"192.168.1.50", "100.64.0.11"};
  m.micLevel = 0.6f;
  m.lightMode = LightMode::Day;
  m.unread = {0, 2, 0, 0};
  m.historyAvailable = true;
  m.mostPlayed = {{"Norte", "Counter-Strike 2", 742}, {"Amigo 6", "VALORANT", 315}, {"Este", "Factorio", 45}};
  m.view = MainView::House;
  return m;
}

RenderModel chatModel(const Clock& clock) {
  RenderModel m = baseModel(clock);
  m.view = MainView::Chat;
  m.hoverId = "msg:2";
  m.focus = Field::Chat;
  return m;
}

RenderModel decorModel(const Clock& clock) {
  RenderModel m = baseModel(clock);
  m.decorMode = true;
  m.decorKind = "pool_azul";
  m.decorTab = 2;
  m.cursor = {640, 330};
  m.cursorOverWorld = true;
  return m;
}

RenderModel gamesModel(const Clock& clock) {
  RenderModel m = baseModel(clock);
  m.view = MainView::Games;
  return m;
}

// Thumbnails keep the proportions of the stated size within 320 x 180: 1920x1040 becomes 320 x
// 173, and 600x800 becomes 135 x 180.
std::vector<RenderModel::Tile> shareTiles() {
  struct Source {
    const char16_t* title;
    const char16_t* size;
    int32_t w, h, tone;
  };
  static constexpr Source kSources[5] = {
      {u"clips - Discord", u"1600x900", 320, 180, 90},
      {u"Counter-Strike 2", u"1920x1080", 320, 180, 20},
      {u"main.cpp - Visual Studio Code", u"1920x1040", 320, 173, 60},
      {u"Factorio", u"1280x720", 320, 180, 120},
      {u"Notas", u"600x800", 135, 180, 150},
  };
  std::vector<RenderModel::Tile> tiles;
  for (const Source& s : kSources)
    tiles.push_back({s.title, s.size, std::make_shared<const Picture>(picture(s.w, s.h, s.tone))});
  return tiles;
}

Picture picture(int32_t w, int32_t h, int32_t tone) {
  Picture p;
  if (w <= 0 || h <= 0) return p;
  p.width = w;
  p.height = h;
  // Widened before multiplying, so the byte count is not computed in 32-bit int.
  p.bytes.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  uint8_t* px = p.bytes.data();
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x, px += 4) {
      // The gradient adds 0 to 89 across the width. With the largest tone used by the tiles, 150,
      // blue ends at 239; a tone above 166 can wrap past 255 to dark.
      px[0] = static_cast<uint8_t>((tone + 90 * x / w) & 0xFF);
      px[1] = static_cast<uint8_t>((40 + 90 * y / h) & 0xFF);
      // Neighbouring squares alternate: (0, 0) gives 50, (40, 0) gives 70 and (40, 40) gives 50
      // again.
      px[2] = (x / 40 + y / 40) % 2 ? 70 : 50;
      px[3] = 255;
    }
  }
  return p;
}

Match match(GameKind kind, int32_t size, float seconds) {
  Match m;
  m.id = 1;
  m.kind = kind;
  m.size = size;
  m.phase = Match::kLobby;
  m.owner = "u_norte";
  m.time = 0;
  m.bx = 400;
  m.by = 220;
  m.matchClock = 180;
  m.rng = 1;
  m.join("u_norte", "Norte", 0);
  if (size != 1) m.join("u_6", "Amigo 6", 1);
  // Written as a negation so that NaN also returns here, along with zero and negative values; the
  // match then stays in the lobby with its players joined.
  if (!(seconds > 0)) return m;
  m.start(kMatchSeed);
  // Counted steps, so a long match never drifts from the host's by summing
  // 1/60 over and over.
  const long steps = std::lround(std::min(static_cast<double>(seconds), 1.0e6) * 60.0);
  for (long i = 0; i < steps; ++i) m.step(kMatchStep);
  return m;
}

} // namespace vl::qa
