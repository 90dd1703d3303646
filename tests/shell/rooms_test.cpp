// The start wizard from a fresh profile, making the own house and joining
// one by code, the invitation code, the peer list, and the two mends: a
// secret that cannot be protected is never written, and no house is made
// without a key.

#include "shell/app_window.h"
#include "tests/shell/fake_window.h"

#include "model/json.h"
#include "model/text.h"
#include "transport/invite.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr std::chrono::milliseconds kDeadline{8000};

// A first start: default name, no profile yet, the wizard shown and the
// session only prepared. The own house would listen on free ports.
struct FirstStart {
  explicit FirstStart(bool setupDone = false) {
    fs::create_directories(dir / "config");
    o = test::ownHouseOptions(dir, "", "Jugador", port);
    o.homePort = port;
    o.homeDiscoveryPort = 0;
    o.showSetup = true;
    o.setupDone = setupDone;
    EXPECT_TRUE(app.create(o, fake.port()));
  }
  JsonValue profile() const {
    JsonValue v;
    EXPECT_TRUE(JsonValue::parse(test::readFile(o.profilePath), v)) << test::readFile(o.profilePath);
    return v;
  }
  std::string toast() {
    std::lock_guard<std::mutex> lock(app.toastMutex);
    return app.toast;
  }
  TempDir dir;
  test::ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "xdg").string()};
  uint16_t port = test::freeLoopbackPortRun(3);
  AppLaunchOptions o;
  test::ManualClock clock;
  test::FakeWindow fake;
  AppWindow app{test::heldClock(clock), test::noSound()};
};

std::string inviteFor(uint16_t port, const std::string& key, std::vector<std::string> addresses) {
  Invite i;
  i.port = port;
  i.key = key;
  i.addresses = std::move(addresses);
  return i.encode();
}

TEST(Wizard, AFreshProfileWalksToItsOwnHouse) {
  FirstStart s;
  AppWindow& app = s.app;
  ASSERT_TRUE(app.wizardOn);
  EXPECT_EQ(app.wizardStep, 0);
  EXPECT_EQ(app.focus, Field::ProfileName);
  EXPECT_TRUE(app.fields[Field::ProfileName].text.empty());

  // Step 0 wants a name; back from step 0 stays there.
  for (const std::u16string name : {u"", u"   "}) {
    app.fields[Field::ProfileName].set(name);
    app.focus = Field::None;
    app.startStep(1);
    EXPECT_EQ(app.wizardStep, 0);
    EXPECT_EQ(s.toast(), "Ponete un nombre");
    EXPECT_EQ(app.focus, Field::ProfileName);
    EXPECT_EQ(app.fields[Field::ProfileName].anchor, 0u);
    EXPECT_EQ(app.fields[Field::ProfileName].caret, name.size());
  }
  app.startStep(-1);
  EXPECT_EQ(app.wizardStep, 0);
  EXPECT_FALSE(fs::exists(s.o.profilePath)); // nothing written yet

  app.fields[Field::ProfileName].set(u"  Ana ");
  app.fields[Field::ProfileBio].set(u" Hola ");
  app.startStep(1);
  EXPECT_EQ(app.wizardStep, 1);
  EXPECT_EQ(app.focus, Field::None);
  EXPECT_EQ(s.profile().get("name").str(), "Ana");
  EXPECT_EQ(s.profile().get("bio").str(), "Hola");
  app.startStep(1);
  EXPECT_EQ(app.wizardStep, 2);
  // The pet, as the dispatcher's "pet:" row saves it when one is picked.
  app.options.pet = "gato";
  app.saveProfileField("pet", "gato");
  app.startStep(9); // forward past the end: the house step
  EXPECT_EQ(app.wizardStep, 3);
  app.startStep(-1);
  app.startStep(1);
  EXPECT_EQ(app.wizardStep, 3);
  EXPECT_TRUE(app.wizardOn);
  EXPECT_FALSE(app.session.running); // no connection before the finish

  app.startStep(1);
  EXPECT_FALSE(app.wizardOn);
  EXPECT_EQ(s.toast(), "Tu sala está abierta. Invitá desde Ajustes > Sala y conexión");
  ASSERT_TRUE(app.session.running);
  ASSERT_TRUE(test::waitFor([&] { return app.session.hosting && app.session.connected; }, kDeadline));

  const JsonValue p = s.profile();
  EXPECT_EQ(p.get("name").str(), "Ana");
  EXPECT_EQ(p.get("bio").str(), "Hola");
  EXPECT_EQ(p.get("pet").str(), "gato");
  const std::string sealed = p.get("houseKey").str();
  EXPECT_EQ(sealed.rfind("dpapi:", 0), 0u) << sealed;
  EXPECT_EQ(unprotectText(sealed), app.options.homeKey);
  EXPECT_EQ(app.options.homeKey.size(), 24u);
  EXPECT_EQ(app.session.houseKey(), app.options.homeKey);
  EXPECT_EQ(p.get("role").str(), "owner");
  EXPECT_TRUE(p.get("setupDone").boolOr(false));
  EXPECT_FALSE(app.options.look.empty());
  EXPECT_EQ(p.get("look").str(), app.options.look);
  EXPECT_EQ(app.session.config.role, RoomRole::Owner);
  EXPECT_EQ(app.session.config.port, s.port);

  // A second house keeps the first key; the session starts again.
  const std::string key = app.options.homeKey;
  app.openMatchId = 4;
  app.matchKeys = kMatchUp;
  EXPECT_TRUE(app.makeRoom());
  EXPECT_EQ(app.options.homeKey, key);
  EXPECT_EQ(s.profile().get("houseKey").str(), sealed);
  EXPECT_EQ(app.openMatchId, 0); // the old house's match is left
  EXPECT_EQ(app.matchKeys, 0);
  ASSERT_TRUE(test::waitFor([&] { return app.session.hosting && app.session.connected; }, kDeadline));

  // The code carries the port and the key, never 127.0.0.1.
  Invite code;
  const bool decoded = Invite::decode(app.inviteCode(), code);
  // A PC with only loopback lists 127.0.0.1 alone.
  if (HostManager::getLocalIpAddresses() == std::vector<std::string>{"127.0.0.1"}) {
    EXPECT_FALSE(decoded); // only loopback here: a friend's PC refuses it
  } else {
    ASSERT_TRUE(decoded);
    EXPECT_EQ(code.port, s.port);
    EXPECT_EQ(code.key, key);
    EXPECT_EQ(std::count(code.addresses.begin(), code.addresses.end(), "127.0.0.1"), 0);
  }
}

TEST(Wizard, TheHouseStepJoinsByCode) {
  FirstStart s(true);
  AppWindow& app = s.app;
  ASSERT_EQ(app.wizardStep, 3); // set up before: only the house is left
  app.wizardJoining = true;
  const struct {
    std::u16string field;
    std::string toast;
  } refused[] = {{u"", "Pegá el código que te pasó tu amigo"},
                 {u"  ", "Pegá el código que te pasó tu amigo"},
                 {u"VL-abc", "Ese código no está completo"},
                 {utf8ToWide(inviteFor(9000, "k", {})), "Ese código no está completo"}};
  for (const auto& r : refused) {
    app.fields[Field::InviteCode].set(r.field);
    app.startStep(1);
    EXPECT_TRUE(app.wizardOn);
    EXPECT_EQ(app.wizardStep, 3);
    EXPECT_EQ(s.toast(), r.toast);
    EXPECT_EQ(app.options.role, RoomRole::Lan);
  }
  EXPECT_FALSE(fs::exists(s.o.profilePath));
  EXPECT_FALSE(app.session.running);

  const uint16_t hostPort = test::freeLoopbackPort();
  const std::string code = inviteFor(hostPort, "clave", {"127.0.0.1"});
  app.fields[Field::InviteCode].set(utf8ToWide(" " + code + " "));
  app.startStep(1);
  EXPECT_FALSE(app.wizardOn);
  EXPECT_EQ(s.toast(), "Entrando a la sala...");
  EXPECT_TRUE(app.fields[Field::InviteCode].text.empty());
  EXPECT_TRUE(app.session.running);
  EXPECT_EQ(app.options.joinCode, code);
  EXPECT_EQ(app.session.config.role, RoomRole::Guest);
  EXPECT_EQ(app.session.config.port, hostPort);
  EXPECT_EQ(app.session.houseKey(), "clave");
  const JsonValue p = s.profile();
  EXPECT_EQ(unprotectText(p.get("joinCode").str()), code);
  EXPECT_NE(p.get("joinCode").str(), code);
  EXPECT_EQ(p.get("role").str(), "guest");
  EXPECT_TRUE(p.get("setupDone").boolOr(false));
  EXPECT_EQ(p.get("look").str(), app.options.look);
  EXPECT_EQ(app.inviteCode(), code); // a guest hands on its code as it is
}

// A guest's peers travel inside its code; anyone else's are a list. The
// last peer removed leaves 127.0.0.1.
TEST(Peers, AGuestsGoInsideTheCodeOthersIntoTheList) {
  FirstStart s(true); // prepared only: the peers are never dialled
  AppWindow& app = s.app;
  const std::string code = inviteFor(9100, "k", {"127.0.0.5"});
  app.options.joinCode = code;
  app.session.config.role = RoomRole::Guest;
  app.savePeers({"127.0.0.5", "127.0.0.6"});
  Invite back;
  ASSERT_TRUE(Invite::decode(unprotectText(s.profile().get("joinCode").str()), back));
  EXPECT_EQ(back.addresses, (std::vector<std::string>{"127.0.0.5", "127.0.0.6"}));
  EXPECT_EQ(back.key, "k");
  EXPECT_EQ(back.port, 9100);
  EXPECT_FALSE(s.profile().has("peers"));
  EXPECT_EQ(app.session.getPeersCopy(), (std::vector<std::string>{"127.0.0.5", "127.0.0.6"}));
  EXPECT_EQ(app.inviteCode(), app.options.joinCode);

  app.session.config.role = RoomRole::Owner;
  app.savePeers({"127.0.0.7"});
  EXPECT_EQ(s.profile().get("peers").dump(), R"(["127.0.0.7"])");
  app.removePeer(3);
  app.removePeer(-1);
  EXPECT_EQ(app.session.getPeersCopy(), std::vector<std::string>{"127.0.0.7"});
  app.removePeer(0);
  EXPECT_EQ(app.session.getPeersCopy(), std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(s.profile().get("peers").dump(), R"(["127.0.0.1"])");
  EXPECT_EQ(app.options.peers, std::vector<std::string>{"127.0.0.1"});
}

// A secret that cannot be protected (the key folder lies under a regular
// file) is not written: the stored one stays, the profile error shows, and
// the new value holds for this run.
TEST(Mends, AnUnprotectableSecretIsNeverWritten) {
  FirstStart s(true);
  AppWindow& app = s.app;
  const std::string oldCode = inviteFor(9200, "vieja", {"127.0.0.8"});
  ASSERT_TRUE(app.saveProfileSecret("joinCode", oldCode));
  const std::string stored = s.profile().get("joinCode").str();

  test::writeFile(s.dir / "plain", "x");
  test::ScopedEnv broken("XDG_CONFIG_HOME", (s.dir / "plain" / "xdg").string());
  const std::string newCode = inviteFor(9300, "nueva", {"127.0.0.9"});
  ASSERT_TRUE(app.joinRoom(newCode));
  EXPECT_EQ(s.toast(), "profile.json tiene un error: no se guardó el cambio");
  EXPECT_EQ(s.profile().get("joinCode").str(), stored);
  EXPECT_EQ(app.options.joinCode, newCode);
  EXPECT_EQ(app.options.houseKey, "nueva");

  app.session.config.role = RoomRole::Guest;
  app.savePeers({"127.0.0.10"});
  EXPECT_EQ(s.profile().get("joinCode").str(), stored);
  EXPECT_FALSE(s.profile().has("peers"));

  {
    std::lock_guard<std::mutex> lock(app.toastMutex);
    app.toast.clear();
  }
  EXPECT_TRUE(app.makeRoom());
  EXPECT_EQ(s.toast(), "profile.json tiene un error: no se guardó el cambio");
  EXPECT_FALSE(s.profile().has("houseKey"));
  EXPECT_EQ(app.options.homeKey.size(), 24u);
  EXPECT_EQ(app.options.houseKey, app.options.homeKey);
  EXPECT_EQ(s.profile().get("role").str(), "owner");
}

// A key generator that fails makes no house: nothing changes, the wizard
// stays on its house step.
TEST(Mends, NoHouseWithoutAKey) {
  FirstStart s(true);
  AppWindow& app = s.app;
  test::writeFile(s.o.profilePath, "{\n  \"name\": \"Ana\"\n}");
  app.makeHouseKey = [] { return std::string(); };
  app.wizardJoining = false;
  const AppLaunchOptions before = app.options;
  EXPECT_FALSE(app.makeRoom());
  EXPECT_EQ(s.toast(), "No se pudo crear la clave de la sala");
  app.startStep(1);
  EXPECT_TRUE(app.wizardOn);
  EXPECT_EQ(app.wizardStep, 3);
  EXPECT_EQ(test::readFile(s.o.profilePath), "{\n  \"name\": \"Ana\"\n}");
  EXPECT_EQ(app.options.role, before.role);
  EXPECT_EQ(app.options.homeKey, "");
  EXPECT_EQ(app.options.houseKey, before.houseKey);
  EXPECT_EQ(app.options.port, before.port);
  EXPECT_FALSE(app.session.running);

  app.makeHouseKey = [] { return std::string("abcdefghjkmnpqrstuvwxyz2"); };
  app.startStep(1);
  EXPECT_FALSE(app.wizardOn);
  EXPECT_EQ(unprotectText(s.profile().get("houseKey").str()), "abcdefghjkmnpqrstuvwxyz2");
}

} // namespace
} // namespace vl
