#include "shell/ptt_keys.h"

namespace vl {

std::string pttKeyName(int32_t code) {
  for (const NamedKey& k : kNamedKeys)
    if (k.code == code) return std::string(k.name);
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
    return std::string(1, static_cast<char>(code));
  if (code >= 112 && code <= 135) return "F" + std::to_string(code - 111);
  return {};
}

} // namespace vl
