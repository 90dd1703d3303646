// Arbitrary bytes as an audio file (a downloaded sound clip comes this way):
// the WAV walk and the import layer either refuse it or give at most 12 s
// of 16 kHz samples whose peak is at most 15000.
#include "media/sounds.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("audio", MFD_CLOEXEC);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t w = write(fd, data + done, size - done);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  const std::vector<int16_t> out = vl::sounds::readAudioFile("/proc/self/fd/" + std::to_string(fd));
  close(fd);
  if (out.size() > vl::sounds::kMaxSamples) std::abort();
  for (int16_t s : out)
    if (s > 15000 || s < -15000) std::abort();
  return 0;
}
