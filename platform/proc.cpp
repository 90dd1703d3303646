#include "platform/proc.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <unistd.h>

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

// Presence walks every process every few seconds: plain readdir and
// readlink into a stack buffer, no path objects per entry.
std::vector<int32_t> processIds(const Root& root) {
  std::vector<int32_t> ids;
  DIR* d = opendir(root.dir.c_str());
  if (d == nullptr) return ids;
  while (const dirent* e = readdir(d)) {
    int32_t id = 0;
    if (parseId(e->d_name, id)) ids.push_back(id);
  }
  closedir(d);
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string exeName(int32_t pid, const Root& root) {
  if (pid <= 0) return {};
  const std::string& dir = root.dir.native();
  char path[4096];
  const int n = std::snprintf(path, sizeof path, "%s/%d/exe", dir.c_str(), pid);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return {};
  char target[4096];
  const ssize_t len = readlink(path, target, sizeof target);
  // A target that fills the buffer may have been cut: not trusted.
  if (len <= 0 || static_cast<size_t>(len) >= sizeof target) return {};
  std::string_view name(target, static_cast<size_t>(len));
  if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  constexpr std::string_view kDeleted = " (deleted)";
  if (name.size() > kDeleted.size() && name.substr(name.size() - kDeleted.size()) == kDeleted)
    name.remove_suffix(kDeleted.size());
  return std::string(name);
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
