// Settings in the window: switches, the audio hand-over and its clamps, the
// profile page, the settings dialog, sliders and the push-to-talk key, a
// profile that is not an object, theme loads and their pictures, and a
// sound system without a server.

#include "shell/app_window.h"
#include "tests/shell/fake_window.h"

#include "model/json.h"
#include "model/text.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr const char* kProfileError = "profile.json tiene un error: no se guardó el cambio";

// The ordinary window over a session that is only prepared: nothing goes
// on the network.
struct Offline {
  explicit Offline(AudioSystem audio = test::noSound()) : app{test::heldClock(clock), std::move(audio)} {
    fs::create_directories(dir / "config");
    AppLaunchOptions o = test::ownHouseOptions(dir, "me", "Ana", test::freeLoopbackPortRun(3));
    o.showSetup = true;
    o.look = "x";
    o.internet = false;
    EXPECT_TRUE(app.create(o, fake.port()));
    EXPECT_TRUE(test::soundSettled(app));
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
  AppWindow app;
};

// The window's own paint into an image surface, looked at pixel by pixel.
struct Frame {
  Frame() : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1120, 740)), cr(cairo_create(surface)) {}
  ~Frame() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // Paints app and counts the pixels of one opaque colour (0xRRGGBB).
  int count(AppWindow& app, uint32_t rgb) {
    EXPECT_TRUE(app.onPaint(cr, 1120, 740));
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int n = 0;
    for (int y = 0; y < 740; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < 1120; ++x) n += row[x] == (0xFF000000u | rgb);
    }
    return n;
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

// A picture of one colour, as a user saves one over the old file.
void writePicture(const fs::path& path, uint32_t rgb) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  const fs::path tmp = path.string() + ".tmp";
  EXPECT_EQ(cairo_surface_write_to_png(s, tmp.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  fs::rename(tmp, path);
}

// A save of the file as an editor makes one: its time moves on.
void touch(const fs::path& path) {
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
}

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

// Every theme load takes the pictures from disk again: one named before its
// file exists shows once the file is there, an edited one shows its new
// pixels, whichever way the theme was loaded.
TEST(ThemeLoads, PicturesAreReadAgainAtEveryLoad) {
  constexpr uint32_t kRed = 0xE01010, kBlue = 0x1030E0, kGreen = 0x10C040;
  constexpr int kRailPixels = 10000; // most of the 60 x 740 rail
  Offline w;
  const fs::path sheet = w.app.themes->userFile();
  const fs::path picture = sheet.parent_path() / "riel.png";
  test::writeFile(sheet, ".rail { background-image: url(riel.png); background-size: cover }\n");
  w.app.onPresenceTick(false); // the new theme.css is loaded
  Frame frame;
  EXPECT_EQ(frame.count(w.app, kRed), 0);
  writePicture(picture, kRed);
  EXPECT_EQ(frame.count(w.app, kRed), 0); // frames keep what they found
  touch(sheet);
  w.app.onPresenceTick(false);
  EXPECT_GT(frame.count(w.app, kRed), kRailPixels);

  const struct {
    const char* how;
    uint32_t colour;
    std::function<void()> load;
  } loads[] = {
      {"theme.css saved", kBlue,
       [&] {
         touch(sheet);
         w.app.onPresenceTick(false);
       }},
      {"a theme picked", kGreen, [&] { w.app.run("theme:oscuro"); }},
      {"a chat background set", kRed,
       [&] {
         w.app.fields[Field::Background].set(u"riel.png");
         w.app.run("background:set");
       }},
      {"the chat background taken off", kBlue, [&] { w.app.run("background:clear"); }},
  };
  for (const auto& l : loads) {
    writePicture(picture, l.colour);
    EXPECT_EQ(frame.count(w.app, l.colour), 0) << l.how;
    l.load();
    EXPECT_GT(frame.count(w.app, l.colour), kRailPixels) << l.how;
  }
}

// A sound system whose server the test starts and stops, with one device
// each way while it runs.
struct SwitchedSound {
  std::shared_ptr<std::atomic<bool>> up = std::make_shared<std::atomic<bool>>(false);
  AudioSystem system() const {
    AudioSystem a = test::noSound();
    auto list = [up = up](const char16_t* name) {
      return up->load() ? std::vector<std::u16string>{name} : std::vector<std::u16string>{};
    };
    a.inputs = [list] { return list(u"Micrófono"); };
    a.outputs = [list] { return list(u"Altavoces"); };
    a.serverUp = [up = up] { return up->load(); };
    return a;
  }
};

bool hasArea(const UiHitAreas& hits, const std::string& id) {
  for (const HitArea& a : hits.actions)
    if (a.id == id) return true;
  return false;
}

// Without a sound server the voice page has no device rows, the arrows
// keep the saved choices and write nothing; once a server answers, the
// rows are back without a restart and the arrows choose again.
TEST(NoSoundServer, TheSavedDevicesStayUntilOneThatExistsIsPicked) {
  SwitchedSound sound;
  Offline w(sound.system());
  test::writeFile(w.profilePath(), "{\"inputDevice\": \"USB\", \"outputDevice\": \"HDMI\"}");
  w.app.options.inputDevice = u"USB";
  w.app.options.outputDevice = u"HDMI";
  EXPECT_FALSE(w.app.soundServer);
  w.app.openSettings(3);
  Frame frame;
  (void)frame.count(w.app, 0);
  EXPECT_FALSE(w.app.buildModel().soundServer);
  for (const char* id : {"input:1", "input:-1", "output:1", "output:-1"}) EXPECT_FALSE(hasArea(w.app.hits, id)) << id;
  EXPECT_TRUE(hasArea(w.app.hits, "slider:mic")); // the rest of the page stays

  const std::string before = test::readFile(w.profilePath());
  for (const char* id : {"input:1", "input:-1", "output:1", "output:-1"}) w.app.run(id);
  EXPECT_EQ(w.app.options.inputDevice, u"USB");
  EXPECT_EQ(w.app.options.outputDevice, u"HDMI");
  EXPECT_EQ(test::readFile(w.profilePath()), before);
  EXPECT_EQ(w.takeToast(), "");

  // The server comes up: the next presence tick sees it and the page
  // offers the devices again.
  sound.up->store(true);
  const int invalidations = w.fake.invalidations;
  w.app.onPresenceTick(false);
  EXPECT_TRUE(test::soundSettled(w.app));
  EXPECT_TRUE(w.app.soundServer);
  EXPECT_GT(w.fake.invalidations, invalidations);
  (void)frame.count(w.app, 0);
  for (const char* id : {"input:1", "input:-1", "output:1", "output:-1"}) EXPECT_TRUE(hasArea(w.app.hits, id)) << id;
  w.app.run("input:1");
  EXPECT_EQ(w.app.options.inputDevice, u"Micrófono");
  EXPECT_EQ(w.profile().get("inputDevice").str(), "Micrófono");
  EXPECT_EQ(w.profile().get("outputDevice").str(), "HDMI");

  // And it goes away again: the rows give way to the notice.
  sound.up->store(false);
  w.app.onPresenceTick(false);
  EXPECT_TRUE(test::soundSettled(w.app));
  EXPECT_FALSE(w.app.soundServer);
}

// "Ver guía" opens the guide beside the user's stylesheet, else the one
// shipped with the program; it never leaves an empty guide behind.
TEST(CssHelp, BesideTheSheetElseTheShippedOne) {
  Offline w;
  TempDir program;
  fs::create_directories(program / "config");
  const fs::path shipped = program / "config" / "GUIA-CSS.md";
  test::writeFile(shipped, "# Guía\n");
  w.app.programFolder = program.path();
  const fs::path beside = w.app.themes->userFile().parent_path() / "GUIA-CSS.md";

  w.app.run("css:help");
  EXPECT_FALSE(fs::exists(beside));
  test::writeFile(beside, "# mía\n");
  w.app.run("css:help");
  EXPECT_EQ(w.fake.opened, (std::vector<std::string>{"file " + fs::absolute(shipped).string(),
                                                      "file " + fs::absolute(beside).string()}));
  EXPECT_EQ(test::readFile(shipped), "# Guía\n");

  // With no guide anywhere nothing is made or opened; the user is told.
  fs::remove(beside);
  fs::remove(shipped);
  w.fake.opened.clear();
  w.app.run("css:help");
  EXPECT_TRUE(w.fake.opened.empty());
  EXPECT_FALSE(fs::exists(beside));
  EXPECT_FALSE(fs::exists(shipped));
  EXPECT_EQ(w.takeToast(), "No encontré la guía GUIA-CSS.md");
}

} // namespace
} // namespace vl
