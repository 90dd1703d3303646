/*
 * Checks how the play server relays one member's screen packets to his viewers and holds back
 * those who fall behind. Pictures go in through onScreenFrame on the sharer's session; viewers
 * answer with STREAM_ACK, which takes pictures off their in-flight account. Forwarded packets land
 * in binary and texts to the sharer in sent. take() empties only the texts, so the packet counts
 * run on through a test.
 */
#include "tests/host/play_test_support.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

using test::PlayRig;

// The values of the packet's kind byte, at offset 5. A JPEG or key picture stands alone, while a
// delta builds on the pictures before it.
constexpr uint8_t kJpeg = 0, kKey = 1, kDelta = 2, kAudio = 3;

// An 'S' packet whose owner field holds junk the relay must overwrite.
std::vector<uint8_t> packet(uint8_t kind, size_t size = 100) {
  std::vector<uint8_t> p = {'S', 0xEE, 0xEE, 0xEE, 0xEE, kind, 0x80, 0x02, 0xE0, 0x01};
  // A size below ten is raised to the length of the head, so the head is never cut.
  p.resize(std::max<size_t>(size, p.size()), kind);
  return p;
}

// Viewers take sessions 2, 3 and so on with ids "v2", "v3"; watch() and ack() rebuild the id from
// the session, so the two must match.
struct ScreenRig : PlayRig {
  ScreenRig(int viewers = 1) {
    start();
    addMember("u1", "Sharer", 1);
    for (int i = 0; i < viewers; ++i) addMember("v" + std::to_string(2 + i), "V", static_cast<uint32_t>(2 + i));
    // The share has to exist before anyone can watch it, and the clear() at the end removes the
    // start-up traffic from the records.
    play.onScreen(1, "u1", "STREAM", msg(R"({"title":"Juego"})"));
    for (int i = 0; i < viewers; ++i) watch(static_cast<uint32_t>(2 + i), "u1");
    clear();
  }
  void watch(uint32_t session, const std::string& id) {
    JsonValue m;
    m["id"] = id;
    play.onScreen(session, "v" + std::to_string(session), "STREAM_WATCH", m);
  }
  void ack(uint32_t session) { play.onScreen(session, "v" + std::to_string(session), "STREAM_ACK", JsonValue()); }
  void frame(uint8_t kind, size_t size = 100) { play.onScreenFrame(1, packet(kind, size)); }
  size_t receivedBy(uint32_t session) {
    size_t n = 0;
    for (const auto& [s, b] : binary) n += s == session;
    return n;
  }
  // Drains the texts and fails on any not meant for session 1, broadcasts included. Comparing the
  // result therefore also shows that the viewers were sent no text.
  std::vector<std::string> toSharer() {
    std::vector<std::string> out;
    for (const auto& s : take()) {
      EXPECT_EQ(s.session, 1u) << s.text;
      out.push_back(s.text);
    }
    return out;
  }
};

// Compared as exact text, so the order of the keys matters.
const std::string kNext = R"({"type":"STREAM_NEXT"})";
const std::string kWantKey = R"({"type":"STREAM_KEY"})";
const std::string kSlowMost = R"({"type":"STREAM_SLOW","most":true})";
const std::string kSlowSome = R"({"type":"STREAM_SLOW","most":false})";

TEST(PlayScreen, ShareWithoutViewersOnlyAsksForTheNextPicture) {
  ScreenRig rig(0);
  rig.frame(kJpeg);
  // With nobody to wait for, the sharer is asked for the next picture at once. Audio needs no such
  // request.
  EXPECT_EQ(rig.toSharer(), std::vector<std::string>{kNext});
  rig.frame(kAudio);
  EXPECT_TRUE(rig.take().empty());
  rig.play.onScreenFrame(7, packet(kKey));
  rig.play.onScreenFrame(1, {'S', 1, 2});
  EXPECT_TRUE(rig.take().empty()) << "a session that shares nothing, a stub packet";
}

TEST(PlayScreen, StartRetitleAndStopShowInTheMemberRecord) {
  ScreenRig rig(0);
  EXPECT_EQ(rig.house.users["u1"].stream, "Juego");
  const std::string long70(70, 'x');
  JsonValue m;
  // The title is trimmed first and then cut to 60 bytes. Cutting first would leave the two leading
  // spaces and only 58 letters.
  m["title"] = "  " + long70 + "  ";
  rig.play.onScreen(1, "u1", "STREAM", m);
  EXPECT_EQ(rig.house.users["u1"].stream, long70.substr(0, 60));
  EXPECT_EQ(rig.changed, (std::vector<std::string>{"u1"}));
  EXPECT_EQ(rig.toSharer(), std::vector<std::string>{R"({"ids":[],"type":"STREAM_VIEWERS"})"});
  // A title with nothing left after trimming ends the share.
  rig.play.onScreen(1, "u1", "STREAM", PlayRig::msg(R"({"title":"   "})"));
  EXPECT_EQ(rig.house.users["u1"].stream, "");
  EXPECT_FALSE(rig.play.screens.count("u1"));
  EXPECT_EQ(rig.saves, 0);
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayScreen, NewViewerStartsAtAKeyFrame) {
  ScreenRig rig(0);
  rig.addMember("v2", "V", 2);
  rig.watch(2, "u1");
  EXPECT_EQ(rig.toSharer(),
            (std::vector<std::string>{kWantKey, R"({"ids":["v2"],"type":"STREAM_VIEWERS"})"}));
  // A delta is useless without the picture it builds on, so it is not forwarded until a key frame
  // has gone through.
  rig.frame(kDelta);
  EXPECT_EQ(rig.receivedBy(2), 0u);
  rig.frame(kKey);
  rig.frame(kDelta);
  rig.frame(kAudio);
  ASSERT_EQ(rig.receivedBy(2), 3u);
  for (const auto& [s, b] : rig.binary) {
    EXPECT_EQ(b[0], 'S');
    // The junk owner bytes have been replaced by session 1, lowest byte first.
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2] | b[3] | b[4], 0) << "the owner field holds the sharer's session";
  }
  EXPECT_EQ(rig.play.screens["u1"].viewers[2].sizes.size(), 2u) << "audio is not counted";
  // Watching again asks for a key frame but does not list the viewer again.
  rig.take();
  rig.watch(2, "u1");
  EXPECT_EQ(rig.toSharer(), std::vector<std::string>{kWantKey});
}

TEST(PlayScreen, SlowViewerIsHeldBackThenBroughtBackByAcks) {
  ScreenRig rig(1);
  rig.frame(kKey, 600000);
  EXPECT_EQ(rig.receivedBy(2), 1u);
  rig.take();
  // 600000 bytes are still unacknowledged, and 200000 more would exceed the limit. The delta is
  // skipped for this viewer, who from now on needs a key frame, and the sharer is told.
  rig.frame(kDelta, 200000);
  EXPECT_EQ(rig.receivedBy(2), 1u) << "800000 would pass 716800";
  EXPECT_EQ(rig.toSharer(), (std::vector<std::string>{kNext, kSlowMost}));
  rig.frame(kKey, 200000);
  EXPECT_EQ(rig.receivedBy(2), 1u) << "still over the limit";
  EXPECT_EQ(rig.toSharer(), std::vector<std::string>{kNext}) << "no second mark while it needs a key";

  // The ack removes the oldest size, 600000, so there is room again and the server asks the sharer
  // for a key frame.
  rig.ack(2);
  EXPECT_EQ(rig.toSharer(), std::vector<std::string>{kWantKey});
  rig.ack(2);
  EXPECT_TRUE(rig.take().empty()) << "an ack with nothing in flight does nothing";
  // Room alone is not enough: the viewer missed a delta, so this one could not be decoded.
  rig.frame(kDelta, 100);
  EXPECT_EQ(rig.receivedBy(2), 1u);
  rig.frame(kKey, 900000);
  EXPECT_EQ(rig.receivedBy(2), 2u) << "nothing in flight: any size passes";
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayScreen, NinetyFramesInFlightAtMost) {
  ScreenRig rig(1);
  // Ninety pictures of 1000 bytes are only 90000 bytes, so here the count is the limit, not the
  // size.
  for (int i = 0; i < 95; ++i) rig.frame(i == 0 ? kKey : kDelta, 1000);
  EXPECT_EQ(rig.receivedBy(2), 90u);
  rig.ack(2);
  rig.frame(kDelta, 1000);
  EXPECT_EQ(rig.receivedBy(2), 90u) << "after a hold only a key frame brings it back";
  // A JPEG is a whole picture and so brings the viewer back just as a key frame does.
  rig.frame(kJpeg, 1000);
  EXPECT_EQ(rig.receivedBy(2), 91u);
}

TEST(PlayScreen, AudioKeepsItsOwnLimit) {
  ScreenRig rig(1);
  // Audio passes while fewer than 358400 picture bytes are in flight, half the limit for pictures.
  // 358399 lets it through; 358400 further down does not.
  rig.frame(kKey, 358399);
  rig.frame(kAudio);
  EXPECT_EQ(rig.receivedBy(2), 2u);
  rig.ack(2);
  rig.frame(kKey, 358400);
  rig.frame(kAudio);
  rig.frame(kAudio);
  EXPECT_EQ(rig.receivedBy(2), 3u);
  rig.ack(2);
  rig.frame(kAudio);
  EXPECT_EQ(rig.receivedBy(2), 4u);
}

TEST(PlayScreen, SlowNoticeSaysWhetherMostViewersAreBehind) {
  struct Case {
    int viewers;
    int slow;
    const std::string& expect;
  };
  const Case cases[] = {{4, 2, kSlowSome}, {4, 3, kSlowMost}, {1, 1, kSlowMost}, {3, 1, kSlowSome}};
  for (const Case& c : cases) {
    ScreenRig rig(c.viewers);
    rig.frame(kKey, 700000);
    // Everyone starts with 700000 bytes in flight. The viewers after the first c.slow acknowledge,
    // so the next 20000 bytes are too much (720000) only for those who did not. Two of four is not
    // "most"; three of four is.
    for (int v = c.slow; v < c.viewers; ++v) rig.ack(static_cast<uint32_t>(2 + v));
    rig.take();
    rig.frame(kDelta, 20000);
    EXPECT_EQ(rig.toSharer(), (std::vector<std::string>{kNext, c.expect}))
        << c.viewers << " viewers, " << c.slow << " slow";
  }
}

TEST(PlayScreen, SlowNoticeAtMostOncePerSecond) {
  ScreenRig rig(2);
  rig.frame(kKey, 700000);
  rig.take();
  rig.frame(kDelta, 20000); // both held
  EXPECT_EQ(rig.toSharer(), (std::vector<std::string>{kNext, kSlowMost}));
  rig.ack(2);
  rig.ack(3);
  // Both viewers have acknowledged, so this key frame reaches them and fills their accounts again.
  rig.frame(kKey, 700000);
  rig.take();
  rig.manual.advance(500);
  rig.frame(kDelta, 20000);
  EXPECT_EQ(rig.toSharer(), std::vector<std::string>{kNext}) << "within a second";
  rig.manual.advance(500);
  rig.frame(kDelta, 20000);
  EXPECT_EQ(rig.toSharer(), std::vector<std::string>{kNext}) << "exactly 1000 ms is not enough";
  // The last notice went out at 0 ms, and those at 500 and 1000 ms were withheld. At 1001 ms it is
  // sent although no viewer is newly held back, since the marks from 500 ms still wait to be
  // reported.
  rig.manual.advance(1);
  rig.frame(kDelta, 20000);
  EXPECT_EQ(rig.toSharer(), (std::vector<std::string>{kNext, kSlowMost})) << "the marks were kept";
}

TEST(PlayScreen, WatchingOwnOrNoScreenLeavesEveryScreen) {
  ScreenRig rig(0);
  rig.addMember("u9", "Otro", 9);
  rig.play.onScreen(9, "u9", "STREAM", PlayRig::msg(R"({"title":"B"})"));
  rig.addMember("v2", "V", 2);
  rig.watch(2, "u1");
  rig.take();
  // Changing screens leaves the old one first: its sharer gets the emptied list before the new
  // sharer is asked for a key frame and told of the viewer.
  rig.watch(2, "u9");
  auto sent = rig.take();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].session, 1u);
  EXPECT_EQ(sent[0].text, R"({"ids":[],"type":"STREAM_VIEWERS"})");
  EXPECT_EQ(sent[1].session, 9u);
  EXPECT_EQ(sent[1].text, kWantKey);
  EXPECT_EQ(sent[2].text, R"({"ids":["v2"],"type":"STREAM_VIEWERS"})");

  rig.play.onScreen(9, "u9", "STREAM_WATCH", PlayRig::msg(R"({"id":"u9"})"));
  EXPECT_TRUE(rig.take().empty()) << "nobody watches his own screen";
  rig.watch(2, "");
  sent = rig.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].session, 9u);
  EXPECT_EQ(sent[0].text, R"({"ids":[],"type":"STREAM_VIEWERS"})");
}

} // namespace
} // namespace vl
