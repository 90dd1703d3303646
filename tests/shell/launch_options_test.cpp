// Launch options from the profile file: keys and their types, the room role,
// the new user id written back, and the push-to-talk key names.

#include "shell/launch_options.h"
#include "shell/ptt_keys.h"

#include "model/convert.h"
#include "model/json.h"
#include "model/text.h"
#include "tests/support/test_support.h"
#include "transport/invite.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vl {
namespace {

namespace fs = std::filesystem;

// Only freshly generated ids have to pass this: exactly 16 lowercase hex digits. The size test
// rejects an empty string, for which the search alone would also return npos. Ids already stored
// in a profile may look different, such as "abc" in later tests.
bool isUserId(const std::string& id) {
  return id.size() == 16 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// GoogleTest builds a new fixture for each test, so no profile or set-aside copy carries over from
// one test to the next. The member order matters: config and profile are both initialised from
// dir.path(), so dir must stay declared first.
class LaunchOptionsTest : public ::testing::Test {
protected:
  test::TempDir dir;
  // Texts sealed by protectText open only while this variable names the same directory, as
  // ProtectedTextsAreOpened shows. Pointing it into the temporary directory also keeps the tests
  // away from the real user's configuration.
  test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "xdg").string()};
  const std::string profile = (dir.path() / "profile.json").string();

  // Building the options can write a new user id back, so after this call the file may no longer
  // hold the given text. Set-aside copies from an earlier load in the same test stay on disk.
  AppLaunchOptions load(const std::string& text) {
    test::writeFile(profile, text);
    return buildLaunchOptions(profile);
  }
  JsonValue saved() const {
    JsonValue v;
    // EXPECT is used because the ASSERT macros need a function returning void. After a failed
    // parse the test goes on with whatever v holds, and the message shows the raw file text.
    EXPECT_TRUE(JsonValue::parse(test::readFile(profile), v)) << test::readFile(profile);
    return v;
  }
};

// Holds the values shared by a missing, empty, damaged or wrongly typed profile. It leaves out
// userId, internet, showSetup, profileNotice and the paths, so callers check those themselves
// where they matter. A changed default has to be changed here too, or several tests fail together.
void expectShellDefaults(const AppLaunchOptions& o) {
  EXPECT_EQ(o.name, "Jugador");
  EXPECT_EQ(o.color, "#4EA8DE");
  EXPECT_EQ(o.avatarIdx, -1);
  EXPECT_EQ(o.port, 7744);
  EXPECT_EQ(o.discoveryPort, 7745);
  // The loopback peer stands for a missing or wrongly typed list. A list that is present but has
  // no usable entry stays empty instead, see BackgroundAndPeers.
  EXPECT_EQ(o.peers, std::vector<std::string>{"127.0.0.1"});
  EXPECT_TRUE(o.autoHost);
  EXPECT_EQ(o.voicePort, -1);
  EXPECT_EQ(o.houseKey, "");
  EXPECT_EQ(o.role, RoomRole::Lan);
  EXPECT_EQ(o.afkSeconds, 300);
  EXPECT_EQ(o.vadThreshold, 900);
  EXPECT_EQ(o.pttVk, 86);
  EXPECT_EQ(o.pttKey, "V");
  EXPECT_FALSE(o.startInChat);
  EXPECT_EQ(o.theme, "");
  EXPECT_EQ(o.backgroundUrl, "");
  EXPECT_TRUE(o.shareGame);
  EXPECT_TRUE(o.shareMusic);
  EXPECT_TRUE(o.sounds);
  EXPECT_FALSE(o.setupDone);
  EXPECT_EQ(o.inputDevice, u"");
  EXPECT_EQ(o.outputDevice, u"");
  EXPECT_FLOAT_EQ(o.micGain, 1.0f);
  EXPECT_FLOAT_EQ(o.outputVolume, 1.0f);
  EXPECT_FLOAT_EQ(o.soundsVolume, 0.7f);
  EXPECT_FLOAT_EQ(o.streamVolume, 1.0f);
  EXPECT_TRUE(o.autoSensitivity);
  EXPECT_TRUE(o.noiseReduction);
  EXPECT_EQ(o.share.height, 1080);
  EXPECT_EQ(o.share.fps, 30);
  EXPECT_FALSE(o.share.text);
  EXPECT_TRUE(o.share.audio);
  EXPECT_TRUE(o.share.hardware);
  EXPECT_EQ(o.joinCode, "");
  EXPECT_EQ(o.homeKey, "");
  EXPECT_EQ(o.homePort, 7744);
  EXPECT_EQ(o.homeDiscoveryPort, 7745);
  EXPECT_TRUE(o.volumes.empty());
}

// Calls buildLaunchOptions directly, because load() would create the file first. A missing profile
// is a normal first start with no notice, unlike an empty file, which counts as damaged.
TEST_F(LaunchOptionsTest, NoProfileIsAFirstStartAndWritesOnlyTheNewId) {
  const AppLaunchOptions o = buildLaunchOptions(profile);
  expectShellDefaults(o);
  // As with the one-key profile written now: the wizard, the key's default.
  EXPECT_TRUE(o.showSetup);
  EXPECT_TRUE(o.internet);
  EXPECT_EQ(o.profileNotice, "");
  EXPECT_TRUE(isUserId(o.userId)) << o.userId;
  EXPECT_EQ(o.profilePath, profile);
  EXPECT_EQ(o.statePath, (fs::path(getExeDir()) / "house_state.json").string());
  EXPECT_EQ(o.rulesPath, resolveConfigPath("config/rules.json"));
  // The whole document is compared, so writing even one default beside the id would fail. Keeping
  // defaults out of the file means a later change of a default still reaches this user.
  JsonValue want;
  want["userId"] = o.userId;
  EXPECT_EQ(saved(), want);
  // The next start finds the id and keeps it, and still shows the wizard.
  const AppLaunchOptions next = buildLaunchOptions(profile);
  EXPECT_EQ(next.userId, o.userId);
  EXPECT_TRUE(next.showSetup);
  EXPECT_TRUE(next.internet);
  EXPECT_FALSE(fs::exists(profile + ".corrupt"));
}

TEST_F(LaunchOptionsTest, EmptyObjectMeansEveryKeyMissing) {
  const AppLaunchOptions o = load("{}");
  expectShellDefaults(o);
  EXPECT_TRUE(o.internet); // the key's default, not the record's
  EXPECT_TRUE(o.showSetup);
  EXPECT_TRUE(isUserId(o.userId));
  EXPECT_EQ(readString(saved(), "userId"), o.userId);
}

// Damaged covers more than broken syntax: an array, a string and null are valid JSON but not
// objects, and "{} x" has text after a complete object. An empty file belongs here too.
TEST_F(LaunchOptionsTest, DamagedProfilesAreSetAsideAndTheNewIdKept) {
  for (const std::string text : {"{\"name\": \"Ana\"", "[1, 2]", "\"texto\"", "", "{} x", "null"}) {
    SCOPED_TRACE(text);
    // Without this, the copy from the previous round would still hold the plain name, and the next
    // one would go to .corrupt.1, failing the checks on the notice and the copy.
    fs::remove(profile + ".corrupt");
    const AppLaunchOptions a = load(text);
    expectShellDefaults(a);
    EXPECT_TRUE(a.showSetup);
    EXPECT_TRUE(a.internet);
    EXPECT_TRUE(isUserId(a.userId));
    EXPECT_EQ(a.profileNotice, "Tu perfil estaba dañado: lo guardé aparte como profile.json.corrupt");
    EXPECT_EQ(test::readFile(profile + ".corrupt"), text);
    JsonValue want;
    want["userId"] = a.userId;
    EXPECT_EQ(saved(), want);
    // The next start is the same member, with nothing more to say.
    const AppLaunchOptions b = buildLaunchOptions(profile);
    // The first load replaced the damaged file with a valid one holding just the id, so this load
    // has nothing to set aside. The copy must still hold the original bytes.
    EXPECT_EQ(b.userId, a.userId);
    EXPECT_EQ(b.profileNotice, "");
    EXPECT_EQ(test::readFile(profile + ".corrupt"), text);
  }
}

TEST_F(LaunchOptionsTest, EarlierCopiesOfADamagedProfileAreNeverReplaced) {
  test::writeFile(profile + ".corrupt", "first");
  test::writeFile(profile + ".corrupt.1", "second");
  // Leaves a gap in the numbers: the plain name, 1 and 3 are taken, so the copy must go to 2. The
  // first free name is used, not the one after the highest.
  test::writeFile(profile + ".corrupt.3", "later");
  const AppLaunchOptions o = load("{broken");
  EXPECT_EQ(o.profileNotice, "Tu perfil estaba dañado: lo guardé aparte como profile.json.corrupt.2");
  EXPECT_EQ(test::readFile(profile + ".corrupt"), "first");
  EXPECT_EQ(test::readFile(profile + ".corrupt.1"), "second");
  EXPECT_EQ(test::readFile(profile + ".corrupt.2"), "{broken");
  EXPECT_EQ(test::readFile(profile + ".corrupt.3"), "later");
  EXPECT_EQ(readString(saved(), "userId"), o.userId);
}

TEST_F(LaunchOptionsTest, ADamagedProfileThatCannotBeMovedIsLeftAsItIs) {
  // Nothing may be renamed or written in /proc, whoever runs the test.
  const std::string stuck = "/proc/version";
  const std::string before = test::readFile(stuck);
  ASSERT_FALSE(before.empty());
  // With the file neither movable nor writable, the id is good for this run only. The notice has
  // to say that changes are not saved, since the usual one would promise a copy that does not
  // exist.
  const AppLaunchOptions o = buildLaunchOptions(stuck);
  EXPECT_TRUE(o.showSetup);
  EXPECT_TRUE(isUserId(o.userId));
  EXPECT_EQ(o.profileNotice, "Tu perfil está dañado y no pude guardarlo aparte: no se guardan los cambios");
  EXPECT_EQ(test::readFile(stuck), before);
  EXPECT_FALSE(fs::exists(stuck + ".corrupt"));
}

TEST_F(LaunchOptionsTest, AFolderInPlaceOfTheProfileIsNotMoved) {
  fs::create_directories(profile);
  const AppLaunchOptions o = buildLaunchOptions(profile);
  EXPECT_TRUE(o.showSetup);
  // Something that cannot be read gets a different notice from readable text that is damaged, and
  // no set-aside copy is made.
  EXPECT_EQ(o.profileNotice, "No pude leer tu perfil (profile.json): no se guardan los cambios");
  EXPECT_TRUE(fs::is_directory(profile));
  EXPECT_FALSE(fs::exists(profile + ".corrupt"));
}

// A profile edited by hand or brought from elsewhere: each text is cut on a
// character boundary to what the host keeps of it, so the hello always fits
// what a host takes before its welcome; the file keeps the full texts.
TEST_F(LaunchOptionsTest, LongTextsAreCutToWhatTheHostKeeps) {
  struct Case {
    const char* key;
    std::string value;
    // A pointer to member lets one table check different string fields; the loop reads it with
    // o.*c.field.
    std::string AppLaunchOptions::*field;
    std::string want;
  };
  const std::string enes(35'000, 'x');
  std::string twoByte;
  for (int i = 0; i < 35'000; ++i) twoByte += "\xC3\xB1"; // 70,000 bytes of "ñ"
  // Limits count bytes, but a cut may not split a character. The bio keeps 160 bytes, which is 80
  // whole "ñ"; with an "a" in front it keeps 1 + 158 = 159, as byte 160 would be half a letter.
  // Spaces are trimmed before the cut, so the padded name still gets 32 letters, and a blank name
  // becomes the default. An overlong look or pet is dropped whole, not cut.
  const Case cases[] = {
      {"bio", twoByte, &AppLaunchOptions::bio, twoByte.substr(0, 160)},
      {"bio", "a" + twoByte, &AppLaunchOptions::bio, "a" + twoByte.substr(0, 158)},
      {"bio", std::string(2'000'000, 'b'), &AppLaunchOptions::bio, std::string(160, 'b')},
      {"bio", "  hola  ", &AppLaunchOptions::bio, "hola"},
      {"name", "  " + enes, &AppLaunchOptions::name, std::string(32, 'x')},
      {"name", "   ", &AppLaunchOptions::name, "Jugador"},
      {"banner", twoByte, &AppLaunchOptions::banner, twoByte.substr(0, 32)},
      {"color", "#4EA8DE" + enes, &AppLaunchOptions::color, "#4EA8DExx"},
      {"look", enes, &AppLaunchOptions::look, ""},
      {"pet", enes, &AppLaunchOptions::pet, ""},
      {"userId", "a" + twoByte, &AppLaunchOptions::userId, "a" + twoByte.substr(0, 62)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " of " + std::to_string(c.value.size()) + " bytes");
    JsonValue doc;
    // A stored id keeps the loader from writing a new one, which the unchanged-file check below
    // depends on. It must be set before c.key, because the last row replaces it with its own
    // userId.
    doc["userId"] = "abc";
    doc[c.key] = c.value;
    const std::string text = doc.dump(true);
    const AppLaunchOptions o = load(text);
    // EXPECT_TRUE on a comparison, not EXPECT_EQ, so that a failure prints a size and not texts of
    // up to two million bytes.
    EXPECT_TRUE(o.*c.field == c.want) << (o.*c.field).size();
    EXPECT_TRUE(test::readFile(profile) == text) << "nothing is written back";
  }
}

// A profile that is not a file to read: a first start, said on the wizard,
// with the thing left as it is and nothing written to it.
TEST_F(LaunchOptionsTest, WhatStandsInPlaceOfTheProfileIsLeftAsItIs) {
  for (const test::InTheWay kind : {test::InTheWay::Folder, test::InTheWay::Pipe, test::InTheWay::Unreadable}) {
    SCOPED_TRACE(test::nameOf(kind));
    test::putInTheWay(profile, kind);
    // Opening a pipe for reading normally blocks until a writer appears, so for that kind it is
    // part of the test that this call returns at all.
    const AppLaunchOptions o = buildLaunchOptions(profile);
    EXPECT_TRUE(o.showSetup);
    EXPECT_TRUE(isUserId(o.userId));
    EXPECT_EQ(o.profileNotice, "No pude leer tu perfil (profile.json): no se guardan los cambios");
    // Later saves must be refused as well, not just the id write at start. The .tmp check below
    // makes sure the refused save leaves no half-made file behind.
    EXPECT_FALSE(setProfileField(profile, "name", JsonValue("Ana")));
    EXPECT_TRUE(test::stillInTheWay(profile, kind));
    EXPECT_FALSE(fs::exists(profile + ".corrupt"));
    EXPECT_FALSE(fs::exists(profile + ".tmp"));
  }
}

TEST_F(LaunchOptionsTest, StoredIdIsKeptAndOtherKeysSurviveTheWrite) {
  AppLaunchOptions o = load(R"({"userId": "abc", "name": "Ana"})");
  EXPECT_EQ(o.userId, "abc");
  // Comparing the exact text, not the parsed values, shows that the file was not even rewritten in
  // another layout when the id was already there.
  EXPECT_EQ(test::readFile(profile), R"({"userId": "abc", "name": "Ana"})");
  // A number is not an id, so a new one is generated and replaces just that key; the unknown key
  // "extra" has to survive the write.
  o = load(R"({"userId": 12, "name": "Ana", "extra": [1]})");
  EXPECT_TRUE(isUserId(o.userId));
  const JsonValue s = saved();
  EXPECT_EQ(readString(s, "userId"), o.userId);
  EXPECT_EQ(readString(s, "name"), "Ana");
  EXPECT_EQ(s.get("extra").asArray().size(), 1u);
}

TEST_F(LaunchOptionsTest, EveryKeyIsRead) {
  const AppLaunchOptions o = load(R"({
    "userId": "u1", "name": "Ana", "color": "#112233", "avatarIdx": 3.9,
    "port": 9100, "discoveryPort": 9101, "autoHost": false, "afkSeconds": 60,
    "pttKey": "CTRL", "theme": "noche.css", "backgroundUrl": "b.png", "url_background": "old.png",
    "shareGame": false, "shareMusic": false, "sounds": false,
    "look": "1,2,3,4,5,6,7,8,0,1", "pet": "gato", "bio": "hola", "banner": "ban",
    "inputDevice": "Micrófono", "outputDevice": "Altavoces",
    "micGain": 1.5, "outputVolume": 0.25, "soundsVolume": 0.5, "streamVolume": 2,
    "share": {"height": 720, "fps": 60, "text": true, "audio": false, "hardware": false},
    "autoSensitivity": false, "noiseReduction": false, "setupDone": true,
    "houseKey": "llave", "volumes": {"a": 0.5, "b": "x", "c": 1e300, "d": 2},
    "joinCode": "VL-nada", "internet": false, "role": "ninguno", "view": "chat",
    "vadThreshold": -20.7, "peers": ["10.0.0.2", "", 7, "10.0.0.3"]
  })");
  EXPECT_EQ(o.userId, "u1");
  EXPECT_EQ(o.name, "Ana");
  EXPECT_EQ(o.color, "#112233");
  // Fractions are cut towards zero: 3.9 gives 3 here, and the threshold -20.7 gives -20 below, not
  // -21.
  EXPECT_EQ(o.avatarIdx, 3);
  EXPECT_EQ(o.port, 9100);
  EXPECT_EQ(o.discoveryPort, 9101);
  EXPECT_EQ(o.homePort, 9100);
  EXPECT_EQ(o.homeDiscoveryPort, 9101);
  EXPECT_FALSE(o.autoHost);
  EXPECT_EQ(o.afkSeconds, 60);
  EXPECT_EQ(o.pttKey, "CTRL");
  EXPECT_EQ(o.pttVk, 17);
  EXPECT_EQ(o.theme, "noche.css");
  // Both background keys are present with different values, so this also fixes which one wins. The
  // second key counts only when backgroundUrl is not usable text.
  EXPECT_EQ(o.backgroundUrl, "b.png");
  EXPECT_FALSE(o.shareGame);
  EXPECT_FALSE(o.shareMusic);
  EXPECT_FALSE(o.sounds);
  EXPECT_EQ(o.look, "1,2,3,4,5,6,7,8,0,1");
  EXPECT_EQ(o.pet, "gato");
  EXPECT_EQ(o.bio, "hola");
  EXPECT_EQ(o.banner, "ban");
  EXPECT_EQ(o.inputDevice, u"Micrófono");
  EXPECT_EQ(o.outputDevice, u"Altavoces");
  EXPECT_FLOAT_EQ(o.micGain, 1.5f);
  EXPECT_FLOAT_EQ(o.outputVolume, 0.25f);
  EXPECT_FLOAT_EQ(o.soundsVolume, 0.5f);
  EXPECT_FLOAT_EQ(o.streamVolume, 2.0f);
  EXPECT_EQ(o.share.height, 720);
  EXPECT_EQ(o.share.fps, 60);
  EXPECT_TRUE(o.share.text);
  EXPECT_FALSE(o.share.audio);
  EXPECT_FALSE(o.share.hardware);
  EXPECT_FALSE(o.autoSensitivity);
  EXPECT_FALSE(o.noiseReduction);
  EXPECT_TRUE(o.setupDone);
  EXPECT_FALSE(o.showSetup); // setup done and a role text given
  EXPECT_EQ(o.houseKey, "llave");
  EXPECT_EQ(o.homeKey, "llave");
  // An entry with a bad value is kept at 1.0 and not dropped: "b" is text, and 1e300 does not fit
  // in a float.
  const std::map<std::string, float> volumes{{"a", 0.5f}, {"b", 1.0f}, {"c", 1.0f}, {"d", 2.0f}};
  EXPECT_EQ(o.volumes, volumes);
  EXPECT_EQ(o.joinCode, "VL-nada");
  EXPECT_FALSE(o.internet);
  // "ninguno" is no known role, so the room falls back to Lan, yet the text is not empty and
  // therefore still satisfies the wizard check above.
  EXPECT_EQ(o.role, RoomRole::Lan);
  EXPECT_TRUE(o.startInChat);
  EXPECT_EQ(o.vadThreshold, -20);
  EXPECT_EQ(o.peers, (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
}

// A wrong type must act exactly like a missing key, with no conversion: "9000" is not a port, 0 is
// not false, and the text "true" does not mark the setup as done.
TEST_F(LaunchOptionsTest, WrongTypesGiveTheKeyDefaults) {
  const AppLaunchOptions o = load(R"({
    "name": 5, "color": null, "avatarIdx": "3", "port": "9000", "discoveryPort": true,
    "autoHost": 0, "afkSeconds": [], "pttKey": 3, "theme": {}, "backgroundUrl": 1,
    "url_background": 2, "shareGame": "no", "shareMusic": 0, "sounds": null, "look": 1,
    "inputDevice": false, "micGain": "2", "outputVolume": null, "soundsVolume": true,
    "streamVolume": {}, "share": [720], "autoSensitivity": 1, "noiseReduction": "false",
    "setupDone": "true", "houseKey": 7, "volumes": [1], "joinCode": 1, "internet": "yes",
    "role": 1, "view": 2, "vadThreshold": "10", "peers": "10.0.0.9"
  })");
  expectShellDefaults(o);
  EXPECT_TRUE(o.internet);
  EXPECT_TRUE(o.showSetup);
}

TEST_F(LaunchOptionsTest, ShareOptionsTable) {
  struct Case {
    std::string share;
    int32_t height;
    int32_t fps;
    bool text, audio, hardware;
  };
  // Height 0 is a valid choice that gives 1440, while other unlisted heights such as 1081 or -5
  // give 1080. Unlisted rates such as 45 or 0 give 30. Fractions are cut before the check, so
  // 720.9 counts as 720. Each field falls back alone: a bad fps leaves a good height in place.
  const Case cases[] = {
      {R"({"height": 0, "fps": 45})", 1440, 30, false, true, true},
      {R"({"height": 1440, "fps": 120})", 1440, 120, false, true, true},
      {R"({"height": 720.9, "fps": 15})", 720, 15, false, true, true},
      {R"({"height": 1081, "fps": 0})", 1080, 30, false, true, true},
      {R"({"height": -5})", 1080, 30, false, true, true},
      {R"({"height": "720", "fps": "60", "text": 1, "audio": 0, "hardware": null})", 1080, 30,
       false, true, true},
      {R"({"text": true, "audio": false, "hardware": false})", 1080, 30, true, false, false},
      {R"(5)", 1080, 30, false, true, true},
      {R"({})", 1080, 30, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    const AppLaunchOptions o = load(R"({"userId": "u", "share": )" + c.share + "}");
    EXPECT_EQ(o.share.height, c.height);
    EXPECT_EQ(o.share.fps, c.fps);
    EXPECT_EQ(o.share.text, c.text);
    EXPECT_EQ(o.share.audio, c.audio);
    EXPECT_EQ(o.share.hardware, c.hardware);
  }
}

TEST_F(LaunchOptionsTest, PortsFallBackInsteadOfWrapping) {
  struct Case {
    std::string json;
    uint16_t port;
    uint16_t discovery;
  };
  // The two ranges differ: port takes 1 to 65534, discoveryPort 0 to 65535. Values must be checked
  // before they are narrowed to 16 bits, or -8000 would turn into 57536. The fraction goes first,
  // so 0.5 becomes discovery port 0, which is allowed.
  const Case cases[] = {
      {R"("port": 8000, "discoveryPort": 8001)", 8000, 8001},
      {R"("port": 1, "discoveryPort": 65535)", 1, 65535},
      {R"("port": 65534, "discoveryPort": 0)", 65534, 0},
      {R"("port": 8000.9, "discoveryPort": 0.5)", 8000, 0},
      {R"("port": 0, "discoveryPort": -1)", 7744, 7745},
      {R"("port": 65535, "discoveryPort": 65536)", 7744, 7745},
      {R"("port": 65536, "discoveryPort": 131072)", 7744, 7745}, // low 16 bits would be 0
      {R"("port": 73280, "discoveryPort": 73281)", 7744, 7745},
      {R"("port": -8000, "discoveryPort": 1e30)", 7744, 7745},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const AppLaunchOptions o = load(R"({"userId": "u", )" + c.json + "}");
    EXPECT_EQ(o.port, c.port);
    EXPECT_EQ(o.discoveryPort, c.discovery);
    EXPECT_EQ(o.homePort, c.port);
    EXPECT_EQ(o.homeDiscoveryPort, c.discovery);
    // The owner's own house keeps the same ports.
    const AppLaunchOptions owner =
        load(R"({"userId": "u", "role": "owner", )" + c.json + "}");
    EXPECT_EQ(owner.port, c.port);
    EXPECT_EQ(owner.discoveryPort, c.discovery);
  }
}

TEST_F(LaunchOptionsTest, BackgroundAndPeers) {
  EXPECT_EQ(load(R"({"url_background": "a.png"})").backgroundUrl, "a.png");
  EXPECT_EQ(load(R"({"backgroundUrl": 3, "url_background": "a.png"})").backgroundUrl, "a.png");
  EXPECT_EQ(load(R"({"peers": ["10.0.0.2", "", 7]})").peers, std::vector<std::string>{"10.0.0.2"});
  // An empty list given on purpose is respected, and so is one whose entries are all unusable;
  // neither brings the loopback default back.
  EXPECT_TRUE(load(R"({"peers": []})").peers.empty());
  EXPECT_TRUE(load(R"({"peers": [1, ""]})").peers.empty());
}

TEST_F(LaunchOptionsTest, StartWizardAndRole) {
  struct Case {
    std::string json;
    bool showSetup;
    RoomRole role;
  };
  // The wizard is skipped only with setupDone true and a role text that is not empty. "Owner"
  // shows the two results parting: role names are case-sensitive, so the room is Lan, but the
  // wizard stays away.
  const Case cases[] = {
      {R"({"setupDone": true, "role": "owner"})", false, RoomRole::Owner},
      {R"({"setupDone": true, "role": "guest"})", false, RoomRole::Guest},
      {R"({"setupDone": true})", true, RoomRole::Lan},
      {R"({"setupDone": true, "role": ""})", true, RoomRole::Lan},
      {R"({"setupDone": true, "role": "Owner"})", false, RoomRole::Lan},
      {R"({"setupDone": false, "role": "owner"})", true, RoomRole::Owner},
      {R"({"role": "guest"})", true, RoomRole::Guest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const AppLaunchOptions o = load(c.json);
    EXPECT_EQ(o.showSetup, c.showSetup);
    EXPECT_EQ(o.role, c.role);
  }
}

TEST_F(LaunchOptionsTest, OwnerRoleUsesTheHomeHouse) {
  const AppLaunchOptions o =
      load(R"({"role": "owner", "port": 9000, "houseKey": "casa", "peers": ["10.1.1.1"]})");
  EXPECT_EQ(o.port, 9000);
  // The discovery port is not derived from the port here: with 9000 given and no discoveryPort, it
  // stays at its own default, not 9001.
  EXPECT_EQ(o.discoveryPort, 7745);
  // An owner connects to the house on this machine, so the stored peer is ignored, while the port
  // and key from the file still apply.
  EXPECT_EQ(o.peers, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(o.houseKey, "casa");
}

TEST_F(LaunchOptionsTest, GuestRoleFollowsAGoodInvitation) {
  Invite invite;
  invite.port = 8000;
  invite.key = "clave-de-ellos";
  invite.addresses = {"192.168.1.20", "10.0.0.7"};
  const std::string code = invite.encode();
  const std::string base = R"({"role": "guest", "houseKey": "mia", "port": 9000,
                                "discoveryPort": 9001, "peers": ["10.9.9.9"], )";
  AppLaunchOptions o = load(base + R"("joinCode": ")" + code + "\"}");
  EXPECT_EQ(o.port, 8000);
  // The profile says 9001, but the invitation carries a single port and discovery is expected on
  // the next one, 8000 + 1.
  EXPECT_EQ(o.discoveryPort, 8001);
  EXPECT_EQ(o.houseKey, "clave-de-ellos");
  // The home fields keep the member's own house while the active ones follow the invitation.
  // Mixing them up would lose the own key and port.
  EXPECT_EQ(o.homeKey, "mia");
  EXPECT_EQ(o.homePort, 9000);
  EXPECT_EQ(o.peers, invite.addresses);
  EXPECT_EQ(o.joinCode, code);

  // The code as the program stores it: protected.
  o = load(base + R"("joinCode": ")" + protectText(code) + "\"}");
  EXPECT_EQ(o.joinCode, code);
  EXPECT_EQ(o.port, 8000);

  // A code that cannot be opened or decoded must change nothing: port, key and peers all stay the
  // profile's own, never a mix of both sources.
  for (const std::string bad : {"VL-", "VL-@@@", "", "dpapi:AAAAAAAA"}) {
    SCOPED_TRACE(bad);
    o = load(base + R"("joinCode": ")" + bad + "\"}");
    EXPECT_EQ(o.port, 9000);
    EXPECT_EQ(o.discoveryPort, 9001);
    EXPECT_EQ(o.houseKey, "mia");
    EXPECT_EQ(o.peers, std::vector<std::string>{"10.9.9.9"});
  }
}

TEST_F(LaunchOptionsTest, ProtectedTextsAreOpened) {
  const std::string sealed = protectText("la llave");
  // An ASSERT, because the table below cuts four characters off sealed and would make no sense
  // with a text that was not sealed.
  ASSERT_EQ(sealed.rfind("dpapi:", 0), 0u);
  struct Case {
    std::string stored;
    std::string plain;
  };
  // Only the full prefix with its colon marks a sealed text; anything else, even "dpapi", is taken
  // literally. A sealed text that fails to open gives an empty key, not the stored characters, so
  // the sealed form never ends up being used as a key.
  const Case cases[] = {
      {sealed, "la llave"},
      {"llave-simple", "llave-simple"},
      {"dpapi:", ""},            // nothing to open
      {"dpapi:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", ""}, // not ours
      {sealed.substr(0, sealed.size() - 4), ""},
      {"dpapi", "dpapi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const AppLaunchOptions o = load(R"({"houseKey": ")" + c.stored + "\"}");
    EXPECT_EQ(o.houseKey, c.plain);
    EXPECT_EQ(o.homeKey, c.plain);
  }
  // Another user's key cannot open it.
  test::ScopedEnv other("XDG_CONFIG_HOME", (dir.path() / "other").string());
  EXPECT_EQ(load(R"({"houseKey": ")" + sealed + "\"}").houseKey, "");
}

TEST_F(LaunchOptionsTest, PushToTalkNamesThroughTheProfile) {
  EXPECT_EQ(load(R"({"pttKey": "f12"})").pttVk, 86);
  const AppLaunchOptions o = load(R"({"pttKey": "nada"})");
  EXPECT_EQ(o.pttVk, 86);
  // For an unknown name the code falls back to V, but the text does not, so pttKey and pttVk can
  // disagree.
  EXPECT_EQ(o.pttKey, "nada"); // kept as read
  EXPECT_EQ(load(R"({"pttKey": "ESPACIO"})").pttVk, 32);
}

TEST(PushToTalkKey, NameTable) {
  struct Case {
    const char* name;
    int32_t code;
  };
  // Function keys map to 111 + n for 1 to 24, so F12 is 123; F0, F25 and a number too long for an
  // integer give the fallback 86. Digits must follow the F directly, but text after them is
  // ignored: "F9x" is F9. A lone "F" is the letter. Single letters work in either case, while
  // longer names must be upper case. "ñ" is one letter but two bytes in UTF-8, so it is not a
  // single-character name.
  const Case cases[] = {
      {"F12", 123}, {"f12", 86},   {"F25", 86},  {"F1", 112},     {"F24", 135},   {"F0", 86},
      {"F", 70},    {"F01", 112},  {"F9x", 120}, {"F 5", 86},     {"F-1", 86},    {"q", 81},
      {"Q", 81},    {"a", 65},     {"z", 90},    {"0", 48},       {"9", 57},      {"ESPACIO", 32},
      {"espacio", 86}, {"MOUSE3", 4}, {"MOUSE4", 5}, {"MOUSE5", 6}, {"CAPS", 20},  {"SHIFT", 16},
      {"CTRL", 17}, {"ALT", 18},   {"INSERT", 45}, {"INICIO", 36}, {"FIN", 35},   {"TILDE", 192},
      {"", 86},     {"ñ", 86},     {"-", 86},    {"AB", 86},      {"F99999999999999999999", 86},
  };
  for (const Case& c : cases) EXPECT_EQ(pttKeyCode(c.name), c.code) << c.name;
}

} // namespace
} // namespace vl
