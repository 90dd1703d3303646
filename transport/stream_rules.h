#pragma once
// The receive-side steps of the handshake and of sealed stream messages,
// shared by the member's client and the host's connections so that both
// apply exactly the same rules.

#include "transport/secure_channel.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vl {

// Member: starts a handshake. The channel stops being ready; hello becomes
// "VL1" followed by a fresh half (99 bytes) and is also the transcript.
bool makeMemberHello(SecureChannel& channel, std::vector<uint8_t>& hello);

// Host: answers the member's first binary message. The channel stops being
// ready; the message must be exactly 99 bytes starting with "VL1". On
// success the transcript is the hello plus the host's half, expectedProof
// holds the proof the member must send and reply the 128 bytes to send.
bool hostAnswerHello(SecureChannel& channel, const uint8_t* hello, size_t length,
                     std::string_view houseKey, std::vector<uint8_t>& reply);

// Host: checks the member's proof in constant time; ready becomes the
// result. Any length other than 32 fails.
bool hostCheckProof(SecureChannel& channel, const uint8_t* proof, size_t length);

// Opens one sealed stream message under the channel's receive counter.
// Refused before ready, at 16 bytes or fewer, on a bad tag; the counter moves
// only on success. kind is the first plaintext byte, body the rest.
bool openStreamMessage(SecureChannel& channel, const uint8_t* payload, size_t length,
                       uint8_t& kind, std::vector<uint8_t>& body);

} // namespace vl
