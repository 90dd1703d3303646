#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vl {

namespace {

namespace fs = std::filesystem;

fs::path homeDir() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return fs::path(home);
  // No usable $HOME: ask the user database.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found ||
      !found->pw_dir || found->pw_dir[0] != '/')
    return {};
  return fs::path(found->pw_dir);
}

// The XDG rule: a relative or empty value is ignored.
fs::path xdgBase(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  if (v && v[0] == '/') return fs::path(v);
  fs::path home = homeDir();
  if (home.empty()) return {};
  return home / fallback;
}

bool isDir(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

fs::path configHome() { return xdgBase("XDG_CONFIG_HOME", ".config"); }

fs::path cacheHome() { return xdgBase("XDG_CACHE_HOME", ".cache"); }

bool ensurePrivateDir(const fs::path& given) {
  fs::path dir = given.lexically_normal();
  if (!dir.has_filename()) dir = dir.parent_path();
  if (dir.empty() || dir.filename() == "." || dir.filename() == "..") return false;

  // Parents may be links the user set up on purpose (a moved ~/.cache);
  // only the folder itself must be ours.
  fs::path partial;
  for (const fs::path& part : dir.parent_path()) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && !isDir(partial)) return false;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;

  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false; // a symbolic link, not a folder, or unreadable
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  if (ok && (st.st_mode & 0777) != 0700) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

fs::path userCacheDir(std::string_view name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return {};
  fs::path base = cacheHome();
  if (base.empty()) return {};
  fs::path dir = base / std::string(name);
  if (!ensurePrivateDir(dir)) return {};
  return dir;
}

fs::path executablePath() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  return fs::path(std::string(buf.data(), static_cast<size_t>(n)));
}

} // namespace vl
