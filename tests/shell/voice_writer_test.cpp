// The voice packet writer between two real sessions of one house: UDP once
// the host confirmed it, the connection when the UDP socket is closed,
// nothing while disconnected.

#include "shell/voice_writer.h"
#include "tests/session/session_fixtures.h"

#include <gtest/gtest.h>

namespace vl::test {
namespace {

constexpr std::chrono::milliseconds kDeadline{8000};

struct Voice {
  Voice(uint16_t port, const std::string& id, const std::string& name)
      : cfg(sessionConfig(dir, port, id, name)) {
    std::lock_guard<std::mutex> lock(session.callbacksMutex);
    session.onVoice = [this](const VoicePacket& p) {
      std::lock_guard<std::mutex> l(mutex);
      heard.push_back(p);
    };
  }
  ~Voice() { session.stop(); }
  std::vector<uint16_t> seqs() {
    std::lock_guard<std::mutex> l(mutex);
    std::vector<uint16_t> out;
    for (const VoicePacket& p : heard) out.push_back(p.seq);
    return out;
  }
  bool heardSeq(uint16_t seq) {
    for (uint16_t s : seqs())
      if (s == seq) return true;
    return false;
  }
  TempDir dir;
  HostConfig cfg;
  HostManager session;
  std::mutex mutex;
  std::vector<VoicePacket> heard;
};

TEST(VoiceWriter, UdpOnceConfirmedThenTheConnectionThenNothing) {
  const uint16_t port = freeLoopbackPortRun(3);
  Voice ana(port, "aaaa", "Ana");
  Voice bea(port, "bbbb", "Bea");
  ana.session.start(ana.cfg);
  ASSERT_TRUE(waitFor([&] { return ana.session.hosting && ana.session.connected; }, kDeadline));
  bea.session.start(bea.cfg);
  ASSERT_TRUE(waitFor([&] { return bea.session.connected && bea.session.sessionId != 0; }, kDeadline));
  ASSERT_TRUE(waitFor([&] { return bea.session.udpConfirmed.load(); }, kDeadline));

  VoicePacket p;
  p.sender = 0xDEAD; // replaced by the session id
  p.frame[0] = 7;
  uint16_t seq = 100;
  // The first packets may go before the host knows Ana's room: send until
  // one arrives, each with a new number.
  auto deliver = [&](VoiceRoute want) {
    return waitFor([&] {
      p.seq = ++seq;
      EXPECT_EQ(writeVoicePacket(bea.session, p), want);
      return waitFor([&] { return ana.heardSeq(seq); }, std::chrono::milliseconds(300));
    }, kDeadline);
  };
  ASSERT_TRUE(deliver(VoiceRoute::Udp));
  {
    std::lock_guard<std::mutex> l(ana.mutex);
    EXPECT_EQ(ana.heard.back().sender, bea.session.sessionId.load());
    EXPECT_EQ(ana.heard.back().frame[0], 7);
  }

  // The UDP socket closed: the packet travels in the connection instead.
  bea.session.stopUdpVoice();
  ASSERT_TRUE(deliver(VoiceRoute::Connection));

  bea.session.stop();
  p.seq = ++seq;
  EXPECT_EQ(writeVoicePacket(bea.session, p), VoiceRoute::Dropped);
}

} // namespace
} // namespace vl::test
