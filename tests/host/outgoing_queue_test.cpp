// Every connection's messages wait in its own queue for its own writer: a
// member that does not read holds up nobody, and once its queue passes the
// bound its connection ends.

#include "host/ws_server.h"

#include "model/json.h"
#include "model/text.h"
#include "tests/host/raw_peer.h"
#include "tests/host/rules_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vl {
namespace {

using namespace std::chrono_literals;
using test::msgOf;
using test::RulesHost;
using test::RulesMember;

TEST(OutgoingQueue, AMemberThatDoesNotReadHoldsUpNobodyAndIsDropped) {
  RulesHost host;
  ASSERT_TRUE(host.start());
  RulesMember honest;
  ASSERT_TRUE(honest.join(host, "honesto", "Honesto"));

  // A stored file at the size limit: each FILE_GET queues some 700 KB.
  std::vector<uint8_t> picture(PlayServer::kMaxFileBytes, 0x5A);
  const uint8_t head[24] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H',
                            'D',  'R', 0,   0,   0,    64,   0,    0,    0,  64};
  std::copy(std::begin(head), std::end(head), picture.begin());
  JsonValue put = msgOf("FILE_PUT");
  put["kind"] = "image";
  put["name"] = "grande";
  put["data"] = base64Encode(picture.data(), picture.size());
  ASSERT_TRUE(honest.send(put));
  ASSERT_TRUE(honest.waitType("LIBRARY"));
  const std::string hash = honest.last("LIBRARY").get("library").asArray()[0].get("hash").str();

  test::RawPeer slow(host.server.port, "127.0.0.1", 4096);
  ASSERT_TRUE(slow.upgrade());
  ASSERT_TRUE(slow.handshake(test::kRulesKey));
  JsonValue hello = msgOf("HELLO");
  hello["id"] = "lento";
  ASSERT_TRUE(slow.sendText(hello.dump()));
  ASSERT_TRUE(honest.waitType("USER_UPDATE", 2));

  JsonValue get = msgOf("FILE_GET");
  get["hash"] = hash;
  const std::string ask = get.dump();
  // More than the kernel's buffers and the queue bound together.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(slow.sendText(ask)) << i;

  // Broadcasts that include the slow member still reach the honest one at once.
  for (int i = 0; i < 3; ++i) {
    JsonValue chat = msgOf("CHAT_SEND");
    chat["channel"] = "general";
    chat["text"] = "sigo acá " + std::to_string(i);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(honest.send(chat));
    ASSERT_TRUE(honest.waitType("CHAT_MSG", static_cast<size_t>(i + 1)));
#ifdef VL_PLAIN_BUILD
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
#else
    (void)sent;
#endif
  }
  // The slow reader's connection ends, and everybody hears that it left.
  ASSERT_TRUE(test::waitFor([&] {
    for (const JsonValue& v : honest.ofType("USER_REMOVE"))
      if (v.get("id").str() == "lento") return true;
    return false;
  }, 15s));
  EXPECT_TRUE(honest.client.isConnected());
}

} // namespace
} // namespace vl
