// The look editor: the random rule from injected bytes, the part arrows
// (wrapping both ways), "Al azar", and "Usar uno hecho" with its remainder;
// the profile and the other member's copy follow.

#include "tests/shell/house_fixture.h"

#include "model/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace vl {
namespace {

using test::LoneWindow;
using test::LoopbackHouse;

// Stands in for the window's random source. The array is captured by value, so the returned
// function outlives the caller's temporary. It copies at most ten bytes whatever n is, and it
// writes them even when ok is false, so a failing generator leaves non-zero bytes in the buffer
// for randomLook to ignore.
std::function<bool(uint8_t*, size_t)> bytes(std::array<uint8_t, 10> b, bool ok = true) {
  return [b, ok](uint8_t* out, size_t n) {
    for (size_t i = 0; i < n && i < b.size(); ++i) out[i] = b[i];
    return ok;
  };
}

// Reads the profile back from disk, so the checks cover what was really saved and not just the
// options in memory. It uses EXPECT because ASSERT cannot return from a function that yields a
// value.
JsonValue profile(LoneWindow& w) {
  JsonValue v;
  EXPECT_TRUE(JsonValue::parse(test::readFile(w.app.options.profilePath), v));
  return v;
}

TEST(RandomLook, EachSlotIsItsByteModuloItsOptionsAndTheNeckOnlyOnMultiplesOfThree) {
  struct Case {
    const char* what;
    std::array<uint8_t, 10> b;
    bool ok;
    std::string look;
  };
  // The third row implies the option counts: 8, 9, 14, 5, 14, 14, 17, 14, 9 and 14. The neck, at
  // index 8, has a second condition: 255 is a multiple of 3 and gives 255 % 9 = 3, while 10 is not
  // and gives 0. A random neck can therefore only be 0, 3 or 6, though the arrows also reach the
  // values between.
  const Case cases[] = {
      {"zeros", {}, true, "0,0,0,0,0,0,0,0,0,0"},
      {"the largest bytes", {255, 255, 255, 255, 255, 255, 255, 255, 255, 255}, true, "7,3,3,0,3,3,0,3,3,3"},
      {"one past each count", {8, 9, 14, 5, 14, 14, 17, 14, 10, 14}, true, "0,0,0,0,0,0,0,0,0,0"},
      {"each count's last", {7, 8, 13, 4, 13, 13, 16, 13, 6, 13}, true, "7,8,13,4,13,13,16,13,6,13"},
      {"neck 3", {0, 0, 0, 0, 0, 0, 0, 0, 3, 0}, true, "0,0,0,0,0,0,0,0,3,0"},
      {"neck 12 is 12 mod 9", {0, 0, 0, 0, 0, 0, 0, 0, 12, 0}, true, "0,0,0,0,0,0,0,0,3,0"},
      {"neck 4 is none", {0, 0, 0, 0, 0, 0, 0, 0, 4, 0}, true, "0,0,0,0,0,0,0,0,0,0"},
      {"neck 8 is none", {0, 0, 0, 0, 0, 0, 0, 0, 8, 0}, true, "0,0,0,0,0,0,0,0,0,0"},
      {"a failed generator gives zeros whatever it wrote", {5, 5, 5, 5, 5, 5, 5, 5, 6, 5}, false,
       "0,0,0,0,0,0,0,0,0,0"},
  };
  for (const Case& c : cases) {
    LoneWindow w;
    w.app.lookBytes = bytes(c.b, c.ok);
    const Look look = w.app.randomLook();
    EXPECT_EQ(look.toString(), c.look) << c.what;
    Look back;
    EXPECT_TRUE(Look::parse(look.toString(), back)) << c.what;
  }
  // The system's generator gives valid looks.
  LoneWindow w;
  // lookBytes is left as the window set it, so the values are unpredictable and only their
  // validity can be checked.
  for (int i = 0; i < 50; ++i) {
    Look back;
    EXPECT_TRUE(Look::parse(w.app.randomLook().toString(), back));
  }
}

TEST(LookEditor, ArrowsStepOnePartAndWrap) {
  struct Case {
    const char* what;
    std::string worn;
    std::string arg;
    std::string look;
  };
  // The slot is the number before the colon, the step the one after it. -4 has to become 6, where
  // the plain C++ remainder would stay at -4. The twenty-digit number does not fit in 64 bits, yet
  // its last digit must still select slot 3. With a missing or broken look the arrow only draws:
  // slot 6 ends at the drawn 1, not at 2.
  const Case cases[] = {
      {"left on \"Cabeza y cara\" at 0", "0,0,0,0,0,0,0,0,0,0", "6:-1", "0,0,0,0,0,0,16,0,0,0"},
      {"right on it at 16", "0,0,0,0,0,0,16,0,0,0", "6:1", "0,0,0,0,0,0,0,0,0,0"},
      {"right on the neck", "1,1,1,1,1,1,1,1,8,1", "8:1", "1,1,1,1,1,1,1,1,0,1"},
      {"the slot is taken modulo 10", "0,0,0,0,0,0,0,0,0,0", "16:1", "0,0,0,0,0,0,1,0,0,0"},
      {"a negative slot's remainder is not negative", "0,0,0,0,0,0,0,0,0,0", "-4:-1", "0,0,0,0,0,0,16,0,0,0"},
      {"a long number", "0,0,0,0,0,0,0,0,0,0", "99999999999999999993:1", "0,0,0,1,0,0,0,0,0,0"},
      {"no number: the first part", "2,0,0,0,0,0,0,0,0,0", "x:1", "3,0,0,0,0,0,0,0,0,0"},
      {"no look worn: a random one", "", "6:1", "1,1,1,1,1,1,1,1,0,1"},
      {"a broken look: a random one", "1,2", "6:1", "1,1,1,1,1,1,1,1,0,1"},
      {"\"Al azar\" over a look", "4,4,4,4,4,4,4,4,4,4", "random", "1,1,1,1,1,1,1,1,0,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoneWindow w;
    // All ones gives a recognisable draw: every part is 1 except the neck, which is 0 because 1 is
    // not a multiple of 3.
    w.app.lookBytes = bytes({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    w.edit([&](HouseState& h) {
      h.users["me"].look = c.worn;
      h.users["me"].avatarIdx = 4;
    });
    w.app.options.avatarIdx = 4;
    w.app.changeLook(c.arg);
    EXPECT_EQ(w.own().look, c.look);
    EXPECT_EQ(w.own().avatarIdx, 4); // the avatar index stays
    EXPECT_EQ(w.app.options.look, c.look);
    EXPECT_EQ(w.app.options.avatarIdx, 4);
    const JsonValue p = profile(w);
    EXPECT_EQ(readString(p, "look"), c.look);
    // The index 4 survives in the options and the replica, but the profile does not carry it while
    // a look is worn.
    EXPECT_FALSE(p.has("avatarIdx"));
  }

  // Before the own member is in the house, an arrow draws a random look.
  LoneWindow w;
  w.app.lookBytes = bytes({2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
  w.edit([](HouseState& h) { h.users.clear(); });
  // Slot 3 stays at the drawn 2; a step on top of the draw would make it 3.
  w.app.changeLook("3:1");
  EXPECT_EQ(w.app.options.look, "2,2,2,2,2,2,2,2,0,2");
}

TEST(LookEditor, ReadyMadeStepsTheAvatarWithTheCppRemainder) {
  struct Case {
    const char* what;
    int32_t index;
    std::string worn;
    int32_t after;
  };
  // The step is (index + 1) % 10, with a negative result stored as -1: -7 gives -6, hence none.
  // INT32_MAX + 1 is 2147483648, whose remainder is 8, so the sum needs more than 32 bits. A valid
  // worn look is only taken off, without a step.
  const Case cases[] = {
      {"from 9 to 0", 9, "", 0},
      {"from none to the first", -1, "", 0},
      {"from 3 to 4", 3, "", 4},
      {"a stored -7 gives none, not 4", -7, "", -1},
      {"a broken look counts as none", 2, "9,9", 3},
      {"while a look is worn: the index stays", 3, "0,1,2,3,4,5,6,7,8,9", 3},
      {"the largest index does not overflow", INT32_MAX, "", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoneWindow w;
    w.edit([&](HouseState& h) {
      h.users["me"].look = c.worn;
      h.users["me"].avatarIdx = c.index;
    });
    {
      // The local user holds its own copy of the look and index beside the replica's, so both are
      // prepared alike and both are checked after the click.
      std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
      w.app.session.localUser.avatarIdx = c.index;
      w.app.session.localUser.look = c.worn;
    }
    w.app.options.look = c.worn;
    w.app.changeLook("ready");
    EXPECT_EQ(w.own().avatarIdx, c.after);
    EXPECT_EQ(w.own().look, "");
    {
      std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
      EXPECT_EQ(w.app.session.localUser.avatarIdx, c.after);
      EXPECT_EQ(w.app.session.localUser.look, "");
    }
    EXPECT_EQ(w.app.options.avatarIdx, c.after);
    EXPECT_EQ(w.app.options.look, "");
    const JsonValue p = profile(w);
    // The fallback -99 tells a missing key from a stored -1, which is a valid result here.
    EXPECT_EQ(p.get("avatarIdx").numberOr(-99), c.after);
    EXPECT_TRUE(p.get("look").isString());
    // The fallback "x" likewise tells an absent look from one saved as empty.
    EXPECT_EQ(readString(p, "look", "x"), "");
  }
}

TEST(LookEditor, TheOtherMemberAndTheProfileFollow) {
  LoopbackHouse t;
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  // The neck byte 9 passes the multiple-of-3 test but 9 % 9 is 0; the other bytes are below their
  // counts and come through unchanged.
  a.lookBytes = bytes({0, 1, 2, 3, 4, 5, 6, 7, 9, 8});
  // Copies look and index under one lock, so a comparison never mixes two moments of B's replica,
  // which the session updates while the test waits.
  auto seenLook = [&] {
    std::lock_guard<std::mutex> lock(t.b.app.session.stateMutex);
    const UserState& u = t.b.app.session.replica.users.at(LoopbackHouse::kA);
    return std::make_pair(u.look, u.avatarIdx);
  };
  auto saved = [&] {
    JsonValue v;
    EXPECT_TRUE(JsonValue::parse(test::readFile(a.options.profilePath), v));
    return v;
  };

  a.changeLook("random");
  const std::string look = "0,1,2,3,4,5,6,7,0,8";
  EXPECT_EQ(a.options.look, look);
  // Waiting for B after each change keeps the steps apart: the next click starts only once this
  // look has arrived.
  ASSERT_TRUE(test::waitFor([&] { return seenLook().first == look; }, test::kSettle));
  EXPECT_EQ(readString(saved(), "look"), look);

  a.changeLook("6:-1");
  const std::string stepped = "0,1,2,3,4,5,5,7,0,8";
  ASSERT_TRUE(test::waitFor([&] { return seenLook().first == stepped; }, test::kSettle));
  EXPECT_EQ(readString(saved(), "look"), stepped);

  // Back to a ready-made one: the first click keeps the index (-1 here),
  // the next ones step it.
  a.changeLook("ready");
  ASSERT_TRUE(test::waitFor([&] { return seenLook() == std::make_pair(std::string(), -1); }, test::kSettle));
  a.changeLook("ready");
  ASSERT_TRUE(test::waitFor([&] { return seenLook() == std::make_pair(std::string(), 0); }, test::kSettle));
  EXPECT_EQ(saved().get("avatarIdx").numberOr(-99), 0);
  EXPECT_EQ(readString(saved(), "look", "x"), "");
  EXPECT_EQ(a.session.config.avatarIdx, 0);
}

} // namespace
} // namespace vl
