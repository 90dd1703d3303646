#include "drawing/web_images.h"

#include "model/text.h"
#include "platform/paths.h"

#include <system_error>

namespace vl {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCacheFolder = "velmora-cache";

// The schemes the image resolver sends here, as it writes them.
size_t schemeLength(std::string_view url) {
  if (url.substr(0, 7) == "http://") return 7;
  if (url.substr(0, 8) == "https://") return 8;
  return 0;
}

// Only a real folder counts: a link in its place is never read through.
bool realFolder(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(dir, ec));
}

} // namespace

WebImages::~WebImages() {
  stop_ = true;
  // get() is not called any more, so the list no longer changes.
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

void WebImages::setReady(std::function<void()> ready) {
  std::lock_guard guard(lock_);
  ready_ = std::move(ready);
}

bool WebImages::usableUrl(std::string_view url) {
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  const size_t scheme = schemeLength(url);
  if (scheme == 0) return false;
  const size_t hostEnd = std::min(url.find_first_of("/?#", scheme), url.size());
  std::string_view authority = url.substr(scheme, hostEnd - scheme);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (const size_t colon = host.rfind(':'); colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos)
    host = host.substr(0, colon);
  return !host.empty() && host.size() <= 255 && url.size() - hostEnd <= 4095;
}

std::string WebImages::cacheName(std::string_view url) {
  uint64_t h = 14695981039346656037ull; // FNV-1a
  for (char c : url) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return std::to_string(h) + ".img";
}

http::Request WebImages::downloadRequest(const std::string& url, const std::atomic<bool>* stop) {
  http::Request r;
  r.url = url;
  r.userAgent = "Velmora/1.0";
  r.allowHttps = true;
  r.followRedirects = true;
  r.useProxy = true;
  // The name lookup and the connect share one 10 s limit; an exchange that
  // then moves no byte for 8 s is a stalled send or receive and fails.
  // There is no limit on the whole: a slow but moving picture may finish.
  r.connectTimeoutMs = 10000;
  r.stallTimeoutMs = 8000;
  r.totalTimeoutMs = 0;
  r.maxBodyBytes = kMaxBytes;
  r.stop = stop;
  return r;
}

int32_t WebImages::get(const std::string& url, fs::path& path) {
  std::lock_guard guard(lock_);
  if (auto it = entries_.find(url); it != entries_.end()) {
    path = it->second.path;
    return it->second.state;
  }
  WebEntry entry;
  // The folder is made by the download, not here: looking does not create.
  if (const fs::path base = cacheHome(); !base.empty()) entry.path = base / kCacheFolder / cacheName(url);
  std::error_code ec;
  const bool cached = !entry.path.empty() && realFolder(entry.path.parent_path()) && fs::exists(entry.path, ec);
  entry.state = cached ? kReady : kPending;
  if (!cached) {
    if (threads_.size() < kMaxThreads) {
      try {
        threads_.emplace_back([this, url, file = entry.path] { download(url, file); });
      } catch (const std::system_error&) {
        entry.state = kFailed; // no thread to be had: as good as a failed download
      }
    } else {
      entry.state = kFailed;
    }
  }
  entries_[url] = entry;
  path = entry.path;
  return entry.state;
}

void WebImages::download(const std::string& url, const fs::path& path) {
  bool ok = false;
  if (usableUrl(url) && !path.empty()) {
    const fs::path dir = userCacheDir(kCacheFolder);
    if (!dir.empty() && dir == path.parent_path()) {
      const http::Response r = http::fetch(downloadRequest(url, &stop_));
      ok = r.complete && !r.truncated && r.status == 200 && !r.body.empty() && !stop_ &&
           writeFileAtomic(path, r.body);
    }
  }
  std::function<void()> ready;
  {
    std::lock_guard guard(lock_);
    WebEntry& e = entries_[url];
    e.path = path;
    e.state = ok ? kReady : kFailed;
    ready = ready_;
  }
  if (!stop_ && ready) ready();
}

} // namespace vl
