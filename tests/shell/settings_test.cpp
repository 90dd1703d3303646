// Settings in the window: switches, the audio hand-over and its clamps, the
// profile page, the settings dialog, sliders and the push-to-talk key, and
// a profile that is not an object.

#include "shell/app_window.h"
#include "tests/shell/fake_window.h"

#include "model/json.h"
#include "model/text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr const char* kProfileError = "profile.json tiene un error: no se guardó el cambio";

// The ordinary window over a session that is only prepared: nothing goes
// on the network.
struct Offline {
  Offline() {
    fs::create_directories(dir / "config");
    AppLaunchOptions o = test::ownHouseOptions(dir, "me", "Ana", test::freeLoopbackPortRun(3));
    o.showSetup = true;
    o.look = "x";
    o.internet = false;
    EXPECT_TRUE(app.create(o, fake.port()));
    app.wizardOn = false;
    app.focus = Field::None;
  }
  const std::string& profilePath() const { return app.options.profilePath; }
  JsonValue profile() const {
    JsonValue v;
    EXPECT_TRUE(JsonValue::parse(test::readFile(profilePath()), v));
    return v;
  }
  std::string takeToast() {
    std::lock_guard<std::mutex> lock(app.toastMutex);
    std::string t;
    t.swap(app.toast);
    return t;
  }
  TempDir dir;
  test::ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "xdg").string()};
  test::ManualClock clock;
  test::FakeWindow fake;
  AppWindow app{test::heldClock(clock), test::noSound()};
};

TEST(Switches, EachFlipsItsOptionAndSavesItsKey) {
  Offline w;
  const struct {
    std::string id, key;
    bool AppLaunchOptions::*field;
  } cases[] = {
      {"game", "shareGame", &AppLaunchOptions::shareGame},
      {"music", "shareMusic", &AppLaunchOptions::shareMusic},
      {"sounds", "sounds", &AppLaunchOptions::sounds},
      {"internet", "internet", &AppLaunchOptions::internet},
      {"auto", "autoSensitivity", &AppLaunchOptions::autoSensitivity},
      {"noise", "noiseReduction", &AppLaunchOptions::noiseReduction},
  };
  for (const auto& c : cases) {
    const bool before = w.app.options.*c.field;
    w.app.toggleOption(c.id);
    EXPECT_EQ(w.app.options.*c.field, !before) << c.id;
    EXPECT_EQ(w.profile().get(c.key).boolOr(before), !before) << c.id;
  }
  EXPECT_EQ(w.app.voice.autoThreshold, w.app.options.autoSensitivity);
  EXPECT_EQ(w.app.voice.noiseReduction, w.app.options.noiseReduction);
  EXPECT_TRUE(w.app.session.config.internet); // outside the wizard the session follows
  EXPECT_EQ(w.app.chatOptionsSounds, w.app.options.sounds);

  // In the wizard only the options and the profile change.
  w.app.wizardOn = true;
  w.app.toggleOption("internet");
  EXPECT_FALSE(w.app.options.internet);
  EXPECT_FALSE(w.profile().get("internet").boolOr(true));
  EXPECT_TRUE(w.app.session.config.internet);
  w.app.wizardOn = false;

  // Any other id saves nothing, yet hands the audio over and runs a forced
  // presence tick.
  const std::string before = test::readFile(w.profilePath());
  w.app.options.micGain = 2.5f;
  w.app.sentGame = "viejo";
  w.app.toggleOption("zzz");
  EXPECT_EQ(test::readFile(w.profilePath()), before);
  EXPECT_EQ(w.app.voice.micGain, 2.5f);
  EXPECT_EQ(w.app.sentGame, ""); // the tick sent the (empty) game
}

TEST(AudioHandOver, OnlyTheEnginesCopyIsClamped) {
  Offline w;
  const struct {
    float mic, out, sounds;
    int32_t vad;
    float engineMic, engineOut, engineClip;
    int32_t engineVad;
  } cases[] = {{5, 1, 0.7f, 50, 3, 1, 0.7f, 100}, {-1, 3, 2, 20000, 0, 2, 1.5f, 12000}};
  for (const auto& c : cases) {
    w.app.options.micGain = c.mic;
    w.app.options.outputVolume = c.out;
    w.app.options.soundsVolume = c.sounds;
    w.app.options.vadThreshold = c.vad;
    w.app.options.pttVk = 20;
    w.app.applyAudio();
    EXPECT_EQ(w.app.voice.micGain, c.engineMic);
    EXPECT_EQ(w.app.voice.outputVolume, c.engineOut);
    EXPECT_EQ(w.app.voice.clipVolume, c.engineClip);
    EXPECT_EQ(w.app.voice.vadThreshold, c.engineVad);
    EXPECT_EQ(w.app.voice.pttKey, 20);
    EXPECT_EQ(w.app.options.micGain, c.mic);
    EXPECT_EQ(w.app.options.vadThreshold, c.vad);
  }
}

TEST(ProfilePage, SavesTrimmedNameAndBioAndABlankNameChangesNothing) {
  Offline w;
  w.app.fields[Field::ProfileName].set(u"  ");
  w.app.fields[Field::ProfileBio].set(u"bio");
  w.app.saveProfile();
  EXPECT_EQ(w.app.options.name, "Ana");
  EXPECT_EQ(w.app.options.bio, "");
  EXPECT_FALSE(fs::exists(w.profilePath()));
  EXPECT_TRUE(w.fake.callsStarting("title").empty());

  w.app.fields[Field::ProfileName].set(u" Ñandú ");
  w.app.fields[Field::ProfileBio].set(u" Hola ");
  w.app.saveProfile();
  EXPECT_EQ(w.profile().get("name").str(), "Ñandú");
  EXPECT_EQ(w.profile().get("bio").str(), "Hola");
  EXPECT_EQ(w.app.session.config.name, "Ñandú");
  {
    std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
    EXPECT_EQ(w.app.session.localUser.name, "Ñandú");
  }
  EXPECT_EQ(w.fake.callsStarting("title").back(), "title Velmora \xC2\xB7 Ñandú");
  EXPECT_EQ(w.app.chatName(), "Ñandú");
}

TEST(SettingsDialog, PagesClampAndTheFieldsAreFilled) {
  Offline w;
  {
    std::lock_guard<std::mutex> lock(w.app.session.statusMutex);
    w.app.session.config.houseKey = "clave";
  }
  const struct {
    int page, want;
  } pages[] = {{9, 7}, {-2, 0}, {3, 3}, {5, 5}};
  for (const auto& p : pages) {
    w.app.voice.micTest = true;
    w.app.focus = Field::Chat;
    w.app.walkKeys = {1, 0, 0, 0};
    w.app.panel = PanelKind::Rooms;
    const int before = w.app.settingsPage;
    w.app.openSettings(p.page);
    EXPECT_EQ(w.app.settingsPage, p.want);
    EXPECT_EQ(w.app.modal, ModalKind::Settings);
    EXPECT_EQ(w.app.panel, PanelKind::None);
    EXPECT_EQ(w.app.focus, Field::None);
    EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{}));
    // Leaving "Voz y audio" ends the microphone test.
    EXPECT_EQ(w.app.voice.micTest, !(before == 3 && p.page != 3)) << p.page;
  }
  EXPECT_EQ(w.app.fields[Field::ProfileName].text, u"Ana");
  EXPECT_EQ(w.app.fields[Field::RoomKey].text, u"clave");
}

// A slider follows the mouse over its track; its release saves all five
// levels, or the members' volumes without those at exactly 1.0.
TEST(Sliders, DragAndRelease) {
  Offline w;
  w.app.hits.add("slider:mic", {100, 10, 300, 8});
  w.app.hits.add("slider:sens", {100, 30, 300, 8});
  w.app.hits.add("slider:peer", {100, 50, 300, 8});
  const struct {
    std::string key;
    float x;
    float want;
  } moves[] = {{"mic", 100 + 0.34f * 300, 1.0f}, {"mic", 20, 0.0f},   {"mic", 900, 3.0f},
               {"sens", 20, 100},                 {"sens", 900, 4500}, {"peer", 252, 1.0f}};
  w.app.cardUserId = "u2";
  w.app.options.volumes = {{"u3", 0.5f}};
  for (const auto& m : moves) {
    w.app.draggedSlider = m.key;
    w.app.mousePos = {m.x, 0};
    w.app.dragSlider();
    const float got = m.key == "mic"    ? w.app.options.micGain
                      : m.key == "sens" ? static_cast<float>(w.app.options.vadThreshold)
                                        : w.app.options.volumes.at("u2");
    EXPECT_EQ(got, m.want) << m.key << " " << m.x;
  }
  EXPECT_EQ(w.app.voice.micGain, 3.0f);
  EXPECT_EQ(w.app.voice.vadThreshold, 4500);

  w.app.draggedSlider = "peer";
  w.app.dropSlider();
  EXPECT_TRUE(w.app.draggedSlider.empty());
  EXPECT_EQ(w.profile().get("volumes").dump(), R"({"u3":0.5})");
  EXPECT_EQ(w.app.options.volumes.at("u2"), 1.0f);
  EXPECT_FALSE(w.profile().has("micGain"));

  w.app.draggedSlider = "mic";
  w.app.dropSlider();
  const JsonValue p = w.profile();
  EXPECT_EQ(p.get("micGain").numberOr(0), 3);
  EXPECT_EQ(p.get("outputVolume").numberOr(0), 1);
  EXPECT_EQ(p.get("streamVolume").numberOr(0), 1);
  EXPECT_NEAR(p.get("soundsVolume").numberOr(0), 0.7, 1e-6);
  EXPECT_EQ(p.get("vadThreshold").numberOr(0), 4500);
  const std::string saved = test::readFile(w.profilePath());
  w.app.dropSlider(); // no slider held: nothing
  EXPECT_EQ(test::readFile(w.profilePath()), saved);
}

TEST(PushToTalk, TheNextKeyIsTakenWhileCapturing) {
  Offline w;
  EXPECT_FALSE(w.app.captureKey(124)); // no capture running
  EXPECT_EQ(w.app.options.pttKey, "V");
  const struct {
    int32_t vk;
    std::string name;
    int32_t code;
  } keys[] = {{124, "F13", 124}, {27, "F13", 124}, {13, "F13", 124}, {5, "MOUSE4", 5}, {'K', "K", 'K'}};
  for (const auto& k : keys) {
    w.app.capturingPttKey = true;
    EXPECT_TRUE(w.app.captureKey(k.vk)) << k.vk;
    EXPECT_FALSE(w.app.capturingPttKey);
    EXPECT_EQ(w.app.options.pttKey, k.name) << k.vk;
    EXPECT_EQ(w.app.options.pttVk, k.code);
    EXPECT_EQ(w.app.voice.pttKey, k.code);
    EXPECT_EQ(w.profile().get("pttKey").str(), k.name);
  }
}

// A secret is written only in its protected form; when it cannot be
// protected, nothing is written and the stored value stays.
TEST(Secrets, WrittenProtectedOrNotAtAll) {
  Offline w;
  ASSERT_TRUE(w.app.saveProfileSecret("houseKey", "clave"));
  const std::string text = test::readFile(w.profilePath());
  EXPECT_EQ(text.find("clave"), std::string::npos);
  EXPECT_EQ(unprotectText(w.profile().get("houseKey").str()), "clave");
  ASSERT_TRUE(w.app.saveProfileSecret("joinCode", "")); // empty stays empty
  EXPECT_EQ(w.profile().get("joinCode").str(), "");
  EXPECT_EQ(w.takeToast(), "");

  const std::string before = test::readFile(w.profilePath());
  test::writeFile(w.dir / "plain", "x");
  test::ScopedEnv broken("XDG_CONFIG_HOME", (w.dir / "plain" / "sub").string());
  EXPECT_FALSE(w.app.saveProfileSecret("houseKey", "otra"));
  EXPECT_EQ(w.takeToast(), kProfileError);
  EXPECT_EQ(test::readFile(w.profilePath()), before);

  test::writeFile(w.profilePath(), "[1]");
  EXPECT_FALSE(w.app.saveProfileSecret("joinCode", ""));
  EXPECT_EQ(w.takeToast(), kProfileError);
  EXPECT_EQ(test::readFile(w.profilePath()), "[1]");
}

// A profile whose top is an array is left as it is; every change shows the
// error and stays in memory.
TEST(ProfileErrors, ATopLevelArrayIsNeverReplaced) {
  Offline w;
  test::writeFile(w.profilePath(), "[1, 2]");
  const std::vector<std::function<void()>> changes = {
      [&] { w.app.toggleOption("game"); },
      [&] {
        w.app.fields[Field::ProfileName].set(u"Beto");
        w.app.saveProfile();
      },
      [&] {
        w.app.draggedSlider = "out";
        w.app.dropSlider();
      },
      [&] {
        w.app.capturingPttKey = true;
        w.app.captureKey(112);
      },
      [&] { w.app.setBanner("#7c5cff,#2b1a66"); },
      [&] { w.app.saveShareOptions(); },
      [&] { w.app.savePeers({"127.0.0.2"}); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    changes[i]();
    EXPECT_EQ(w.takeToast(), kProfileError) << i;
    EXPECT_EQ(test::readFile(w.profilePath()), "[1, 2]") << i;
  }
  EXPECT_FALSE(w.app.options.shareGame);
  EXPECT_EQ(w.app.options.name, "Beto");
  EXPECT_EQ(w.app.options.pttKey, "F1");
  EXPECT_EQ(w.app.options.banner, "#7c5cff,#2b1a66");
}

} // namespace
} // namespace vl
