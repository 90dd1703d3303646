// Real sessions of one house on loopback: one hosts, the others join it; the
// fail-over when the host dies, and the hand-off when it stops.

#include "tests/session/session_fixtures.h"

#include "model/file_store.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. spawnHelper passes it on, so the child gets this
// process's environment.
extern char** environ;

namespace vl::test {
namespace {

using std::chrono::milliseconds;

// One person of the house: a session with a folder of its own, and callbacks that collect what the
// session announces. The callbacks run on the session's threads while the test reads from its own,
// hence the mutex around the lists and the atomic counter.
struct Member {
  Member(uint16_t port, const std::string& id, const std::string& name) {
    cfg = sessionConfig(dir, port, id, name);
    notes.install(session);
    std::lock_guard<std::mutex> lock(session.callbacksMutex);
    session.onChat = [this](const ChatMessage& m) {
      std::lock_guard<std::mutex> l(mutex);
      chats.push_back(m);
    };
    session.onNudge = [this](const NudgeEvent& e) {
      std::lock_guard<std::mutex> l(mutex);
      nudges.push_back(e);
    };
    // Only packets with the number the voice test sends are counted, so no other voice can make it
    // pass.
    session.onVoice = [this](const VoicePacket& p) {
      if (p.seq == 4242) ++voices;
    };
  }
  // The lists and the mutex are declared after the session and so are destroyed before it. The
  // session must stop here, while the callbacks still have something to write to.
  ~Member() { session.stop(); }
  void start() { session.start(cfg); }
  // A session can be connected while its id is still 0; both are needed before the tests rely on
  // the house's answers.
  bool joined() const { return session.connected && session.sessionId != 0; }
  size_t chatCount() {
    std::lock_guard<std::mutex> l(mutex);
    return chats.size();
  }
  size_t nudgeCount() {
    std::lock_guard<std::mutex> l(mutex);
    return nudges.size();
  }

  TempDir dir;
  HostConfig cfg;
  HostManager session;
  Notes notes;
  std::mutex mutex;
  std::vector<ChatMessage> chats;
  std::vector<NudgeEvent> nudges;
  std::atomic<int> voices{0};
};

// An upper limit for each wait, chosen above the 6 s of silence after which a dead host is given
// up.
constexpr milliseconds kDeadline{8000};

// Tries a few spots of the living room until the host accepts one.
bool placeSomewhere(Member& who, Member& watcher) {
  // Success is read in the watcher's replica, so it proves that the piece went through the host
  // and came back out. Both arguments may be the same member. Five spots of 1.5 s each make 7.5 s
  // at worst.
  const size_t before = watcher.session.getStateCopy().props.size();
  for (float x : {1000.0f, 760.0f, 1160.0f, 880.0f, 1060.0f}) {
    who.session.placeProp("planta", x, 780, false, "");
    if (waitFor([&] { return watcher.session.getStateCopy().props.size() > before; }, milliseconds(1500)))
      return true;
  }
  return false;
}

// Ana starts first and hosts, Beto joins her. A test calls startBoth() for the connections and
// then welcomed() if it needs both session ids.
class HouseTest : public ::testing::Test {
protected:
  // Members are initialised in the order of their declaration, so the port must stay declared
  // before the two that use it.
  HouseTest() : port(freeLoopbackPortRun(3)), a(port, "aaaa", "Ana"), b(port, "bbbb", "Beto") {}

  // The host answers "HELLO" only once its house rules exist.
  bool startBoth() {
    a.start();
    // Beto must not start before Ana hosts, or the roles the tests count on would not be settled.
    if (!waitFor([&] { return a.session.hosting && a.session.connected; }, kDeadline)) return false;
    b.start();
    return waitFor([&] { return b.session.connected.load(); }, kDeadline);
  }
  bool welcomed() {
    return waitFor([&] { return a.joined() && b.joined(); }, milliseconds(3000));
  }

  uint16_t port;
  Member a;
  Member b;
};

TEST_F(HouseTest, SecondSessionJoinsTheFirst) {
  ASSERT_TRUE(startBoth());
  EXPECT_TRUE(a.session.hosting);
  EXPECT_FALSE(b.session.hosting);
  std::lock_guard<std::mutex> lock(b.session.statusMutex);
  EXPECT_EQ(b.session.statusText, "127.0.0.1:" + std::to_string(port));
}

TEST_F(HouseTest, ChatFurnitureNudgeAndTyping) {
  ASSERT_TRUE(startBoth());
  ASSERT_TRUE(welcomed());

  b.session.sendTyping(0);
  // The copy's operator[] makes an empty record while the user is still unknown. Its time is 0, so
  // the wait simply goes on.
  ASSERT_TRUE(waitFor([&] { return a.session.getStateCopy().users["bbbb"].typingUntilMs > 0; }, kDeadline));
  b.session.sendChat("general", "hola Ana");
  ASSERT_TRUE(waitFor([&] { return a.chatCount() == 1; }, kDeadline));
  EXPECT_EQ(a.chats[0].text, "hola Ana");
  EXPECT_EQ(a.session.getStateCopy().users["bbbb"].typingUntilMs, 0);
  a.session.sendChat("general", "hola Beto");
  ASSERT_TRUE(waitFor([&] { return b.chatCount() == 1; }, kDeadline));
  // Both lines must be in Ana's replica before her count is checked. Checked earlier, it would be
  // 1 only because her own line had not come back yet.
  ASSERT_TRUE(waitFor([&] { return a.session.getStateCopy().chat.size() == 2; }, kDeadline));
  // A's own message came back into its replica but was not announced.
  EXPECT_EQ(a.chatCount(), 1u);
  {
    std::lock_guard<std::mutex> l(b.mutex);
    for (const ChatMessage& m : b.chats) EXPECT_NE(m.authorId, "bbbb");
  }

  ASSERT_TRUE(placeSomewhere(a, b));

  b.session.sendNudge("aaaa", "mate");
  ASSERT_TRUE(waitFor([&] { return a.nudgeCount() == 1; }, kDeadline));
  EXPECT_EQ(a.nudges[0].fromId, "bbbb");
}

TEST_F(HouseTest, SharedFileAndMatch) {
  ASSERT_TRUE(startBoth());
  ASSERT_TRUE(welcomed());

  std::vector<uint8_t> clip{'V', 'L', 'S', '1'};
  // Three blocks of 164 bytes after the tag of four, 496 bytes in all.
  clip.resize(4 + 164 * 3, 7);
  SharedFile f;
  f.kind = "sound";
  f.name = "pip";
  f.by = "aaaa";
  const std::string hash = a.session.shareFile(f, clip);
  ASSERT_FALSE(hash.empty());
  ASSERT_TRUE(waitFor([&] { return !b.session.getStateCopy().library.empty(); }, kDeadline));
  // The library entry and the file's bytes are waited for apart: the path stays empty until the
  // file itself is there.
  ASSERT_TRUE(waitFor([&] { return !b.session.sharedFile(hash).empty(); }, kDeadline));
  EXPECT_EQ(b.session.fileStore.read(hash), clip);
  EXPECT_EQ(b.session.sharedFile(hash).parent_path(), b.dir.path() / "files");

  b.session.createMatch("fulbo", 1);
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> lock(a.session.matchesMutex);
    return !a.session.matches.empty();
  }, kDeadline));
}

TEST_F(HouseTest, UdpVoiceFlowsBothWaysThroughTheHost) {
  ASSERT_TRUE(startBoth());
  ASSERT_TRUE(welcomed());
  ASSERT_TRUE(waitFor([&] { return a.session.udpConfirmed && b.session.udpConfirmed; }, kDeadline));
  VoicePacket p;
  p.seq = 4242;
  // Both start in the living room, neither deafened; resend until heard.
  ASSERT_TRUE(waitFor([&] {
    // UDP may lose a packet, so each round of the wait sends both again and one arrival per side
    // is enough.
    sendVoice(a.session, p);
    sendVoice(b.session, p);
    return a.voices > 0 && b.voices > 0;
  }, kDeadline));
}

// Returns -1 if the process can't be started. The casts only satisfy the type of the argument
// list, which has to end in a null pointer. The strings live until posix_spawn returns, and with
// four arguments the helper runs without its "lan" mode.
pid_t spawnHelper(uint16_t port, const std::string& id, const std::string& name,
                  const std::string& state) {
  const std::string portText = std::to_string(port);
  std::string path = VL_FAILOVER_HELPER;
  std::vector<char*> argv = {path.data(), const_cast<char*>(portText.c_str()),
                             const_cast<char*>(id.c_str()), const_cast<char*>(name.c_str()),
                             const_cast<char*>(state.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

TEST(HouseFailover, KilledHostIsReplacedByTheNextInLine) {
  const uint16_t port = freeLoopbackPortRun(3);
  TempDir aDir;
  const pid_t pid = spawnHelper(port, "aaaa", "Ana", (aDir / "house_state.json").string());
  ASSERT_GT(pid, 0);
  // A failed ASSERT leaves the test at once, and this keeps the helper from living on. The guard
  // matters because kill() with 0 or -1 would signal a whole group of processes instead of one.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reaper{pid};

  Member b(port, "bbbb", "Beto");
  Member c(port, "cccc", "Caro");
  // B joins the helper's house once it hosts.
  ASSERT_TRUE(waitFor([&] { return net::connectTcp("127.0.0.1", port, 200).valid(); }, kDeadline));
  // B is in before C starts, which makes it the next in line.
  b.start();
  ASSERT_TRUE(waitFor([&] { return b.session.connected && !b.session.hosting; }, kDeadline));
  ASSERT_TRUE(waitFor([&] { return b.joined(); }, kDeadline));
  c.start();
  ASSERT_TRUE(waitFor([&] { return c.session.connected.load(); }, kDeadline));
  ASSERT_TRUE(waitFor([&] { return c.joined(); }, kDeadline));
  b.session.sendChat("general", "antes de la caída");
  ASSERT_TRUE(waitFor([&] { return b.session.getStateCopy().chat.size() == 1; }, kDeadline));
  ASSERT_TRUE(placeSomewhere(b, b));
  // The house may hold furniture from the start, so the whole count is kept for the comparison
  // after the fall.
  const size_t props = b.session.getStateCopy().props.size();

  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // Once the process is collected its number may be given to another one, so the guard must not
  // use it again.
  reaper.pid = 0;
  ASSERT_TRUE(waitFor([&] {
    return b.session.hosting && b.session.connected && c.session.connected && !c.session.hosting;
  }, kDeadline));

  // B adopted its own replica: C's new snapshot holds what A's house held.
  ASSERT_TRUE(waitFor([&] { return c.joined(); }, kDeadline));
  ASSERT_TRUE(waitFor([&] {
    const HouseState s = c.session.getStateCopy();
    return s.props.size() == props && s.chat.size() == 1;
  }, kDeadline));
  EXPECT_EQ(c.session.getStateCopy().chat[0].text, "antes de la caída");
}

TEST(HouseFailover, CleanStopHandsOffAtOnce) {
  const uint16_t port = freeLoopbackPortRun(3);
  Member a(port, "aaaa", "Ana");
  Member b(port, "bbbb", "Beto");
  a.start();
  ASSERT_TRUE(waitFor([&] { return a.session.hosting && a.session.connected; }, kDeadline));
  b.start();
  ASSERT_TRUE(waitFor([&] { return b.session.connected.load(); }, kDeadline));
  // Taken before stop(), so the time that stop() itself needs counts towards the limit.
  const auto t0 = std::chrono::steady_clock::now();
  // The member's destructor calls stop() once more, so a second call has to be harmless.
  a.session.stop();
  ASSERT_TRUE(waitFor([&] { return b.session.hosting && b.session.connected; }, kDeadline));
  // No 6 s silence time-out and no failure pause in between.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
}

} // namespace
} // namespace vl::test
