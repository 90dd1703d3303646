#pragma once
// The stylesheet every theme starts from: the dark "oscuro" look.

#include <string_view>

namespace vl::css {

std::string_view builtinSheet();

} // namespace vl::css
