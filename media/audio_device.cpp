/*
 * Finds a device's number by exact name; among equal names the first wins.
 */
#include "media/audio_device.h"

namespace vl {

int32_t deviceNumber(const std::vector<std::u16string>& names, const std::u16string& name) {
  if (name.empty()) return -1;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int32_t>(i);
  return -1;
}

} // namespace vl
