/*
 * Pins the contents and lookups of the fixed tables: furniture, rooms, statuses, channels, games,
 * emotes, gestures, sounds, pets, floors, walls, banners and look colours. The find functions are
 * expected to return a pointer into their table, which is why results are compared by address, and
 * null for an unknown id; the room and status conversions fall back to a default value instead.
 * Several furniture tests go by row number, so adding or moving a row means updating the counts,
 * the category starts and the sample indices together. The tests share no changing state and can
 * run in any order.
 */
#include "model/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace vl {
namespace {

// These 32 lower-case digits follow a six-character prefix such as "u1x1f:" to make a custom kind
// of exactly 38 bytes.
const std::string kHex32 = "0123456789abcdef0123456789abcdef";

// Pointer subtraction gives the row number, which is meaningful only for a pointer into
// kFurniture(). A null result or a custom picture row must not be passed in.
size_t indexOf(const FurnitureDef* d) { return static_cast<size_t>(d - kFurniture().data()); }

// Walks the string one sequence at a time: the lead byte tells the length, then the bytes after it
// must be continuation bytes. It looks at this structure, not at which character results. An empty
// string passes.
bool validUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    // The shifts compare the high bits of the lead byte. For "ó", bytes C3 B3, C3 >> 5 is 6 and
    // the length is 2. A stray continuation byte such as B3 matches no pattern and gives 0.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // Length 0 must be refused here, or the loop would never advance. The second test catches a
    // sequence cut off by the end of the string before the bytes past it are read.
    if (len == 0 || i + len > s.size()) return false;
    // A continuation byte has 10 as its top two bits, which the mask C0 isolates.
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

TEST(CatalogFurniture, RowCountsMatchTheCatalogue) {
  const auto& t = kFurniture();
  ASSERT_EQ(t.size(), 211u);
  size_t standing = 0, solid = 0, switchable = 0;
  for (const FurnitureDef& d : t) {
    // A bool adds as 0 or 1, so these three lines count the rows that have the property.
    standing += d.layer == 1;
    solid += d.solid;
    switchable += d.switchable;
    EXPECT_LE(d.layer, 3) << d.kind;
    // Solid implies layer 1, but not the other way round: of the 141 standing rows 124 are solid,
    // which leaves 17 that can be walked through, such as "sillon".
    if (d.layer != 1) {
      EXPECT_FALSE(d.solid) << d.kind << ": only standing furniture blocks";
    }
    EXPECT_GE(d.w, 1) << d.kind;
    EXPECT_GE(d.h, 1) << d.kind;
  }
  EXPECT_EQ(standing, 141u);
  EXPECT_EQ(solid, 124u);
  EXPECT_EQ(switchable, 42u);
}

TEST(CatalogFurniture, KindsAreDistinctLowerCaseIdsAndLabelsAreUtf8) {
  std::set<std::string_view> kinds;
  for (const FurnitureDef& d : kFurniture()) {
    // insert() reports false in second when the kind is already in the set, so a repeated kind
    // fails on its later row.
    EXPECT_TRUE(kinds.insert(d.kind).second) << "duplicate kind " << d.kind;
    ASSERT_FALSE(d.kind.empty());
    // Digits and colons are ruled out, and a custom picture kind such as "u1x1f:..." needs both,
    // so no table row can be mistaken for one.
    for (char c : d.kind) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << d.kind;
    EXPECT_FALSE(d.label.empty()) << d.kind;
    EXPECT_TRUE(validUtf8(d.label)) << d.kind;
    // Every kind must be reachable by its own name.
    EXPECT_EQ(findFurniture(d.kind), &d) << d.kind;
  }
}

TEST(CatalogFurniture, CategoriesAreContiguousInTableOrder) {
  const auto& cats = kFurnitureCategories();
  ASSERT_EQ(cats.size(), 10u);
  const std::array<std::string_view, 10> names{"Muebles", "Asientos", "Gaming", "Stream",
                                               "Cocina",  "Deco",     "Alfombras", "Pared",
                                               "Patio",   "Fiesta"};
  EXPECT_EQ(cats, names);
  // First row of each category; the last category ends at 210.
  const std::array<size_t, 11> firsts{0, 28, 50, 75, 84, 104, 136, 152, 178, 201, 211};
  // Category c covers the rows from firsts[c] up to, but not including, firsts[c + 1]: "Muebles"
  // is 0 to 27 and "Fiesta" 201 to 210. The eleventh entry is the table size and closes the last
  // range. A row inserted in the middle shifts every later start by one.
  for (size_t c = 0; c < cats.size(); ++c)
    for (size_t i = firsts[c]; i < firsts[c + 1]; ++i)
      EXPECT_EQ(kFurniture()[i].category, cats[c]) << "row " << i << " " << kFurniture()[i].kind;
}

TEST(CatalogFurniture, SampleRowsHoldTheirExactValues) {
  struct Row {
    size_t index;
    FurnitureDef def;
  };
  // The values follow the field order of FurnitureDef: kind, label, category, width, height,
  // layer, solid, switchable. "pileta", for instance, is 7 by 4 on layer 1, solid and without a
  // switch.
  const Row rows[] = {
      {0, {"cama", "Cama", "Muebles", 2, 3, 1, true, false}},
      {21, {"comoda", "Cómoda", "Muebles", 2, 1, 1, true, false}},
      {37, {"sillon", "Puff", "Asientos", 1, 1, 1, false, false}},
      {45, {"sofa", "Sofá", "Asientos", 3, 1, 1, true, false}},
      {54, {"consola", "Arcade", "Gaming", 1, 1, 1, true, true}},
      {61, {"parlante", "Parlante", "Gaming", 1, 1, 1, true, true}},
      {81, {"monitor", "Monitor", "Stream", 1, 1, 2, false, true}},
      {96, {"termo", "Termo y mate", "Cocina", 1, 1, 2, false, false}},
      {103, {"alacena", "Alacena", "Cocina", 2, 1, 3, false, false}},
      {104, {"planta", "Planta", "Deco", 1, 1, 1, true, false}},
      {109, {"lampara", "Lámpara", "Deco", 1, 1, 1, true, true}},
      {136, {"alfombra", "Roja", "Alfombras", 5, 4, 0, false, false}},
      {161, {"neon", "Neón GG", "Pared", 2, 1, 3, false, true}},
      {177, {"pantalla_gigante", "Pantalla", "Pared", 4, 2, 3, false, true}},
      {185, {"pileta", "Pileta", "Patio", 7, 4, 1, true, false}},
      {198, {"cancha", "Cancha", "Patio", 6, 6, 0, false, false}},
      {208, {"muneco_nieve", "Muñeco nieve", "Fiesta", 1, 1, 1, true, false}},
      {210, {"torta", "Torta", "Fiesta", 1, 1, 2, false, false}},
  };
  for (const Row& r : rows) {
    // The fields are compared one by one so that a failure shows which value differs, and the
    // trace adds the kind.
    const FurnitureDef& d = kFurniture()[r.index];
    SCOPED_TRACE(std::string(r.def.kind));
    EXPECT_EQ(d.kind, r.def.kind);
    EXPECT_EQ(d.label, r.def.label);
    EXPECT_EQ(d.category, r.def.category);
    EXPECT_EQ(d.w, r.def.w);
    EXPECT_EQ(d.h, r.def.h);
    EXPECT_EQ(d.layer, r.def.layer);
    EXPECT_EQ(d.solid, r.def.solid);
    EXPECT_EQ(d.switchable, r.def.switchable);
  }
}

TEST(CatalogFurniture, FindFurnitureByKind) {
  EXPECT_EQ(indexOf(findFurniture("cama")), 0u);
  EXPECT_EQ(indexOf(findFurniture("torta")), 210u);
  EXPECT_EQ(indexOf(findFurniture("alfombra_redonda_amarilla")), 146u);
  // The lookup neither trims, ignores case nor accepts a prefix. "propio" is the kind stored in
  // the custom rows, yet it finds nothing, because those are reached through the full picture
  // kind. "lamp" is an old alias that must go through normalizePropKind first.
  for (const char* missing : {"", "Cama", "propio", "cama ", " cama", "cam", "lamp"})
    EXPECT_EQ(findFurniture(missing), nullptr) << "'" << missing << "'";
  // A kind with an embedded NUL is not its prefix.
  EXPECT_EQ(findFurniture(std::string_view("cama\0x", 6)), nullptr);
}

// A custom kind is "u", width, "x", height, "f" for floor or "w" for wall, ":" and 32 lower-case
// hex digits, with both sizes from 1 to 4. The row is (height - 1) * 4 + (width - 1), plus 16 for
// a wall: "u2x3w:" gives 8 + 1 + 16 = 25.
TEST(CatalogFurniture, CustomPictureKindsPickTheirRow) {
  struct Case {
    std::string kind;
    int row; // -1: no row
  };
  const Case cases[] = {
      {"u1x1f:" + kHex32, 0},
      {"u2x2f:" + kHex32, 5},
      {"u4x4f:" + kHex32, 15},
      {"u1x1w:" + kHex32, 16},
      {"u2x3w:" + kHex32, 25},
      {"u4x4w:" + kHex32, 31},
      {"u3x1f:ffffffffffffffffffffffffffffffff", 2},
      {"u2x3w:" + kHex32.substr(1), -1},          // 37 bytes
      {"u2x3w:" + kHex32 + "0", -1},              // 39 bytes
      {"u1x1f:" + kHex32.substr(1) + "A", -1},    // upper-case hex
      {"u0x1f:" + kHex32, -1},                    // width 0
      {"u1x5f:" + kHex32, -1},                    // height 5
      {"u1x1F:" + kHex32, -1},                    // capital F
      {"u1x1g:" + kHex32, -1},                    // neither floor nor wall
      {"U1x1f:" + kHex32, -1},                    // capital U
      {"u1X1f:" + kHex32, -1},                    // capital X
      {"u1x1f;" + kHex32, -1},                    // not a colon
      {"u1x1f:" + kHex32.substr(1) + "g", -1},    // not hex
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const FurnitureDef* d = findFurniture(c.kind);
    // The general lookup must agree with the custom one for good and bad kinds alike, so both
    // return the same row or both return null.
    EXPECT_EQ(findCustomFurniture(c.kind), d);
    if (c.row < 0) {
      EXPECT_EQ(d, nullptr);
      // Leaves before the row is used as an index, since -1 turned into size_t would be a huge
      // number.
      continue;
    }
    ASSERT_NE(d, nullptr);
    // The address is compared because pictures of the same size and place share one row. The hex
    // digits do not influence which row is chosen, and the row itself does not hold them.
    EXPECT_EQ(d, &customFurnitureDefs()[static_cast<size_t>(c.row)]);
    // The width is the second character and the height the fourth, and subtracting '0' turns the
    // digit into its number.
    EXPECT_EQ(d->w, c.kind[1] - '0');
    EXPECT_EQ(d->h, c.kind[3] - '0');
  }
}

TEST(CatalogFurniture, CustomRowsFollowTheirIndex) {
  const auto& rows = customFurnitureDefs();
  ASSERT_EQ(rows.size(), 32u);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    // The first 16 rows are the floor sizes, the last 16 the same sizes for the wall.
    const bool wall = i >= 16;
    EXPECT_EQ(rows[i].kind, "propio");
    EXPECT_EQ(rows[i].label, "Propio");
    EXPECT_EQ(rows[i].category, "Propios");
    // This undoes the index formula: row 25 has width 1 + 25 % 4 = 2 and height 1 + 6 % 4 = 3. The
    // second remainder is what makes the heights start again at 1 in the wall half.
    EXPECT_EQ(rows[i].w, static_cast<int>(1 + i % 4));
    EXPECT_EQ(rows[i].h, static_cast<int>(1 + (i / 4) % 4));
    // Wall pictures hang on layer 3 and do not block, floor pictures stand on layer 1 and do. This
    // keeps the rule of the main table that solid things are on layer 1.
    EXPECT_EQ(rows[i].layer, wall ? 3 : 1);
    EXPECT_EQ(rows[i].solid, !wall);
    EXPECT_FALSE(rows[i].switchable);
  }
}

// Several aliases may lead to the same kind, as "score" and "board" do. Anything that is not an
// alias comes back unchanged, so current kinds pass through, and so do unknown ones: case and
// trailing spaces matter.
TEST(CatalogFurniture, NormalizePropKindMapsLegacyAliases) {
  const std::pair<const char*, const char*> cases[] = {
      {"lamp", "lampara"},      {"mate", "termo"},       {"score", "pizarra"},
      {"board", "pizarra"},     {"arcade", "consola"},   {"puff", "sillon"},
      {"chair", "sillon"},      {"speaker", "parlante"}, {"boombox", "parlante"},
      {"radio", "parlante"},    {"Lamp", "Lamp"},        {"cama", "cama"},
      {"", ""},                 {"lamp ", "lamp "},
  };
  for (const auto& [given, want] : cases) EXPECT_EQ(normalizePropKind(given), want) << given;
  // Every alias lands on a real row.
  for (const char* alias : {"lamp", "mate", "score", "board", "arcade", "puff", "chair", "speaker",
                            "boombox", "radio"})
    EXPECT_NE(findFurniture(normalizePropKind(alias)), nullptr) << alias;
  // "Lamp" comes back as it was given, and no row has that kind.
  EXPECT_EQ(findFurniture(normalizePropKind("Lamp")), nullptr);
}

// Fixed words are matched exactly, and unknown text means living, 3. After "bed" a number is read
// leniently: a leading zero, space or plus sign is accepted and trailing text ignored, so "bed 3"
// is 3 and "bed7x" is 7. Numbers from 1 to 10 become the room 5 higher, so "bed05" gives 10.
// Anything outside that range, including a number too long to fit, is living again.
TEST(CatalogRooms, RoomFromStringTable) {
  const std::pair<const char*, int> cases[] = {
      {"gaming", 0},  {"juegos", 0},   {"kitchen", 1}, {"cocina", 1},   {"Cocina", 3},
      {"study", 2},   {"estudio", 2},  {"living", 3},  {"balcony", 4},  {"balcon", 4},
      {"patio", 4},   {"brb", 4},      {"bano", 4},    {"hall", 5},     {"pasillo", 5},
      {"bed1", 6},    {"bed10", 15},   {"bed11", 3},   {"bed0", 3},     {"bed", 3},
      {"bed05", 10},  {"bed 3", 8},    {"bed+2", 7},   {"bed-1", 3},    {"bed7x", 12},
      {"bedx", 3},    {"", 3},         {"GAMING", 3},  {"bed99999999999999999999", 3},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(static_cast<int>(roomFromString(text)), want) << "'" << text << "'";
}

TEST(CatalogRooms, RoomWordsRoundTrip) {
  const char* words[] = {"gaming", "kitchen", "study", "living", "balcony", "hall"};
  for (int v = 0; v < 6; ++v) EXPECT_EQ(roomToString(static_cast<RoomId>(v)), words[v]);
  // Several words can mean the same room, such as "patio" and "balcony", so the trip is checked
  // from room to word and back, not from word to room.
  for (int v = 0; v <= 15; ++v) {
    const auto room = static_cast<RoomId>(v);
    EXPECT_EQ(roomFromString(roomToString(room)), room) << v;
  }
  EXPECT_EQ(roomToString(RoomId::Bed1), "bed1");
  EXPECT_EQ(roomToString(RoomId::Bed10), "bed10");
  // Past the last room the name is still formed as the value minus 5, so 16 gives "bed11" and 255
  // gives "bed250". These names do not lead back: "bed11" is read as living.
  EXPECT_EQ(roomToString(static_cast<RoomId>(16)), "bed11");
  EXPECT_EQ(roomToString(static_cast<RoomId>(255)), "bed250");
}

// Two words lead to each of busy, dnd and away, but the English one is what is written back. Text
// that matches nothing, including "DND" in capitals or a word with a trailing space, means
// available.
TEST(CatalogStatus, WordsBothWays) {
  const std::pair<const char*, UserStatus> cases[] = {
      {"busy", UserStatus::Busy},          {"ocupado", UserStatus::Busy},
      {"dnd", UserStatus::Dnd},            {"nomolestar", UserStatus::Dnd},
      {"away", UserStatus::Away},          {"ausente", UserStatus::Away},
      {"available", UserStatus::Available}, {"DND", UserStatus::Available},
      {"", UserStatus::Available},         {"busy ", UserStatus::Available},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(statusFromString(text), want) << text;
  EXPECT_EQ(statusToString(UserStatus::Available), "available");
  EXPECT_EQ(statusToString(UserStatus::Busy), "busy");
  EXPECT_EQ(statusToString(UserStatus::Dnd), "dnd");
  EXPECT_EQ(statusToString(UserStatus::Away), "away");
  // A value outside the enum, as a cast can produce, must still give a usable word.
  EXPECT_EQ(statusToString(static_cast<UserStatus>(7)), "available");
}

TEST(CatalogTables, ChannelsAndGames) {
  const std::array<std::string_view, 4> channels{"general", "buscar-grupo", "clips", "memes"};
  EXPECT_EQ(kChatChannels(), channels);
  // The result is the position in the table, and -1 stands for an unknown channel. Since 0 is a
  // real channel, callers must compare with -1 and not test for zero.
  EXPECT_EQ(chatChannelIndex("clips"), 2);
  EXPECT_EQ(chatChannelIndex("General"), -1);
  EXPECT_EQ(chatChannelIndex(""), -1);

  const auto& g = kGames();
  const char* ids[] = {"fulbo", "globazos", "sumo", "motos", "cuatro"};
  const char* names[] = {"Fulbo", "Globazos", "Sumo", "Motos de luz", "Cuatro en línea"};
  // The loop runs to the size of the table, so the two lists above must have an entry for each
  // game in the same order.
  for (size_t i = 0; i < g.size(); ++i) {
    EXPECT_EQ(g[i].id, ids[i]);
    EXPECT_EQ(g[i].name, names[i]);
    EXPECT_EQ(findGame(ids[i]), &g[i]);
    EXPECT_TRUE(validUtf8(g[i].rules) && validUtf8(g[i].controls));
  }
  EXPECT_EQ(g[0].rules, "Gana el primero en llegar a 5 goles, o el que va arriba a los 3 minutos");
  EXPECT_EQ(g[1].controls, "WASD: correr · Mouse: apuntar · Clic o Espacio: tirar");
  EXPECT_EQ(g[2].rules, "Empujá a los otros afuera del círculo. Gana el primero en ganar 3 rondas");
  EXPECT_EQ(g[3].controls, "WASD: doblar");
  EXPECT_EQ(g[4].rules, "Juntá cuatro fichas. Cada equipo se turna para jugar");
  EXPECT_EQ(findGame("Fulbo"), nullptr);
}

TEST(CatalogTables, EmotesAndGestures) {
  const auto& e = kEmotes();
  const char* ids[] = {"cumbia", "twist",   "robot",      "floss",   "breakdance", "pogo",
                       "ola",    "tango",   "rave",       "moonwalk", "sentado",   "dormir",
                       "flexiones", "saludo", "si",       "no",      "festejo",    "susto",
                       "giro",   "bronca",  "reverencia", "desmayo"};
  ASSERT_EQ(e.size(), 22u);
  // The size was asserted just before, so ids[i] stays in range. Position matters as much as
  // content here: the looping emotes take rows 0 to 12 and the one-shot ones 13 to 21, so a new
  // looping emote goes before "saludo" and moves the limit of 13.
  for (size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_EQ(e[i].id, ids[i]);
    EXPECT_EQ(findEmote(ids[i]), &e[i]);
    // The dances loop; the one-shot emotes last 1 to 2.6 s.
    EXPECT_EQ(e[i].loops, i < 13);
    // The length is checked for one-shot emotes only, as no range is required of the looping ones
    // here.
    if (i >= 13) {
      EXPECT_GE(e[i].seconds, 1.0f);
      EXPECT_LE(e[i].seconds, 2.6f);
    }
  }
  EXPECT_FLOAT_EQ(findEmote("saludo")->seconds, 1.6f);
  EXPECT_FLOAT_EQ(findEmote("giro")->seconds, 1.0f);
  EXPECT_FLOAT_EQ(findEmote("desmayo")->seconds, 2.6f);
  EXPECT_EQ(findEmote("si")->label, "Sí");
  EXPECT_EQ(findEmote("ola")->label, "La ola");
  EXPECT_EQ(findEmote("Cumbia"), nullptr);

  const auto& g = kGestures();
  const char* messages[] = {"te mandó un mate",  "te chocó los cinco", "te dio un abrazo",
                            "te sacó a bailar",  "te está llamando",   "te revoleó una almohada"};
  // An empty reaction means that the gesture starts no emote, as for the mate and the call for
  // attention. The entries line up with the messages above by index.
  const char* reactions[] = {"", "festejo", "saludo", "tango", "", "susto"};
  for (size_t i = 0; i < g.size(); ++i) {
    EXPECT_EQ(g[i].message, messages[i]);
    EXPECT_EQ(g[i].reaction, reactions[i]);
    // A reaction must be an emote the avatars can play.
    if (!g[i].reaction.empty()) {
      EXPECT_NE(findEmote(g[i].reaction), nullptr) << g[i].id;
    }
  }
  // Gestures are found by id, not by label or message, which is why a phrase like "te llama" gives
  // null.
  EXPECT_EQ(findGesture("llamar")->label, "Llamar la atención");
  EXPECT_EQ(findGesture("almohadazo"), &g[5]);
  EXPECT_EQ(findGesture("te llama"), nullptr);
}

TEST(CatalogTables, SoundsAndPets) {
  const auto& s = kSounds();
  ASSERT_EQ(s.size(), 12u);
  EXPECT_EQ(s.front().id, "bocina");
  EXPECT_EQ(s.back().id, "bajon");
  EXPECT_EQ(findSound("triste")->label, "Trombón triste");
  EXPECT_EQ(findSound("laser")->label, "Láser");
  EXPECT_EQ(findSound("bajon")->label, "Bajón");
  EXPECT_EQ(findSound("Bocina"), nullptr);

  const auto& p = kPets();
  ASSERT_EQ(p.size(), 14u);
  EXPECT_EQ(p.front().id, "perro");
  EXPECT_EQ(p.back().id, "slime");
  EXPECT_EQ(findPet("pinguino")->label, "Pingüino");
  EXPECT_EQ(findPet("dragon")->label, "Dragón");
  EXPECT_EQ(findPet("gato_negro"), &p[3]);

  // Ids must be distinct within a table. The set is emptied between the two loops, so a sound and
  // a pet may share an id.
  std::set<std::string_view> ids;
  for (const auto& r : s) EXPECT_TRUE(ids.insert(r.id).second) << r.id;
  ids.clear();
  for (const auto& r : p) EXPECT_TRUE(ids.insert(r.id).second) << r.id;
}

TEST(CatalogTables, FloorsWallsAndBanners) {
  const auto& f = kFloors();
  // Texture numbers have gaps, so a floor's position cannot stand in for its texture: row 7 uses 8
  // and row 8, "Mármol", uses 15. The walls below are the same, with row 7 using 33.
  const int floorTex[] = {0, 1, 2, 3, 4, 5, 6, 8, 15, 16, 17, 18, 19, 20, 21, 22};
  for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].texture, floorTex[i]) << f[i].name;
  EXPECT_EQ(f[6].name, "Césped");
  EXPECT_EQ(f[8].name, "Mármol");
  EXPECT_EQ(f[13].name, "Grilla neón");

  const auto& w = kWalls();
  const int wallTex[] = {10, 13, 23, 25, 27, 29, 31, 33, 35, 37, 39};
  for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].texture, wallTex[i]) << w[i].name;
  EXPECT_EQ(w[7].name, "Noche estrellada");

  for (std::string_view b : kBanners()) {
    // A banner is two colours of "#" and six digits with a comma between: 7 + 1 + 7 = 15
    // characters. The length is asserted first because the lines below index up to 8.
    ASSERT_EQ(b.size(), 15u) << b;
    EXPECT_EQ(b[0], '#');
    EXPECT_EQ(b[7], ',');
    EXPECT_EQ(b[8], '#');
  }
  EXPECT_EQ(kBanners().front(), "#7c5cff,#2b1a66");
  EXPECT_EQ(kBanners().back(), "#2c2542,#0d0b14");
}

TEST(CatalogTables, LookSlotsCountTheirColourTables) {
  const auto& opts = kLookOptions();
  // Each entry is the number of choices for the look slot at that index. A slot that picks a
  // colour must have exactly as many choices as its colour table: 8 skins for slot 0 and 14
  // colours for slots 2, 4, 5, 7 and 9. Adding a colour to kLookColors() therefore changes five
  // entries here.
  const std::array<int, 10> want{8, 9, 14, 5, 14, 14, 17, 14, 9, 14};
  EXPECT_EQ(opts, want);
  EXPECT_EQ(static_cast<size_t>(opts[0]), kSkinColors().size());
  for (size_t slot : {2, 4, 5, 7, 9})
    EXPECT_EQ(static_cast<size_t>(opts[slot]), kLookColors().size()) << slot;
  EXPECT_EQ(kLookColors().front(), 0x2c2542u);
  EXPECT_EQ(kLookColors()[6], 0xd8504au);
  EXPECT_EQ(kLookColors().back(), 0xf07ab4u);
  EXPECT_EQ(kSkinColors().front(), 0xf9dcc4u);
  EXPECT_EQ(kSkinColors().back(), 0x8fc49au);
  // Colours are 24-bit red, green and blue, so nothing may be set above the low three bytes.
  for (uint32_t c : kLookColors()) EXPECT_LE(c, 0xffffffu);
  EXPECT_EQ(kLookNames()[0], "Piel");
  EXPECT_EQ(kLookNames()[5], "Pantalón");
  EXPECT_EQ(kLookNames()[8], "Cuello y espalda");
  // Slots 7 and 9 carry the same name, so a slot has to be identified by its index, not by its
  // name.
  EXPECT_EQ(kLookNames()[7], "Color");
  EXPECT_EQ(kLookNames()[9], "Color");
}

} // namespace
} // namespace vl
