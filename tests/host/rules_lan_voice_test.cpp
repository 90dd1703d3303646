/*
 * Checks, against a real host on the loopback address, who gets an answer to discovery datagrams
 * and who hears a voice packet. A speaker seals packets with the keys of its client connection and
 * sends them over its own UDP socket, or sends them plain through the connection. A hearer that
 * has registered a UDP address with a keep-alive is reached there, others through their
 * connection. Members must therefore join before they seal, and their positions must be synced
 * before anyone speaks. Silence is shown by a short wait or by a sync round followed by a count.
 */
#include "tests/host/rules_fixture.h"

#include "model/map_grid.h"
#include "platform/net.h"
#include "transport/voice_packet.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vl {
namespace {

using test::msgOf;
using test::RulesHost;
using test::RulesMember;

constexpr uint32_t kLoopback = 0x7F000001;

// Waits at most ms for one datagram. An empty string stands for a timeout as well as for a failed
// read, which is what the unanswered cases compare with.
std::string receiveText(net::Socket& s, int ms) {
  if (s.waitReadable(ms) != net::Wait::Ready) return {};
  char buf[256];
  net::Endpoint from;
  const net::IoResult r = s.receiveFrom(buf, sizeof buf, from);
  return r.ok() ? std::string(buf, r.bytes) : std::string();
}

TEST(RulesLanVoice, DiscoveryIsAnsweredWithTheTcpPort) {
  const uint16_t ports = test::freeLoopbackPortRun(2);
  RulesHost host;
  ASSERT_TRUE(host.start("", 0, ports));
  net::Socket probe = net::openUdp("127.0.0.1", 0);
  ASSERT_TRUE(probe.valid());
  const net::Endpoint to{kLoopback, ports};
  // Built after start(), because the host asks for port 0 and its real TCP port is known only
  // then.
  const std::string expected = "VL_HOST:" + std::to_string(host.server.port);
  // The request is matched as a case-sensitive prefix: one letter short or in lower case gets
  // nothing, while extra text after it is accepted.
  struct Case {
    std::string datagram;
    bool answered;
  };
  for (const Case& c : {Case{"VL_DISCOVE", false}, Case{"VL_DISCOVER", true},
                        Case{"VL_DISCOVER and more", true}, Case{"vl_discover", false}}) {
    SCOPED_TRACE(c.datagram);
    ASSERT_TRUE(probe.sendTo(c.datagram.data(), c.datagram.size(), to).ok());
    // An expected answer may take up to 3 seconds and returns at once when it comes; a case
    // without one always costs the full 400 ms.
    EXPECT_EQ(receiveText(probe, c.answered ? 3000 : 400), c.answered ? expected : "");
  }
}

// A member with its own UDP socket for voice.
struct Speaker : RulesMember {
  net::Socket udp = net::openUdp("127.0.0.1", 0);
  net::Endpoint hostVoice;

  // The session goes into the datagram, so it must be set first, normally by join().
  std::vector<uint8_t> seal(const uint8_t* plain, size_t n) {
    return client.channel().sealDatagram(session, plain, n);
  }
  bool sendRaw(const std::vector<uint8_t>& d) { return udp.sendTo(d.data(), d.size(), hostVoice).ok(); }
  // Opened datagrams that arrive within ms.
  std::vector<std::vector<uint8_t>> receive(int ms) {
    std::vector<std::vector<uint8_t>> out;
    // The first datagram may take the full ms, each later one only 100. A call that hears
    // something thus ends about 100 ms after the last datagram, which also catches unwanted
    // extras.
    while (udp.waitReadable(ms) == net::Wait::Ready) {
      uint8_t buf[512];
      net::Endpoint from;
      const net::IoResult r = udp.receiveFrom(buf, sizeof buf, from);
      if (!r.ok()) break;
      std::vector<uint8_t> plain;
      // Bytes 1 to 4 hold the session, so at least five are needed. Datagrams that do not open are
      // skipped and never show up in the result.
      if (r.bytes > 4 && client.channel().openDatagram(buf, r.bytes, plain)) {
        uint32_t session = 0;
        std::memcpy(&session, buf + 1, 4);
        // The local variable hides the member's field of the same name, hence this->.
        EXPECT_EQ(session, this->session); // the hearer's own session in the clear
        out.push_back(plain);
      }
      ms = 100;
    }
    return out;
  }
  // Sends the greeting that makes this socket's address known to the host, and succeeds only if
  // exactly one "VLV_OK" comes back.
  bool keepAlive() {
    static constexpr uint8_t kHello[] = {'V', 'L', 'V', '1'};
    if (!sendRaw(seal(kHello, sizeof kHello))) return false;
    const auto got = receive(3000);
    return got.size() == 1 && std::string(got[0].begin(), got[0].end()) == "VLV_OK";
  }
};

JsonValue posAt(Vec2 at) {
  JsonValue m = msgOf("POS");
  m["x"] = at.x;
  m["y"] = at.y;
  return m;
}

// A walkable point of the plan in room whose neighbour at +d along x is too.
std::optional<Vec2> pairIn(RoomId room, float d) {
  // Only the two end points are tested, not the way between them. With d = 0 they are the same
  // point, so any walkable one in the room will do.
  const MapGrid& plan = MapGrid::instance();
  auto ok = [&](float x, float y) { return plan.isPointWalkable(x, y) && plan.roomAt(x, y) == room; };
  const TileRect r = MapGrid::roomTiles(static_cast<int>(room));
  for (int row = r.y; row < r.y + r.h; ++row)
    for (int col = r.x; col < r.x + r.w; ++col) {
      const Vec2 c = MapGrid::tileCenter(col, row);
      if (ok(c.x, c.y) && ok(c.x + d, c.y)) return c;
    }
  return std::nullopt;
}

VoicePacket packet(uint16_t seq, uint8_t flags = 0) {
  VoicePacket p;
  p.seq = seq;
  p.flags = flags;
  p.sender = 999; // forged: the host writes the real one
  p.room = 12;
  // The pattern depends on seq, so frames of different packets differ. For seq 77 the bytes start
  // 77, 84, and byte 26 is 77 + 182 = 259, stored as 3.
  for (size_t i = 0; i < p.frame.size(); ++i) p.frame[i] = static_cast<uint8_t>(i * 7 + seq);
  return p;
}

TEST(RulesLanVoice, VoiceReachesExactlyTheHearers) {
  const uint16_t ports = test::freeLoopbackPortRun(2);
  RulesHost host;
  ASSERT_TRUE(host.start("", ports, 0));
  // near and deaf will register a UDP address; streamOnly and kitchen never do, so they can hear
  // only through their connection.
  Speaker s, near, streamOnly, kitchen, deaf;
  for (Speaker* m : {&s, &near, &streamOnly, &kitchen, &deaf}) {
    m->hostVoice = {kLoopback, ports};
    ASSERT_TRUE(m->udp.valid());
  }
  ASSERT_TRUE(s.join(host, "s", "Sol"));
  ASSERT_TRUE(near.join(host, "n", "Nico"));
  ASSERT_TRUE(streamOnly.join(host, "o", "Olga"));
  ASSERT_TRUE(kitchen.join(host, "k", "Kike"));
  JsonValue deafened;
  deafened["deafened"] = true;
  ASSERT_TRUE(deaf.join(host, "d", "Dani", deafened));

  // A keyed connection that is not welcomed gets no answer.
  Speaker keyed;
  keyed.hostVoice = {kLoopback, ports};
  ASSERT_TRUE(keyed.connect(host));
  // Only join() fills in the session, so it is set by hand here: five members joined before, and
  // this is the sixth connection.
  keyed.session = 6;
  static constexpr uint8_t kHello[] = {'V', 'L', 'V', '1'};
  ASSERT_TRUE(keyed.sendRaw(keyed.seal(kHello, sizeof kHello)));
  EXPECT_TRUE(keyed.receive(300).empty());

  ASSERT_TRUE(s.keepAlive());
  ASSERT_TRUE(near.keepAlive());
  ASSERT_TRUE(deaf.keepAlive());
  const auto kitchenPoint = pairIn(RoomId::Kitchen, 0);
  ASSERT_TRUE(kitchenPoint);
  ASSERT_TRUE(kitchen.send(posAt(*kitchenPoint)));
  // Voice travels over UDP and has no order relative to the connection, so the host must have
  // handled the move before s speaks.
  ASSERT_TRUE(kitchen.sync());
  for (RulesMember* m : {static_cast<RulesMember*>(&near), static_cast<RulesMember*>(&streamOnly),
                         static_cast<RulesMember*>(&kitchen), static_cast<RulesMember*>(&deaf)})
    m->clear();

  const VoicePacket first = packet(77);
  const auto bytes = first.serialize();
  // Kept so that the identical bytes can be sent again further down.
  const std::vector<uint8_t> sealed = s.seal(bytes.data(), bytes.size());
  ASSERT_TRUE(s.sendRaw(sealed));
  auto heard = near.receive(3000);
  ASSERT_EQ(heard.size(), 1u);
  VoicePacket got;
  ASSERT_TRUE(VoicePacket::deserialize(heard[0].data(), heard[0].size(), got));
  // The forged sender 999 and room 12 are replaced by the host's own values, while seq and frame
  // pass through unchanged.
  EXPECT_EQ(got.sender, s.session);
  EXPECT_EQ(got.room, static_cast<uint8_t>(RoomId::Living));
  EXPECT_EQ(got.seq, 77);
  EXPECT_EQ(got.frame, first.frame);
  // Without a voice address the member hears over its connection.
  ASSERT_TRUE(test::waitFor([&] { return streamOnly.binaryCount() == 1; }));
  {
    // The client's callback appends to binaries under this mutex, so direct access needs it too.
    std::lock_guard<std::mutex> l(streamOnly.m);
    VoicePacket viaStream;
    ASSERT_TRUE(VoicePacket::deserialize(streamOnly.binaries[0].data(), streamOnly.binaries[0].size(),
                                         viaStream));
    EXPECT_EQ(viaStream.sender, s.session);
  }

  // The same datagram again is a replay; the next packet goes through.
  ASSERT_TRUE(s.sendRaw(sealed));
  const auto next = packet(78).serialize();
  ASSERT_TRUE(s.sendRaw(s.seal(next.data(), next.size())));
  heard = near.receive(3000);
  // Had the repeated datagram been relayed, there would be two here; the single one must be 78.
  ASSERT_EQ(heard.size(), 1u);
  ASSERT_TRUE(VoicePacket::deserialize(heard[0].data(), heard[0].size(), got));
  EXPECT_EQ(got.seq, 78);

  // The megaphone reaches other rooms, never a deafened member nor the speaker.
  const auto loud = packet(79, VoicePacket::kMegaphone).serialize();
  ASSERT_TRUE(s.sendRaw(s.seal(loud.data(), loud.size())));
  // Exactly one, so the kitchen heard neither 77 nor 78 and the megaphone alone crossed the rooms.
  ASSERT_TRUE(test::waitFor([&] { return kitchen.binaryCount() == 1; }));
  EXPECT_EQ(near.receive(3000).size(), 1u);
  // The three are 77, 78 and 79; the replay did not reach the connection either.
  ASSERT_TRUE(test::waitFor([&] { return streamOnly.binaryCount() == 3; }));
  // deaf has a registered address and stands in the speaker's room, so only being deafened
  // explains the silence. Its connection is checked as well below.
  EXPECT_TRUE(deaf.receive(200).empty());
  EXPECT_TRUE(s.receive(100).empty());
  EXPECT_EQ(deaf.binaryCount(), 0u);
  EXPECT_EQ(s.binaryCount(), 0u);
}

TEST(RulesLanVoice, InTheHallOnlyThoseWithin240UnitsHear) {
  const auto spot = pairIn(RoomId::Hall, 241);
  if (!spot) GTEST_SKIP() << "the hall has no straight run of 241 units";
  RulesHost host;
  ASSERT_TRUE(host.start()); // no voice socket: every hearer by its connection
  // The two bedroom members connect later and take no part in the hall.
  RulesMember s, in, out, bedroomA, bedroomB;
  ASSERT_TRUE(s.join(host, "s", "Sol"));
  ASSERT_TRUE(in.join(host, "i", "Ines"));
  ASSERT_TRUE(out.join(host, "o", "Omar"));
  ASSERT_TRUE(s.send(posAt(*spot)));
  // 239 and 241 lie on either side of the limit; exactly 240 is not tried.
  ASSERT_TRUE(in.send(posAt({spot->x + 239, spot->y})));
  ASSERT_TRUE(out.send(posAt({spot->x + 241, spot->y})));
  for (RulesMember* m : {&s, &in, &out}) ASSERT_TRUE(m->sync());
  const auto bytes = packet(1).serialize();
  ASSERT_TRUE(s.client.send(kKindBinary, bytes.data(), bytes.size()));
  ASSERT_TRUE(test::waitFor([&] { return in.binaryCount() == 1; }));
  // The voice went over the same connection as this ping, so once s is answered it has been
  // handled, and the sync of out then collects anything sent there.
  ASSERT_TRUE(s.sync());
  ASSERT_TRUE(out.sync());
  EXPECT_EQ(out.binaryCount(), 0u);

  // In a bedroom distance does not matter.
  ASSERT_TRUE(bedroomA.join(host, "a", "Ana"));
  ASSERT_TRUE(bedroomB.join(host, "b", "Beto"));
  const auto bed = pairIn(static_cast<RoomId>(9), 0);
  ASSERT_TRUE(bed);
  const TileRect r = MapGrid::roomTiles(9);
  // The scan runs from the room's last tile backwards and replaces far until its x differs from
  // bed's, which gives a point towards the opposite corner.
  Vec2 far = *bed;
  for (int row = r.y + r.h - 1; row >= r.y; --row)
    for (int col = r.x + r.w - 1; col >= r.x; --col) {
      const Vec2 c = MapGrid::tileCenter(col, row);
      if (far.x == bed->x && MapGrid::instance().isPointWalkable(c.x, c.y) &&
          MapGrid::instance().roomAt(c.x, c.y) == static_cast<RoomId>(9))
        far = c;
    }
  ASSERT_TRUE(bedroomA.send(posAt(*bed)));
  ASSERT_TRUE(bedroomB.send(posAt(far)));
  ASSERT_TRUE(bedroomA.sync());
  ASSERT_TRUE(bedroomB.sync());
  ASSERT_TRUE(bedroomA.client.send(kKindBinary, bytes.data(), bytes.size()));
  ASSERT_TRUE(test::waitFor([&] { return bedroomB.binaryCount() == 1; }));
  ASSERT_TRUE(in.sync());
  // The one packet is from the hall; the bedroom's voice did not leave the room.
  EXPECT_EQ(in.binaryCount(), 1u);
}

} // namespace
} // namespace vl
