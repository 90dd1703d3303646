#include "model/file_store.h"

#include "model/text.h"
#include "platform/crypto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vl {

namespace fs = std::filesystem;

bool FileStore::isValidId(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string FileStore::hashOf(const std::vector<uint8_t>& bytes) {
  crypto::Hash32 h{};
  if (!crypto::digest<32>("SHA256", bytes.data(), bytes.size(), h)) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id(32, '0');
  for (size_t i = 0; i < 16; ++i) {
    id[2 * i] = kHex[h[i] >> 4];
    id[2 * i + 1] = kHex[h[i] & 15];
  }
  return id;
}

void FileStore::setFolder(fs::path folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  folder_ = std::move(folder);
}

fs::path FileStore::folder() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return folder_;
}

fs::path FileStore::pathOfLocked(std::string_view id) const {
  if (!isValidId(id)) return {};
  return folder_ / (std::string(id) + ".bin");
}

fs::path FileStore::pathOf(std::string_view id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pathOfLocked(id);
}

namespace {

bool somethingAt(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  return st.type() != fs::file_type::none && st.type() != fs::file_type::not_found;
}

bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

} // namespace

std::string FileStore::write(const std::vector<uint8_t>& bytes, bool* created) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (created) *created = false;
  const std::string id = hashOf(bytes);
  if (id.empty()) return {};
  std::error_code ec;
  fs::create_directories(folder_, ec); // a failure shows at the open below
  const fs::path target = pathOfLocked(id);
  if (somethingAt(target)) return id;
  const fs::path tmp = folder_ / (id + ".tmp");
  // O_NOFOLLOW: never write through a link planted under the temporary name.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return {};
  bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) return {};
  if (std::rename(tmp.c_str(), target.c_str()) != 0) return {};
  if (created) *created = true;
  return id;
}

bool FileStore::remove(std::string_view id) {
  std::lock_guard<std::mutex> lock(mutex_);
  const fs::path p = pathOfLocked(id);
  if (p.empty()) return false;
  std::error_code ec;
  return fs::remove(p, ec);
}

std::vector<uint8_t> FileStore::read(std::string_view id) const {
  const fs::path p = pathOf(id);
  std::vector<uint8_t> out;
  if (!p.empty()) (void)readWholeFile(p, out);
  return out;
}

bool FileStore::has(std::string_view id) const {
  const fs::path p = pathOf(id);
  return !p.empty() && somethingAt(p);
}

bool FileStore::isValid(std::string_view kind, const std::vector<uint8_t>& bytes) {
  const size_t n = bytes.size();
  const uint8_t* b = bytes.data();
  if (kind == "sound") {
    if (n <= 4 || std::memcmp(b, "VLS1", 4) != 0) return false;
    return (n - 4) % 164 == 0 && n - 4 <= 98563;
  }
  static constexpr uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (n <= 32 || std::memcmp(b, kPng, 8) != 0) return false;
  auto be32 = [b](size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           uint32_t{b[at + 3]};
  };
  const auto w = static_cast<int32_t>(be32(16));
  const uint32_t h = be32(20);
  return w >= 1 && w <= 1024 && h >= 1 && h <= 1024;
}

} // namespace vl
