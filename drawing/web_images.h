#pragma once
// Pictures and sounds named by a web address, downloaded once into the
// per-user cache folder and found there again on later runs.

#include "platform/http.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vl {

struct WebEntry {
  std::filesystem::path path; // the cache file
  int32_t state = 0;          // WebImages::kPending, kReady or kFailed
};

class WebImages {
public:
  static constexpr int32_t kPending = 0;
  static constexpr int32_t kReady = 1;
  static constexpr int32_t kFailed = 2;
  static constexpr size_t kMaxThreads = 16;            // in one run
  static constexpr size_t kMaxBytes = 20u * 1024 * 1024; // one download

  WebImages() = default;
  // Stops the downloads and joins every thread; the ready callback is not
  // called after this starts.
  ~WebImages();
  WebImages(const WebImages&) = delete;
  WebImages& operator=(const WebImages&) = delete;

  // The state of url and its cache file. The first call for a url either
  // finds the file from an earlier run (ready), starts its download
  // (pending) or, once kMaxThreads downloads were started, fails it.
  // Never blocks on the network. Window thread.
  int32_t get(const std::string& url, std::filesystem::path& path);

  // Called on a download thread after an entry changed; it should only wake
  // the window thread.
  void setReady(std::function<void()> ready);

  // What one download asks of the HTTP layer.
  static http::Request downloadRequest(const std::string& url, const std::atomic<bool>* stop);
  // An http or https address of printable ASCII that splits into a host of
  // at most 255 and a path of at most 4095 characters.
  static bool usableUrl(std::string_view url);
  // The cache file's name for url: a stable 64-bit hash in decimal + ".img".
  static std::string cacheName(std::string_view url);

private:
  void download(const std::string& url, const std::filesystem::path& path);

  std::mutex lock_; // guards entries_, threads_ and ready_
  std::map<std::string, WebEntry> entries_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stop_{false};
  std::function<void()> ready_;
};

} // namespace vl
