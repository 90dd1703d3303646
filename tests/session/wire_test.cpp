// The two ends of the house protocol against each other: every action one
// session sends goes through the real host's rules, and what the host sends
// back must land in the other session's replica. A field name or kind that
// one side writes and the other does not read shows up here.

#include "tests/session/session_fixtures.h"

#include "model/catalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vl::test {
namespace {

using std::chrono::milliseconds;

// Runs two real sessions in one process and checks that what one does shows up in the other.
// WireTest builds both peers on one port, and startBoth makes A the host and B the member, so
// every test calls it before acting. Messages take time to cross, so results are polled with
// waitFor against this deadline, not read straight after the action. House state is mostly read as
// a copy, while the polls on sounds, packets, matches and stream queues take the mutex that guards
// them.
constexpr milliseconds kDeadline{8000};

// One end of the wire: a session with a folder of its own, plus a record of the sounds and stream
// packets its callbacks delivered. The callbacks capture this, so a Peer has to stay where it was
// built.
struct Peer {
  Peer(uint16_t port, const std::string& id, const std::string& name) {
    // The constructor only prepares the config and leaves starting to startBoth, so a test can
    // still put a file at cfg.statePath before the session runs.
    cfg = sessionConfig(dir, port, id, name);
    std::lock_guard<std::mutex> lock(session.callbacksMutex);
    // The callback only appends under the Peer's own mutex; the test polls the list under the same
    // one.
    session.onSound = [this](const std::string& from, const std::string& id) {
      std::lock_guard<std::mutex> l(mutex);
      sounds.emplace_back(from, id);
    };
    session.onStreamPacket = [this](const std::vector<uint8_t>& p) {
      std::lock_guard<std::mutex> l(mutex);
      packets.push_back(p);
    };
  }
  // The vectors and the mutex are declared after the session and so destroyed before it. Stopping
  // in the destructor body happens while they all still exist.
  ~Peer() { session.stop(); }

  // An id that is not in the house gives a default UserState, whose empty id means "not known
  // yet". That lets polls run before the member has arrived.
  UserState user(const std::string& id) {
    const HouseState s = session.getStateCopy();
    auto it = s.users.find(id);
    return it == s.users.end() ? UserState() : it->second;
  }

  TempDir dir;
  HostConfig cfg;
  HostManager session;
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> sounds;
  std::vector<std::vector<uint8_t>> packets;
};

class WireTest : public ::testing::Test {
protected:
  // Members are initialised in the order they are declared, so port has to stay declared above a
  // and b, which both read it.
  WireTest() : port(freeLoopbackPortRun(3)), a(port, "aaaa", "Ana"), b(port, "bbbb", "Beto") {}

  // A hosts, B joins; true once each has its welcome and A knows B.
  bool startBoth() {
    // A must be hosting with a session id before B starts. Both use the same port, and the tests
    // count on A being the host.
    a.session.start(a.cfg);
    if (!waitFor([&] { return a.session.hosting && a.session.sessionId != 0; }, kDeadline)) return false;
    b.session.start(b.cfg);
    if (!waitFor([&] { return b.session.connected && b.session.sessionId != 0; }, kDeadline)) return false;
    // B being connected does not yet mean that A's replica lists it, and the tests look up "bbbb"
    // there.
    return waitFor([&] { return !a.user("bbbb").id.empty(); }, kDeadline);
  }

  // Runs the action on B and waits until A's replica shows its effect.
  bool reaches(const std::function<void()>& action, const std::function<bool(const HouseState&)>& seen) {
    // The action runs once and only the check is repeated, each time on a fresh copy, so a slow
    // reply never causes a second send.
    action();
    return waitFor([&] { return seen(a.session.getStateCopy()); }, kDeadline);
  }

  uint16_t port;
  Peer a;
  Peer b;
};

TEST_F(WireTest, PresenceAndProfileActionsReachTheOtherReplica) {
  ASSERT_TRUE(startBoth());
  struct Case {
    const char* what;
    std::function<void(HostManager&)> act;
    std::function<bool(const UserState&)> seen;
  };
  // All the cases run in this order on the same member, and their effects add up: "command"
  // replaces the label that "presence" set, and the checks after the loop expect the name from
  // "profile" and the label from "command".
  const std::vector<Case> cases = {
      {"status", [](HostManager& m) { m.sendStatus(UserStatus::Away); },
       [](const UserState& u) { return u.status == UserStatus::Away; }},
      {"presence", [](HostManager& m) { m.sendPresence("Comiendo", true, true, true, false); },
       [](const UserState& u) { return u.label == "Comiendo" && u.manual && u.muted && u.deafened; }},
      {"profile", [](HostManager& m) { m.setProfile("Betito", "#123456", "hola", "b1"); },
       [](const UserState& u) {
         return u.name == "Betito" && u.color == "#123456" && u.bio == "hola" && u.banner == "b1";
       }},
      {"pet", [](HostManager& m) { m.setPet("perro"); }, [](const UserState& u) { return u.pet == "perro"; }},
      {"look", [](HostManager& m) { m.setLook("1,0,0,0,0,0,0,0,0,0"); },
       [](const UserState& u) { return u.look == "1,0,0,0,0,0,0,0,0,0"; }},
      {"game", [](HostManager& m) { m.sendGame("Fulbo", 1234); },
       [](const UserState& u) { return u.game == "Fulbo" && u.gameSince == 1234; }},
      {"command", [](HostManager& m) { m.sendCommand("/estado De viaje"); },
       [](const UserState& u) { return u.label == "De viaje" && u.manual; }},
      {"bubble", [](HostManager& m) { m.sendBubble("chau"); },
       [](const UserState& u) { return u.bubbleText == "chau"; }},
      {"emote", [](HostManager& m) { m.sendSimple("EMOTE", "emote", "cumbia"); },
       [](const UserState& u) { return u.emote == "cumbia"; }},
  };
  for (const Case& c : cases) {
    c.act(b.session);
    EXPECT_TRUE(waitFor([&] { return c.seen(a.user("bbbb")); }, kDeadline)) << c.what;
  }
  // The bedroom's owner name follows the profile's name.
  const HouseState s = a.session.getStateCopy();
  const int32_t room = s.bedroomOf("bbbb");
  // This has to stop the test on failure, because at() below throws for a room without an owner.
  ASSERT_GE(room, 6);
  EXPECT_EQ(s.roomOwners.at(room).name, "Betito");
  // The host's view of the own record comes back into B's own fields.
  std::lock_guard<std::mutex> lock(b.session.stateMutex);
  // Expects the label of the command case, not the earlier "Comiendo".
  EXPECT_EQ(b.session.localUser.label, "De viaje");
}

TEST_F(WireTest, HouseEditsAndChatRoundTrip) {
  ASSERT_TRUE(startBoth());
  ASSERT_TRUE(reaches([&] { b.session.addFridgeNote("leche"); },
                      [](const HouseState& s) { return s.fridgeNotes.size() == 1; }));
  // addFridgeNote is given only the text, so the id needed for the removal is read from A's
  // replica.
  const std::string noteId = a.session.getStateCopy().fridgeNotes[0].id;
  EXPECT_EQ(a.session.getStateCopy().fridgeNotes[0].author, "Beto");
  ASSERT_TRUE(reaches([&] { b.session.removeFridgeNote(noteId); },
                      [](const HouseState& s) { return s.fridgeNotes.empty(); }));

  // Searches for the poster instead of counting, so other posters in the house do not matter. All
  // four values must match on one poster.
  EXPECT_TRUE(reaches([&] { b.session.setWallPoster("living", "Noche", "viernes", 2); },
                      [](const HouseState& s) {
                        for (const WallPoster& p : s.posters)
                          if (p.slotId == "living" && p.title == "Noche" && p.subtitle == "viernes" &&
                              p.presetIdx == 2)
                            return true;
                        return false;
                      }));

  ASSERT_TRUE(reaches([&] { b.session.sendChat("memes", "uno"); },
                      [](const HouseState& s) { return s.chat.size() == 1; }));
  const uint64_t id = a.session.getStateCopy().chat[0].id;
  EXPECT_TRUE(reaches([&] { b.session.editMessage(id, "dos"); }, [](const HouseState& s) {
    return s.chat.size() == 1 && s.chat[0].text == "dos" && s.chat[0].edited;
  }));
  // Editing a message to an empty text removes it, whereas the edit to "dos" above kept the single
  // entry and marked it edited.
  EXPECT_TRUE(reaches([&] { b.session.editMessage(id, ""); },
                      [](const HouseState& s) { return s.chat.empty(); }));
}

TEST_F(WireTest, PositionSoundAndBots) {
  ASSERT_TRUE(startBoth());
  Vec2 spot;
  {
    std::lock_guard<std::mutex> lock(b.session.stateMutex);
    // The spot comes from B's own replica, read under its lock. The block ends before teleport, so
    // the lock is not held during that call.
    spot = b.session.replica.freeSpot(static_cast<int>(RoomId::Kitchen), "bbbb");
  }
  b.session.teleport(spot.x, spot.y);
  ASSERT_TRUE(waitFor([&] {
    const UserState u = a.user("bbbb");
    // Exact comparison: the host has to take the point as sent, and the coordinates must survive
    // the trip without rounding.
    return u.x == spot.x && u.y == spot.y && u.room == RoomId::Kitchen;
  }, kDeadline));

  b.session.sendSimple("SOUND", "id", "bocina");
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> l(a.mutex);
    return !a.sounds.empty();
  }, kDeadline));
  EXPECT_EQ(a.sounds[0], std::make_pair(std::string("bbbb"), std::string("bocina")));

  // The shell's bot editor sends "BOT_SET" itself; the session deletes.
  HouseBot bot;
  bot.name = "Robi";
  bot.wander = false;
  JsonValue set;
  set["type"] = "BOT_SET";
  set["bot"] = bot.toJson();
  // A bot must show up twice, in the bot list and as a user under the same id. The deletion below
  // has to clear both.
  ASSERT_TRUE(reaches([&] { (void)b.session.client.sendText(set.dump()); },
                      [](const HouseState& s) { return s.bots.size() == 1 && s.users.count(s.bots[0].id); }));
  const std::string botId = a.session.getStateCopy().bots[0].id;
  EXPECT_TRUE(reaches([&] { b.session.sendSimple("BOT_DEL", "id", botId); },
                      [&](const HouseState& s) { return s.bots.empty() && !s.users.count(botId); }));
}

TEST_F(WireTest, ScreenShareFlowControl) {
  ASSERT_TRUE(startBoth());
  b.session.shareScreen("Mi pantalla");
  ASSERT_TRUE(waitFor([&] { return a.user("bbbb").stream == "Mi pantalla"; }, kDeadline));

  a.session.sendSimple("STREAM_WATCH", "id", "bbbb");
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> lock(b.session.streamMutex);
    return b.session.streamViewers == std::vector<std::string>{"aaaa"};
  }, kDeadline));
  // A new viewer also makes the sharer's session ask for a key picture, so this flag is expected
  // without any further message.
  EXPECT_TRUE(waitFor([&] { return b.session.streamKeyRequested.load(); }, kDeadline));

  // One JPEG picture of 16 x 16, as the shell's sender queues it.
  std::vector<uint8_t> packet = {'S', 0, 0, 0, 0, 0, 16, 0, 16, 0};
  // Ten header bytes, then filler up to 64. The filler need not be a real picture, as A's callback
  // only stores the packet.
  packet.resize(64, 0xAB);
  {
    std::lock_guard<std::mutex> lock(b.session.streamMutex);
    // The packet goes straight to client.send, so the test books it as in flight itself. Booking
    // comes before sending, or the confirmation could arrive while there is nothing to take off.
    b.session.inFlightSizes.push_back(packet.size());
    b.session.inFlightBytes = packet.size();
  }
  ASSERT_TRUE(b.session.client.send(kKindBinary, packet.data(), packet.size()));
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> l(a.mutex);
    return !a.packets.empty();
  }, kDeadline));
  const uint32_t sharer = b.session.sessionId;
  // Bytes 1 and 2 left B as zeros and arrive holding the low 16 bits of B's session id, low byte
  // first. An id of 0x10005 would arrive as 5, 0.
  EXPECT_EQ(a.packets[0][1] | (a.packets[0][2] << 8), static_cast<int>(sharer & 0xFFFF));
  // Both counters must return to empty: one size leaves the queue and the total goes from 64 back
  // to 0.
  EXPECT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> lock(b.session.streamMutex);
    return b.session.inFlightSizes.empty() && b.session.inFlightBytes == 0;
  }, kDeadline));
}

TEST_F(WireTest, MatchActionsAndState) {
  ASSERT_TRUE(startBoth());
  b.session.createMatch("fulbo", 1);
  int32_t id = 0;
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> lock(a.session.matchesMutex);
    if (a.session.matches.size() != 1) return false;
    // The id is taken inside the poll, under the lock, and only once there is exactly one match.
    // The later actions all name it.
    id = a.session.matches[0].id;
    return a.session.matches[0].owner == "bbbb";
  }, kDeadline));

  a.session.matchAction("MATCH_JOIN", id, "team", 1);
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> lock(b.session.matchesMutex);
    // Two players after one join: the owner is already in the match, at index 0, and A is added
    // behind at index 1.
    return b.session.matches.size() == 1 && b.session.matches[0].players.size() == 2 &&
           b.session.matches[0].players[1].team == 1;
  }, kDeadline));

  // Leaving, watching and starting pass a null name and 0, where joining passes "team" and its
  // number.
  a.session.matchAction("MATCH_LEAVE", id, nullptr, 0);
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> lock(b.session.matchesMutex);
    return b.session.matches.size() == 1 && b.session.matches[0].players.size() == 1;
  }, kDeadline));

  // The loop sends a watched match once it counts down; the aim comes back
  // normalised.
  b.session.matchAction("MATCH_WATCH", id, nullptr, 0);
  b.session.matchAction("MATCH_START", id, nullptr, 0);
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> lock(b.session.matchesMutex);
    // At least 1 and not exactly 1, since the match may move to a later phase between two polls.
    return b.session.currentMatch.id == id && b.session.currentMatch.phase >= 1;
  }, kDeadline));
  // The aim (3, 4) has length 5, so it comes back as 3/5 = 0.6 and 4/5 = 0.8, within the 0.01
  // allowed below.
  b.session.sendKeys(0, 3, 4);
  EXPECT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> lock(b.session.matchesMutex);
    const Match& m = b.session.currentMatch;
    return m.id == id && !m.players.empty() && m.players[0].id == "bbbb" &&
           std::abs(m.players[0].ax - 0.6f) < 0.01f && std::abs(m.players[0].ay - 0.8f) < 0.01f;
  }, kDeadline));
}

// A member whose own copy of the house is newer than the host's offers it
// at its welcome; the host adopts it and everybody gets the new snapshot.
TEST_F(WireTest, NewerCopyIsOfferedAndAdopted) {
  HouseState mine;
  mine.fridgeNotes.push_back(FridgeNote{"n7", "Beto", "de mi copia", 1});
  // Thirty seconds ahead of the clock, so that it stays newer than anything A saves while both
  // sessions start.
  mine.savedAt = realClock().unixMs() + 30000;
  // Written before startBoth, so the copy is already in place when B's session starts.
  writeFile(b.cfg.statePath, mine.savedJson().dump(true));
  ASSERT_TRUE(startBoth());
  EXPECT_TRUE(waitFor([&] {
    const HouseState s = a.session.getStateCopy();
    // savedAt must equal the offered value: the host keeps the time of the copy it adopted and
    // does not stamp its own.
    return s.fridgeNotes.size() == 1 && s.fridgeNotes[0].text == "de mi copia" &&
           s.savedAt == mine.savedAt;
  }, kDeadline));
}

} // namespace
} // namespace vl::test
