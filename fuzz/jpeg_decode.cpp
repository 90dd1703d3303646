// Arbitrary bytes as a JPEG from a peer: decoding either fails, or fills the
// picture with an opaque picture of 1..4096 pixels a side.
#include "media/jpeg.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vl::Picture p{1, 1, {1, 2, 3, 4}};
  const bool ok = vl::jpeg::decode(data, size, p);
  if (p.width < 1 || p.width > 4096 || p.height < 1 || p.height > 4096 ||
      p.bytes.size() != static_cast<size_t>(p.width) * p.height * 4)
    std::abort();
  if (!ok) return 0;
  for (size_t i = 3; i < p.bytes.size(); i += 4)
    if (p.bytes[i] != 255) std::abort();
  return 0;
}
