// Arbitrary bytes as a receive buffer: the decoder must wait, refuse or take
// frames, never read past the buffer or allocate past it.
#include "transport/ws_frame.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint64_t limit = data[0] & 0x7F ? (data[0] & 0x7F) * 8u : 70000u;
  std::vector<uint8_t> buffer(data + 1, data + size);
  vl::WsFrame frame;
  for (;;) {
    const size_t before = buffer.size();
    const int r = vl::tryDecodeWsFrame(buffer, frame, limit);
    if (r == 1) {
      if (frame.payload.size() > limit || buffer.size() >= before ||
          before - buffer.size() < frame.payload.size() + 2 || frame.opcode > 15 || frame.fin > 1)
        std::abort();
      // What came out encodes back to a frame that decodes the same.
      std::vector<uint8_t> again =
          vl::encodeWsFrame(frame.opcode, frame.payload.data(), frame.payload.size(), true);
      vl::WsFrame back;
      if (vl::tryDecodeWsFrame(again, back, limit) != 1 || back.payload != frame.payload ||
          !again.empty())
        std::abort();
      continue;
    }
    if (buffer.size() != before) std::abort(); // 0 and -1 leave the buffer alone
    break;
  }
  return 0;
}
