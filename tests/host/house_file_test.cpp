// The house file through a real house server: what is kept aside when a file
// cannot be read or does not load whole, and that nothing is ever lost.

#include "host/ws_server.h"

#include "model/json.h"
#include "model/records.h"
#include "tests/host/rules_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::RulesHost;
using test::RulesMember;

// Every name beside the house file that begins with its name and ".corrupt".
std::vector<std::string> copiesBeside(const fs::path& path) {
  std::vector<std::string> out;
  const std::string prefix = path.filename().string() + ".corrupt";
  for (const auto& e : fs::directory_iterator(path.parent_path()))
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Starts (or starts again) on the host's own file; what it said on stderr.
std::string startHost(RulesHost& host) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(host.start());
  return testing::internal::GetCapturedStderr();
}

void restart(RulesHost& host, std::string* err = nullptr) {
  host.server.flushSave();
  host.server.stop();
  const std::string said = startHost(host);
  if (err) *err = said;
}

// The saved form of a house as the host writes it, furnished by default.
JsonValue defaultSave() {
  HouseState h;
  h.furnishDefault();
  h.ensureDefaultPosters();
  return h.savedJson();
}

size_t lines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

TEST(HouseFile, UnreadableFilesInARowLeaveEveryCopy) {
  RulesHost host;
  const fs::path path = host.savePath();
  const std::string name = path.filename().string();
  // A folder in the way of the first name is passed over like a copy.
  fs::create_directory(path.string() + ".corrupt");
  const std::vector<std::string> texts = {"esto no es JSON", "[1,2,3]", "{\"a\":1} x"};
  for (size_t i = 0; i < texts.size(); ++i) {
    test::writeFile(path, texts[i]);
    std::string err;
    if (i == 0)
      err = startHost(host);
    else
      restart(host, &err);
    const std::string kept = path.string() + ".corrupt." + std::to_string(i + 1);
    EXPECT_EQ(test::readFile(kept), texts[i]);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(lines(err), 1u) << err;
    EXPECT_NE(err.find(path.string()), std::string::npos) << err;
    EXPECT_NE(err.find(kept), std::string::npos) << err;
    // The default house starts and is saved at its first change.
    EXPECT_TRUE(host.server.editHouse([](HouseState&) { return true; }));
    host.server.flushSave();
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_EQ(copiesBeside(path), (std::vector<std::string>{name + ".corrupt", name + ".corrupt.1",
                                                          name + ".corrupt.2", name + ".corrupt.3"}));
  EXPECT_TRUE(fs::is_empty(path.string() + ".corrupt"));
}

TEST(HouseFile, FileThatLosesPartsOnLoadingIsCopiedBeforeItIsWrittenOver) {
  struct Case {
    const char* what;
    void (*damage)(JsonValue& doc);
  };
  const Case cases[] = {
      {"nothing wrong", nullptr},
      {"chat an object", [](JsonValue& d) { d["chat"] = JsonValue(JsonValue::Object{{"id", 1}}); }},
      {"library a text", [](JsonValue& d) { d["library"] = "canciones"; }},
      {"one broken piece of furniture", [](JsonValue& d) { d["props"].asArrayMut().at(2)["id"] = 7; }},
      {"a style out of range", [](JsonValue& d) { d["roomStyles"]["kitchen"]["floor"] = 99; }},
      {"a statistic that is not a pair",
       [](JsonValue& d) { d["stats"]["ana"]["games"]["fulbo"] = JsonValue(JsonValue::Array{1}); }},
      {"a member the house does not know", [](JsonValue& d) { d["jardin"] = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undamaged, this house loads whole.
    JsonValue doc = defaultSave();
    doc["roomStyles"]["kitchen"]["floor"] = 3;
    doc["roomStyles"]["kitchen"]["wall"] = 2;
    doc["stats"]["ana"]["name"] = "Ana";
    doc["stats"]["ana"]["games"]["fulbo"] = JsonValue(JsonValue::Array{2, 1});
    if (c.damage) c.damage(doc);
    const std::string bytes = doc.dump(true, 0) + "\n";

    RulesHost host;
    test::writeFile(host.savePath(), bytes);
    const std::string err = startHost(host);
    const std::string kept = host.savePath().string() + ".corrupt";
    EXPECT_EQ(lines(err), c.damage ? 1u : 0u) << err;
    EXPECT_EQ(err.find(kept) != std::string::npos, c.damage != nullptr) << err;

    RulesMember ana;
    ASSERT_TRUE(ana.join(host, "ana", "Ana"));
    JsonValue chat = test::msgOf("CHAT_SEND");
    chat["channel"] = "general";
    chat["text"] = "hola casa";
    ASSERT_TRUE(ana.send(chat));
    ASSERT_TRUE(ana.sync());
    const JsonValue saved = host.savedFile();
    ASSERT_FALSE(saved.get("chat").asArray().empty());
    EXPECT_EQ(saved.get("chat").asArray().back().get("text").str(), "hola casa");
    if (c.damage) {
      EXPECT_TRUE(test::readFile(kept) == bytes) << "the copy is not the file's own bytes";
    }
    EXPECT_EQ(copiesBeside(host.savePath()).size(), c.damage ? 1u : 0u);
  }
}

// The same lossy file met at every start is kept once; when every copy
// name is taken the house saves all the same, the copies untouched, and the
// window hears each outcome as stderr does.
TEST(HouseFile, ALossyFileIsCopiedOnceAndTheHouseAlwaysSaves) {
  JsonValue doc = defaultSave();
  doc["jardin"] = true;
  const std::string bytes = doc.dump(true, 0) + "\n";
  RulesHost host;
  const fs::path path = host.savePath();
  const std::string name = path.filename().string();
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    test::writeFile(path, bytes);
    std::string err;
    if (run == 0)
      err = startHost(host);
    else
      restart(host, &err);
    EXPECT_EQ(lines(err), 1u) << err;
    EXPECT_EQ(copiesBeside(path), std::vector<std::string>{name + ".corrupt"});
    const std::vector<std::string> said = host.server.takeNotices();
    EXPECT_EQ(said, std::vector<std::string>{run == 0
                                                  ? "La casa guardada no se cargó entera: guardé una copia en " + name + ".corrupt"
                                                  : "La casa guardada no se cargó entera: su copia sigue en " + name + ".corrupt"});
  }
  EXPECT_TRUE(test::readFile(path.string() + ".corrupt") == bytes);

  // Every name taken by other copies.
  fs::remove(path.string() + ".corrupt");
  for (int n = 0; n < 1000; ++n)
    test::writeFile(n == 0 ? path.string() + ".corrupt" : path.string() + ".corrupt." + std::to_string(n),
                    "antes " + std::to_string(n));
  test::writeFile(path, bytes);
  std::string err;
  restart(host, &err);
  EXPECT_EQ(lines(err), 1u) << err;
  EXPECT_NE(err.find("no queda nombre"), std::string::npos) << err;
  EXPECT_EQ(host.server.takeNotices(),
            std::vector<std::string>{
                "La casa guardada no se cargó entera y no queda lugar para otra copia: se guarda igual"});
  EXPECT_TRUE(host.server.editHouse([](HouseState&) { return true; }));
  host.server.flushSave();
  EXPECT_FALSE(host.savedFile().has("jardin")) << "the house was saved";
  EXPECT_EQ(copiesBeside(path).size(), 1000u);
  EXPECT_EQ(test::readFile(path.string() + ".corrupt.999"), "antes 999");
}

// A house file that is not a file to read: the host starts an empty house
// at once and never writes there this run; the window is told.
TEST(HouseFile, WhatStandsInPlaceOfTheHouseFileIsNeverWrittenOver) {
  for (const test::InTheWay kind : {test::InTheWay::Folder, test::InTheWay::Pipe, test::InTheWay::Unreadable}) {
    SCOPED_TRACE(test::nameOf(kind));
    RulesHost host;
    test::putInTheWay(host.savePath(), kind);
    const std::string err = startHost(host);
    EXPECT_EQ(lines(err), 1u) << err;
    EXPECT_EQ(host.server.takeNotices(),
              std::vector<std::string>{"No pude leer la casa guardada (house_state.json): esta vez no se guarda"});
    EXPECT_TRUE(host.server.editHouse([](HouseState&) { return true; }));
    host.server.flushSave();
    host.server.stop();
    EXPECT_TRUE(test::stillInTheWay(host.savePath(), kind));
    EXPECT_TRUE(copiesBeside(host.savePath()).empty());
  }
}

// A house that went through a real hosting, saved and read back, loads whole:
// no copy and not a word on stderr.
TEST(HouseFile, FileTheHostWroteLoadsWholeAndIsNotCopied) {
  RulesHost host;
  EXPECT_EQ(startHost(host), "");
  EXPECT_TRUE(host.server.editHouse([](HouseState&) { return true; }));
  std::string err;
  restart(host, &err);
  EXPECT_EQ(err, "") << "the default house";

  RulesMember ana, beto;
  ASSERT_TRUE(ana.join(host, "ana", "Ana"));
  ASSERT_TRUE(beto.join(host, "beto", "Beto"));
  for (const char* text : {R"({"type":"CHAT_SEND","channel":"general","text":"hola ñandú"})",
                           R"({"type":"CHAT_SEND","channel":"memes","text":"uno\n\tdos"})",
                           R"({"type":"FRIDGE_ADD","text":"comprar yerba"})",
                           R"({"type":"POSTER_SET","slotId":"gaming","title":"Torneo","subtitle":"sábado"})",
                           R"({"type":"BOT_SET","bot":{"name":"Portero","greeting":"Hola {nombre}","replies":{"eco":"eco"}}})"})
    ASSERT_TRUE(ana.send(std::string(text)));
  ASSERT_TRUE(ana.sync());
  Match m;
  m.kind = GameKind::Four;
  m.winner = 1;
  m.players.resize(2);
  m.players[0].id = "ana";
  m.players[0].name = "Ana";
  m.players[1].id = "beto";
  m.players[1].name = "Beto";
  m.players[1].team = 1;
  EXPECT_FALSE(host.server.play.recordResult(m).empty());
  EXPECT_TRUE(host.server.editHouse([](HouseState& h) {
    SharedFile f;
    f.hash = "0123456789abcdef0123456789abcdef";
    f.kind = "image";
    f.name = "Foto";
    f.by = "ana";
    h.library.push_back(f);
    h.roomStyles[static_cast<int>(RoomId::Kitchen)] = RoomStyle{4, 1};
    h.roomOwners[static_cast<int>(RoomId::Bed1)] = RoomOwner{"beto", "Beto"};
    // A piece moved to a place no whole number names.
    HouseProp p = h.props.front();
    p.id = "p1";
    p.x = 411.3f;
    p.y = 237.7f;
    p.owner = "ana";
    p.flip = true;
    h.props.push_back(p);
    return true;
  }));
  const JsonValue before = host.savedFile();
  ana.client.disconnect();
  beto.client.disconnect();

  restart(host, &err);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(copiesBeside(host.savePath()).empty());
  EXPECT_TRUE(host.server.editHouse([](HouseState&) { return true; }));
  JsonValue after = host.savedFile();
  after["savedAt"] = before.get("savedAt");
  after["stateVersion"] = before.get("stateVersion");
  EXPECT_EQ(after, before) << "the house came back whole";
  // Each part went through the hosting.
  EXPECT_EQ(before.get("stats").get("beto").get("games").get("cuatro"), JsonValue(JsonValue::Array{1, 0}));
  EXPECT_EQ(before.get("chat").asArray().size(), 2u);
  EXPECT_EQ(before.get("fridgeNotes").asArray().size(), 1u);
  EXPECT_EQ(before.get("bots").asArray().size(), 1u);
  EXPECT_EQ(before.get("library").asArray().size(), 1u);
  EXPECT_EQ(before.get("roomStyles").get("kitchen").get("floor").numberOr(0), 4);
  EXPECT_GE(before.get("roomOwners").asArray().size(), 2u);
  EXPECT_EQ(before.get("posters").asArray().at(0).get("title").str(), "Torneo");
  EXPECT_EQ(before.get("props").asArray().size(), defaultSave().get("props").asArray().size() + 1);
}

// When no copy can be made (here a file name of 250 bytes leaves room for
// ".tmp" but not for ".corrupt"), the house never writes over the file it
// could not keep.
TEST(HouseFile, FileThatCannotBeKeptIsNeverWrittenOver) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  JsonValue lossy = defaultSave();
  lossy["chat"] = "nada";
  const Case cases[] = {{"unreadable", "esto no es JSON"}, {"loses a part", lossy.dump(true, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const fs::path path = dir / (std::string(245, 'c') + ".json");
    test::writeFile(path, c.bytes);
    WsServer server;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(server.start(0, 0, nullptr, path.string(), 0, "", test::kRulesKey));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1u) << err;
    EXPECT_NE(err.find(path.string()), std::string::npos) << err;
    EXPECT_TRUE(server.editHouse([](HouseState&) { return true; }));
    server.flushSave();
    server.stop();
    EXPECT_TRUE(test::readFile(path) == c.bytes) << "the file was written over";
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    EXPECT_TRUE(copiesBeside(path).empty());
  }
}

} // namespace
} // namespace vl
