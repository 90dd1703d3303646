// The settings' arithmetic: switches, the clamped levels the voice engine
// gets, sliders and what their release saves, device stepping, push-to-talk
// key names, and the addresses an invitation code carries.

#include "shell/ptt_keys.h"
#include "shell/room_rules.h"
#include "shell/settings_values.h"

#include "model/text.h"
#include "transport/invite.h"

#include <gtest/gtest.h>

#include <climits>

namespace vl {
namespace {

// Each id must lead to its own member of the options passed in, and the optional out-parameter
// receives the profile key, which differs from the id for some switches ("auto" is saved as
// "autoSensitivity").
TEST(Switches, SixIdsEachWithItsProfileKey) {
  AppLaunchOptions o;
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
    std::string_view key;
    // Addresses are compared, not values: several switches can hold the same bool, so equal values
    // would not show that the id reached the right field.
    EXPECT_EQ(switchField(o, c.id, &key), &(o.*c.field)) << c.id;
    EXPECT_EQ(key, c.key);
  }
  // Ids match whole and in exact case, so neither "Game" nor the prefixed "toggle:game" finds a
  // field. The key pointer may be null here.
  for (const std::string id : {"", "Game", "mic", "toggle:game"})
    EXPECT_EQ(switchField(o, id, nullptr), nullptr) << id;
}

TEST(EngineLevels, OnlyTheEnginesCopyIsClamped) {
  // Between them the rows cross both ends of the ranges: microphone 0 to 3, output 0 to 2, sounds
  // 0 to 1.5, threshold 100 to 12000. The last row's 1.2 and 900 lie inside and must come through
  // unchanged.
  const struct {
    float mic, out, sounds;
    int32_t vad;
    float wantMic, wantOut, wantClip;
    int32_t wantVad;
  } cases[] = {
      {5, 1, 0.7f, 50, 3, 1, 0.7f, 100},
      {-1, 2.5f, 2, 20000, 0, 2, 1.5f, 12000},
      {1.2f, -0.5f, -1, 900, 1.2f, 0, 0, 900},
  };
  for (const auto& c : cases) {
    AppLaunchOptions o;
    o.micGain = c.mic;
    o.outputVolume = c.out;
    o.soundsVolume = c.sounds;
    o.vadThreshold = c.vad;
    o.autoSensitivity = false;
    o.pttVk = 124;
    const EngineAudio a = engineAudio(o);
    EXPECT_EQ(a.micGain, c.wantMic);
    EXPECT_EQ(a.outputVolume, c.wantOut);
    EXPECT_EQ(a.clipVolume, c.wantClip);
    EXPECT_EQ(a.vadThreshold, c.wantVad);
    EXPECT_FALSE(a.autoThreshold);
    // Nothing above sets noiseReduction, so this relies on a fresh AppLaunchOptions having it on.
    EXPECT_TRUE(a.noiseReduction);
    EXPECT_EQ(a.pttKey, 124);
    EXPECT_EQ(o.micGain, c.mic); // the options keep the value as set
  }
}

TEST(Sliders, ValuesSnapsAndEnds) {
  // A value is the position times the slider's top, then snapped near 1.0: "mic" at 0.34 gives
  // 1.02 and becomes 1, while 0.30 stays 0.9. "out" at 0.52 gives 1.04 and snaps, at 0.54 it keeps
  // 1.08. "sounds" does not snap, so 0.66 stays 0.99. "sens" scales from zero to 4500 with a
  // floor: 0.5 gives 2250, and 0.01 gives 45, raised to 100.
  const struct {
    std::string key;
    float p;
    float want;
  } cases[] = {
      {"mic", 0.34f, 1.0f},     {"mic", 0.0f, 0.0f},     {"mic", 1.0f, 3.0f},
      {"mic", 0.30f, 0.9f},     {"out", 0.5f, 1.0f},     {"out", 0.52f, 1.0f},
      {"out", 0.54f, 1.08f},    {"out", 1.0f, 2.0f},     {"stream", 0.68f, 1.0f},
      {"stream", 1.0f, 1.5f},   {"stream", 0.6f, 0.9f},  {"sounds", 0.66f, 0.99f},
      {"sounds", 1.0f, 1.5f},   {"peer", 0.51f, 1.0f},   {"peer", 0.0f, 0.0f},
      {"sens", 0.0f, 100},      {"sens", 1.0f, 4500},    {"sens", 0.5f, 2250},
      {"sens", 0.01f, 100},
  };
  for (const auto& c : cases) {
    AppLaunchOptions o;
    ASSERT_TRUE(setSlider(c.key, c.p, o, "u1")) << c.key;
    const float got = c.key == "mic"      ? o.micGain
                      : c.key == "out"    ? o.outputVolume
                      : c.key == "stream" ? o.streamVolume
                      : c.key == "sounds" ? o.soundsVolume
                      : c.key == "sens"   ? static_cast<float>(o.vadThreshold)
                                          : o.volumes.at("u1");
    // A snapped level has to be exactly 1.0, because a release leaves out only member volumes
    // equal to it; a near miss would be saved. Other products carry float rounding and get a
    // tolerance.
    if (c.want == 1.0f) {
      EXPECT_EQ(got, 1.0f) << c.key << " " << c.p; // exactly
    } else {
      EXPECT_NEAR(got, c.want, 1e-4) << c.key << " " << c.p;
    }
  }
  AppLaunchOptions o;
  const AppLaunchOptions before = o;
  // An unknown key is refused and must not fall through to the member volumes, even though a user
  // id is given.
  EXPECT_FALSE(setSlider("volume", 0.5f, o, "u1"));
  EXPECT_EQ(o.micGain, before.micGain);
  EXPECT_TRUE(o.volumes.empty());
}

// The arguments are mouse, track start and track width: 150 on a track from 100 to 300 is 50 / 200
// = 0.25.
TEST(Sliders, MousePositionIsClampedToTheTrack) {
  EXPECT_EQ(sliderPosition(50, 100, 200), 0.0f);
  EXPECT_EQ(sliderPosition(400, 100, 200), 1.0f);
  EXPECT_EQ(sliderPosition(150, 100, 200), 0.25f);
  EXPECT_EQ(sliderPosition(100, 100, 0), 1.0f); // no track: no division
}

TEST(Sliders, ReleaseSavesAllFiveLevelsOrTheVolumesWithoutOnes) {
  AppLaunchOptions o;
  o.micGain = 1.0f;
  o.vadThreshold = 2250;
  const auto levels = sliderProfileValues("mic", o);
  // Stops the test here on a wrong size, since the loop below indexes five entries.
  ASSERT_EQ(levels.size(), 5u);
  const char* keys[] = {"micGain", "outputVolume", "streamVolume", "soundsVolume", "vadThreshold"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(levels[i].first, keys[i]);
  // soundsVolume still has its default. The literal is a float like the option, as 0.7 written as
  // a double is a slightly different number.
  EXPECT_EQ(levels[3].second.numberOr(0), 0.7f);
  EXPECT_EQ(levels[4].second.numberOr(0), 2250);

  o.volumes = {{"a", 1.0f}, {"b", 0.5f}, {"c", 2.0f}};
  const auto peer = sliderProfileValues("peer", o);
  ASSERT_EQ(peer.size(), 1u);
  EXPECT_EQ(peer[0].first, "volumes");
  EXPECT_EQ(peer[0].second.dump(), R"({"b":0.5,"c":2})");
  EXPECT_EQ(o.volumes.size(), 3u); // 1.0 stays in memory
}

// The default, written as an empty name, is place 0 of a ring and the devices follow, so two
// devices make three places. From "Uno" at 1, a step of 7 reaches 8, which wraps to 2, "Dos"; -7
// reaches -6, which wraps to 0. INT_MIN leaves a remainder of -2, which wraps to 1, "Uno".
TEST(Devices, SteppingGoesRoundThroughTheDefault) {
  const std::vector<std::u16string> two{u"Uno", u"Dos"};
  const struct {
    std::vector<std::u16string> names;
    std::u16string current;
    int step;
    std::u16string want;
  } cases[] = {
      {two, u"", 1, u"Uno"},
      {two, u"", -1, u"Dos"},
      {two, u"Dos", 1, u""},
      {two, u"Uno", -1, u""},
      {two, u"Desenchufado", 1, u"Uno"}, // a device not listed counts as the default
      {two, u"Uno", 7, u"Dos"},
      {two, u"Uno", -7, u""},
      {two, u"", INT_MIN, u"Uno"},
      {{}, u"", 1, u""},
      {{}, u"Viejo", -1, u""},
      {{u"A", u"A"}, u"A", 1, u"A"}, // the first equal name is the current one
  };
  for (const auto& c : cases) EXPECT_EQ(stepDevice(c.names, c.current, c.step), c.want);
}

// Function keys run from 112, so F13 is 112 + 12 = 124; 111 and 136 lie just outside. Mouse names
// are one below their code.
TEST(PttKeys, NamesAndCodesGoBothWays) {
  const struct {
    int32_t code;
    std::string name;
  } cases[] = {
      {124, "F13"}, {112, "F1"},     {135, "F24"},  {5, "MOUSE4"}, {4, "MOUSE3"}, {6, "MOUSE5"},
      {32, "ESPACIO"}, {192, "TILDE"}, {20, "CAPS"}, {48, "0"},     {57, "9"},      {65, "A"},
      {90, "Z"},    {86, "V"},        {27, ""},     {13, ""},       {136, ""},      {111, ""},
      {97, ""},     {0, ""},          {-1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pttKeyName(c.code), c.name) << c.code;
    // Many codes share the empty name, so it cannot lead back to one code.
    if (!c.name.empty()) {
      EXPECT_EQ(pttKeyCode(c.name), c.code) << c.name;
    }
  }
}

// Local addresses are cut to 15, and the external one joins only when mapped and not empty. An
// owner's peers are ignored; in the Lan role they are added without duplicates or loopback.
TEST(InviteCode, AddressesOfTheCode) {
  std::vector<std::string> sixteen;
  for (int i = 1; i <= 16; ++i) sixteen.push_back("10.0.0." + std::to_string(i));
  std::vector<std::string> first15(sixteen.begin(), sixteen.begin() + 15);
  const std::vector<std::string> lan{"192.168.1.5", "10.0.0.1", "127.0.0.1"};
  const struct {
    std::string what;
    std::vector<std::string> local;
    RoomRole role;
    bool mapped;
    std::string external;
    std::vector<std::string> peers, want;
  } cases[] = {
      {"owner", {"192.168.1.2"}, RoomRole::Owner, false, "", lan, {"192.168.1.2"}},
      {"mapped", {"192.168.1.2"}, RoomRole::Owner, true, "203.0.113.7", {}, {"192.168.1.2", "203.0.113.7"}},
      {"mapped without an address", {"192.168.1.2"}, RoomRole::Owner, true, "", {}, {"192.168.1.2"}},
      {"only loopback", {}, RoomRole::Owner, false, "", {}, {}},
      {"first 15", sixteen, RoomRole::Owner, false, "", {}, first15},
      {"lan peers", {"10.0.0.1"}, RoomRole::Lan, false, "", lan, {"10.0.0.1", "192.168.1.5"}},
      {"lan peers while at most 15", first15, RoomRole::Lan, false, "", {"1.1.1.1", "2.2.2.2"},
       [&] {
         // Peers are added while the list holds at most 15, so the first makes 16 and the second
         // is left out.
         auto v = first15;
         v.push_back("1.1.1.1");
         return v;
       }()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(inviteAddresses(c.local, c.role, c.mapped, c.external, c.peers), c.want) << c.what;

  // A code without an address is one a friend's PC refuses.
  Invite none;
  // Port and key are filled in so that the empty address list is what makes decoding fail.
  none.port = 7744;
  none.key = "k";
  none.addresses = inviteAddresses({}, RoomRole::Owner, false, "", {});
  Invite back;
  EXPECT_FALSE(Invite::decode(none.encode(), back));
}

TEST(InviteCode, AGuestsPeersTravelInsideItsCode) {
  Invite in;
  in.port = 9000;
  in.key = "clave";
  in.addresses = {"10.1.1.1"};
  // One peer repeats an address already in the code and must appear once in the result, with port
  // and key kept.
  const std::string code = codeWithPeers(in.encode(), {"10.1.1.1", "10.2.2.2"});
  Invite out;
  ASSERT_TRUE(Invite::decode(code, out));
  EXPECT_EQ(out.port, 9000);
  EXPECT_EQ(out.key, "clave");
  EXPECT_EQ(out.addresses, (std::vector<std::string>{"10.1.1.1", "10.2.2.2"}));
  // A code that cannot be decoded yields an empty string, not a code made from the peers alone.
  EXPECT_EQ(codeWithPeers("VL-roto", {"10.2.2.2"}), "");
}

} // namespace
} // namespace vl
