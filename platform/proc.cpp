#include "platform/proc.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace vl::proc {

namespace fs = std::filesystem;

namespace {

bool parseId(std::string_view s, int32_t& out) {
  if (s.empty()) return false;
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v <= 0) return false;
  out = v;
  return true;
}

} // namespace

std::vector<int32_t> processIds(const Root& root) {
  std::vector<int32_t> ids;
  std::error_code ec;
  fs::directory_iterator it(root.dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    int32_t id = 0;
    if (parseId(it->path().filename().native(), id)) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string exeName(int32_t pid, const Root& root) {
  if (pid <= 0) return {};
  std::error_code ec;
  fs::path target = fs::read_symlink(root.dir / std::to_string(pid) / "exe", ec);
  if (ec) return {};
  std::string name = target.filename().string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (name.size() > kDeleted.size() &&
      name.compare(name.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    name.resize(name.size() - kDeleted.size());
  return name;
}

int32_t parentId(int32_t pid, const Root& root) {
  if (pid <= 0) return 0;
  std::ifstream in(root.dir / std::to_string(pid) / "stat", std::ios::binary);
  if (!in) return 0;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name sits in parentheses and may itself hold ") ": the
  // fields that follow start after the last ')'.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::string_view rest(text);
  rest.remove_prefix(close + 1);
  // " S PPID ..."
  size_t p = rest.find_first_not_of(' ');
  if (p == std::string_view::npos) return 0;
  p = rest.find(' ', p);
  if (p == std::string_view::npos) return 0;
  rest.remove_prefix(p + 1);
  size_t e = rest.find(' ');
  int32_t parent = 0;
  if (!parseId(rest.substr(0, e), parent)) return 0;
  return parent;
}

bool isSelfOrDescendant(int32_t pid, int32_t ancestor, const Root& root) {
  if (pid <= 0 || ancestor <= 0) return false;
  for (int i = 0; i < 64 && pid > 0; ++i) {
    if (pid == ancestor) return true;
    pid = parentId(pid, root);
  }
  return false;
}

} // namespace vl::proc
