// Picture files from peers and users: PNG (read row by row and reduced on
// the way) and JPEG (decoded at scale) must give a picture or nothing.
#include "drawing/canvas.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const std::string& scratchFile() {
  static const std::string path = [] {
    char name[] = "/tmp/vl-fuzz-picture-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
  const bool png = size >= 4 && std::memcmp(data, kPng, 4) == 0;
  const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
  if (!png && !jpeg) return 0;
  FILE* f = std::fopen(scratchFile().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const vl::Picture p = vl::StyledCanvas::decode(scratchFile(), 64);
  if (p.width > 0 && (p.width > 64 || p.height > 64 || p.bytes.size() != size_t(p.width) * p.height * 4))
    std::abort();
  const std::string bytes = vl::StyledCanvas::toPng(scratchFile(), 16, 16);
  if (!bytes.empty() && bytes.compare(1, 3, "PNG") != 0) std::abort();
  return 0;
}
