/*
 * Turns the process arguments into the settings for one run. argumentsFromMain makes the texts,
 * parseCommandLine walks them once into a CommandLine, and applyOverrides later lays the name,
 * color and port over launch options that are already built. Nothing here reports an error: an
 * argument that cannot be used leaves its default in place, and the empty text or -1 stands for
 * not given.
 */
#include "shell/command_line.h"

#include "model/convert.h"

#include <climits>
#include <string_view>

namespace vl {
namespace {

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates
// or code points past U+10FFFF.
bool validUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its continuation bytes are read.
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest code point that needs each length, indexed by len. The bytes C0 80 decode to 0,
    // below kMin[2] = 0x80, so that overlong form is refused.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

enum class Opt { None, Smoke, QaDump, Profile, Name, Color, Port };

Opt optionOf(std::string_view a) {
  if (a == "--smoke-test") return Opt::Smoke;
  if (a == "--qa-dump") return Opt::QaDump;
  if (a == "--profile") return Opt::Profile;
  if (a == "--name") return Opt::Name;
  if (a == "--color") return Opt::Color;
  if (a == "--port") return Opt::Port;
  return Opt::None;
}

} // namespace

std::vector<std::string> argumentsFromMain(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i] ? std::string_view(argv[i]) : std::string_view();
    // An invalid argument still takes its place in the list, so options and their values keep
    // their pairing.
    out.emplace_back(validUtf8(a) ? a : std::string_view());
  }
  return out;
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  cl.profilePath = resolveConfigPath("config/profile.json");
  for (size_t i = 1; i < args.size(); ++i) {
    const Opt opt = optionOf(args[i]);
    if (opt == Opt::None) continue;
    if (opt == Opt::Smoke) {
      cl.smoke = true;
      continue;
    }
    if (i + 1 >= args.size()) break; // a value option without its value
    // Stepping i here consumes the value, so in "--name --port" the second word becomes the name
    // and is not read as an option.
    const std::string& value = args[++i];
    switch (opt) {
    case Opt::QaDump:
      cl.qaDir = value;
      break;
    case Opt::Profile:
      cl.profilePath = resolveConfigPath(value);
      break;
    case Opt::Name:
      cl.nameOverride = value;
      break;
    case Opt::Color:
      cl.colorOverride = value;
      break;
    case Opt::Port: {
      // atoi's reading, without its overflow: saturated, and anything past
      // 65534 is ignored later anyway.
      const long n = parseLong(value);
      cl.portOverride = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
      break;
    }
    case Opt::None:
    case Opt::Smoke:
      break;
    }
  }
  return cl;
}

void applyOverrides(AppLaunchOptions& o, const CommandLine& cl) {
  if (!cl.nameOverride.empty()) {
    o.name = cl.nameOverride;
    o.showSetup = false;
    // Appended, not replaced: user id "u1" with the name "Ana" becomes "u1-Ana".
    o.userId += "-" + cl.nameOverride;
  }
  if (!cl.colorOverride.empty()) o.color = cl.colorOverride;
  // The upper limit leaves room for the discovery port: 65534 gives 65535, the largest value a
  // uint16_t holds. The default of -1 fails the lower limit.
  if (cl.portOverride >= 1 && cl.portOverride <= 65534) {
    o.port = static_cast<uint16_t>(cl.portOverride);
    o.discoveryPort = static_cast<uint16_t>(cl.portOverride + 1);
  }
}

} // namespace vl
