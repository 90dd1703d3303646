// JsonValue::parse on arbitrary bytes: never crashes, and what it accepts is
// stable once written (the first write may round a number to 15 digits, so
// the second and third texts are compared).

#include "model/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool cond) {
  if (!cond) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vl::JsonValue v;
  std::string error;
  const bool ok = vl::JsonValue::parse(text, v, &error);
  if (!ok) {
    check(!error.empty());
    // Trailing text leaves the value read in out; the rest leave it null.
    if (error != "Trailing characters after JSON value") {
      check(v.isNull());
      return 0;
    }
  }

  const std::string first = v.dump();
  vl::JsonValue second;
  check(vl::JsonValue::parse(first, second, &error));
  const std::string secondText = second.dump();
  vl::JsonValue third;
  check(vl::JsonValue::parse(secondText, third, &error));
  check(third.dump() == secondText);

  // The pretty form reads back as the same value.
  const std::string pretty = v.dump(true);
  vl::JsonValue fromPretty;
  check(vl::JsonValue::parse(pretty, fromPretty, &error));
  check(fromPretty.dump() == secondText);
  check(fromPretty.dump(true) == second.dump(true));
  // Indented output starts where the caller's line does.
  std::string indented = "x";
  v.dumpInto(indented, true, 3);
  vl::JsonValue fromIndented;
  check(vl::JsonValue::parse(std::string_view(indented).substr(1), fromIndented, &error));
  check(fromIndented.dump() == secondText);
  return 0;
}
