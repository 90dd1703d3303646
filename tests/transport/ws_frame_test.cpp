#include "transport/ws_frame.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vl {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

TEST(WsFrame, EncodesEachLengthFormAndDecodesBack) {
  struct Case {
    size_t length;
    size_t header; // unmasked header bytes
  };
  const Case cases[] = {{0, 2}, {125, 2}, {126, 4}, {65535, 4}, {65536, 10}, {70000, 10}};
  for (const Case& c : cases) {
    for (bool masked : {false, true}) {
      SCOPED_TRACE(std::to_string(c.length) + (masked ? " masked" : " plain"));
      const Bytes payload = pattern(c.length);
      Bytes frame = encodeWsFrame(kWsOpBinary, payload.data(), payload.size(), masked);
      ASSERT_EQ(frame.size(), c.header + (masked ? 4 : 0) + c.length);
      EXPECT_EQ(frame[0], 0x82);
      EXPECT_EQ((frame[1] & 0x80) != 0, masked);
      const uint8_t code = frame[1] & 0x7F;
      EXPECT_EQ(code, c.header == 2 ? c.length : (c.header == 4 ? 126 : 127));
      if (masked && c.length > 8) {
        // The payload does not travel in the clear.
        EXPECT_NE(Bytes(frame.end() - static_cast<long>(c.length), frame.end()), payload);
      }
      WsFrame f;
      ASSERT_EQ(tryDecodeWsFrame(frame, f, c.length), 1);
      EXPECT_EQ(f.opcode, kWsOpBinary);
      EXPECT_EQ(f.fin, 1);
      EXPECT_EQ(f.payload, payload);
      EXPECT_TRUE(frame.empty());
    }
  }
}

TEST(WsFrame, ExactHeaderBytes) {
  const Bytes p126 = pattern(126);
  Bytes f = encodeWsFrame(kWsOpBinary, p126.data(), p126.size(), false);
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 4), (Bytes{0x82, 0x7E, 0x00, 0x7E}));
  const Bytes p64k = pattern(65536);
  f = encodeWsFrame(kWsOpBinary, p64k.data(), p64k.size(), false);
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 10),
            (Bytes{0x82, 0x7F, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00}));
  f = encodeWsFrame(kWsOpBinary, p64k.data(), p64k.size(), true);
  EXPECT_EQ(f[1], 0xFF);
  f = encodeWsFrame(kWsOpBinary, p126.data(), p126.size(), true);
  EXPECT_EQ(f[1], 0xFE);
  // The close frame a member sends when it leaves.
  f = encodeWsFrame(kWsOpClose, nullptr, 0, true);
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[0], 0x88);
  EXPECT_EQ(f[1], 0x80);
  // Only the low four bits of the opcode are written.
  f = encodeWsFrame(0xF9, nullptr, 0, false);
  EXPECT_EQ(f, (Bytes{0x89, 0x00}));
}

TEST(WsFrame, DecoderWaitsForWholeHeaderAndPayload) {
  WsFrame f;
  Bytes one{0x82};
  EXPECT_EQ(tryDecodeWsFrame(one, f, 1000), 0);
  // 16-bit form whose length bytes have not arrived: nothing is consumed.
  Bytes partial{0x82, 0x7E, 0x01};
  EXPECT_EQ(tryDecodeWsFrame(partial, f, 1000), 0);
  EXPECT_EQ(partial, (Bytes{0x82, 0x7E, 0x01}));
  // Masked header whose mask key is incomplete.
  Bytes noMask{0x82, 0x85, 1, 2};
  EXPECT_EQ(tryDecodeWsFrame(noMask, f, 1000), 0);
  EXPECT_EQ(noMask.size(), 4u);
  // Payload one byte short.
  const Bytes payload = pattern(300);
  Bytes whole = encodeWsFrame(kWsOpBinary, payload.data(), payload.size(), true);
  Bytes shortBuf(whole.begin(), whole.end() - 1);
  EXPECT_EQ(tryDecodeWsFrame(shortBuf, f, 1000), 0);
  EXPECT_EQ(shortBuf.size(), whole.size() - 1);
  shortBuf.push_back(whole.back());
  ASSERT_EQ(tryDecodeWsFrame(shortBuf, f, 1000), 1);
  EXPECT_EQ(f.payload, payload);
}

TEST(WsFrame, LimitAppliesBeforeThePayloadArrives) {
  WsFrame f;
  // 3 MiB announced, 2 MiB allowed, only the header here.
  Bytes big{0x82, 0x7F, 0, 0, 0, 0, 0, 0x30, 0, 0};
  EXPECT_EQ(tryDecodeWsFrame(big, f, 2u << 20), -1);
  EXPECT_EQ(big.size(), 10u);
  // 2^63 announced behind a mask bit: refused, nothing allocated.
  Bytes huge{0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(tryDecodeWsFrame(huge, f, 1u << 20), -1);
  EXPECT_EQ(f.payload.capacity(), 0u);
  // Without any limit a wrapping length only waits for bytes that never come.
  Bytes max{0x82, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5};
  EXPECT_EQ(tryDecodeWsFrame(max, f, std::numeric_limits<uint64_t>::max()), 0);
  EXPECT_EQ(f.payload.capacity(), 0u);
  // Exactly at the limit is fine, one over is not.
  const Bytes p = pattern(200);
  Bytes at = encodeWsFrame(kWsOpBinary, p.data(), p.size(), false);
  Bytes over = at;
  EXPECT_EQ(tryDecodeWsFrame(over, f, 199), -1);
  EXPECT_EQ(tryDecodeWsFrame(at, f, 200), 1);
}

TEST(WsFrame, TwoFramesInOneBufferComeOutInOrder) {
  const Bytes a = pattern(10), b = pattern(130);
  Bytes buf = encodeWsFrame(kWsOpPing, a.data(), a.size(), true);
  const Bytes second = encodeWsFrame(kWsOpBinary, b.data(), b.size(), false);
  buf.insert(buf.end(), second.begin(), second.end());
  WsFrame f;
  ASSERT_EQ(tryDecodeWsFrame(buf, f, 1000), 1);
  EXPECT_EQ(f.opcode, kWsOpPing);
  EXPECT_EQ(f.payload, a);
  EXPECT_EQ(buf, second);
  ASSERT_EQ(tryDecodeWsFrame(buf, f, 1000), 1);
  EXPECT_EQ(f.opcode, kWsOpBinary);
  EXPECT_EQ(f.payload, b);
  EXPECT_TRUE(buf.empty());
  EXPECT_EQ(tryDecodeWsFrame(buf, f, 1000), 0);
}

TEST(WsFrame, DecoderTakesLongFormsAndIgnoresReservedBits) {
  // A 3-byte payload written in the 64-bit form, RSV bits set, FIN clear.
  Bytes buf{0x72, 0x7F, 0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c'};
  WsFrame f;
  ASSERT_EQ(tryDecodeWsFrame(buf, f, 10), 1);
  EXPECT_EQ(f.opcode, 0x2);
  EXPECT_EQ(f.fin, 0);
  EXPECT_EQ(f.payload, (Bytes{'a', 'b', 'c'}));
}

TEST(WsFrame, AcceptValueOfTheRfcExample) {
  EXPECT_EQ(computeWebSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_EQ(computeWebSocketAccept("").size(), 28u);
}

TEST(WsFrame, ExtractHttpHeader) {
  const std::string head =
      "HTTP/1.1 101 Switching Protocols\r\n"
      "Upgrade: websocket\r\n"
      "  SEC-WebSocket-ACCEPT \t:  s3pPLMBiTxaQ9kYGzzhZRbK+xOo=  \r\n"
      "Location: http://10.0.0.1:5000/x\r\n"
      "X-Odd: one\ntwo: three\r\n"
      "Upgrade: second\r\n"
      "Origin:\r\n"
      "\r\n";
  EXPECT_EQ(extractHttpHeader(head, "sec-websocket-accept"), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_EQ(extractHttpHeader(head, "location"), "http://10.0.0.1:5000/x");
  EXPECT_EQ(extractHttpHeader(head, "upgrade"), "websocket"); // the first one wins
  EXPECT_EQ(extractHttpHeader(head, "x-odd"), "one\ntwo: three"); // a lone LF ends nothing
  EXPECT_EQ(extractHttpHeader(head, "two"), "");
  EXPECT_EQ(extractHttpHeader(head, "origin"), "");
  EXPECT_EQ(extractHttpHeader(head, "missing"), "");
  // The text after the last CR LF is a line too.
  EXPECT_EQ(extractHttpHeader("GET / HTTP/1.1\r\nHost: a:1", "host"), "a:1");
}

TEST(WsFrame, SendAllWritesInPiecesOfAtMost16KiB) {
  // A packet socket keeps each send call as one record, so the pieces show.
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
  int big = 1 << 20;
  setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  const Bytes data = pattern(40000);
  ASSERT_TRUE(sendAll(sv[0], data.data(), data.size()));
  EXPECT_TRUE(sendAll(sv[0], nullptr, 0));
  ::shutdown(sv[0], SHUT_WR);
  Bytes got;
  std::vector<long> pieces;
  uint8_t buf[65536];
  for (;;) {
    const long n = recvSome(sv[1], buf, sizeof buf);
    if (n <= 0) {
      EXPECT_EQ(n, kRecvClosed);
      break;
    }
    pieces.push_back(n);
    got.insert(got.end(), buf, buf + n);
  }
  EXPECT_EQ(got, data);
  EXPECT_EQ(pieces, (std::vector<long>{16384, 16384, 7232}));
  ::close(sv[0]);
  ::close(sv[1]);
}

TEST(WsFrame, SendAllFailsInsteadOfRaisingOrHanging) {
  const timeval tv{0, 50000};
  const Bytes lots(8u << 20, 0x55);
  int sv[2];
  // A peer that never reads: the send time-out ends the call.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ASSERT_EQ(setsockopt(sv[0], SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv), 0);
  EXPECT_FALSE(sendAll(sv[0], lots.data(), lots.size()));
  ::close(sv[0]);
  ::close(sv[1]);

  // Nothing to read within the receive time-out; then a closed peer, which
  // must give false and no SIGPIPE.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ASSERT_EQ(setsockopt(sv[1], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv), 0);
  uint8_t b[16];
  EXPECT_EQ(recvSome(sv[1], b, sizeof b), kRecvTimeout);
  ::close(sv[1]);
  EXPECT_FALSE(sendAll(sv[0], lots.data(), 100));
  ::close(sv[0]);
  EXPECT_EQ(recvSome(-1, b, sizeof b), kRecvError);
}

} // namespace
} // namespace vl
