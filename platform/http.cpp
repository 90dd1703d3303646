#include "platform/http.h"

#include "platform/clock.h"

#include <curl/curl.h>

namespace vl::http {
namespace {

// libcurl wants its global set-up before the first handle, once.
bool curlReady() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

struct Sink {
  std::string* body;
  size_t cap;
  const std::atomic<bool>* stop;
  CURL* curl = nullptr;
  int stallMs = 0;
  Clock clock;
  bool truncated = false;
  curl_off_t lastBytes = -1;
  int64_t lastMoveMs = 0;
};

bool stopped(const Sink& sink) { return sink.stop && sink.stop->load(); }

size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  if (stopped(*sink)) return 0;
  const size_t n = size * count;
  const size_t room = sink->cap - sink->body->size();
  if (n > room) {
    sink->body->append(data, room);
    sink->truncated = true;
    return 0; // stops the transfer: the cap is reached
  }
  sink->body->append(data, n);
  return n;
}

// libcurl calls this while data moves and, while it waits, about once a
// second. A stall counts from the connection on: before it, the connect
// limit applies.
int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto* sink = static_cast<Sink*>(user);
  if (stopped(*sink)) return 1;
  if (sink->stallMs <= 0) return 0;
  curl_off_t connected = 0;
  if (curl_easy_getinfo(sink->curl, CURLINFO_CONNECT_TIME_T, &connected) != CURLE_OK || connected <= 0) return 0;
  const int64_t now = sink->clock.monotonicMs();
  const curl_off_t moved = downloaded + uploaded;
  if (moved != sink->lastBytes) {
    sink->lastBytes = moved;
    sink->lastMoveMs = now;
    return 0;
  }
  return now - sink->lastMoveMs >= sink->stallMs ? 1 : 0;
}

bool startsWithHttps(const std::string& url) {
  static constexpr char kScheme[] = "https://";
  if (url.size() < sizeof kScheme - 1) return false;
  for (size_t i = 0; i + 1 < sizeof kScheme; ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) return false;
    list = next;
    return true;
  }
};

bool hasHeader(const std::vector<std::string>& headers, const char* name, size_t len) {
  for (const auto& h : headers) {
    if (h.size() < len + 1 || h[len] != ':') continue;
    bool same = true;
    for (size_t i = 0; i < len && same; ++i) {
      char a = h[i], b = name[i];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      same = a == b;
    }
    if (same) return true;
  }
  return false;
}

} // namespace

Response fetch(const Request& request) {
  Response out;
  if (!curlReady()) return out;
  CURL* curl = curl_easy_init();
  if (!curl) return out;

  Sink sink{&out.body, request.maxBodyBytes, request.stop, curl, request.stallTimeoutMs, realClock()};
  HeaderList headers;
  bool ok = true;
  for (const auto& h : request.headers) ok = ok && headers.add(h);
  // No "Expect: 100-continue" round trip and no form content type of our own.
  ok = ok && headers.add("Expect:");
  if (!hasHeader(request.headers, "content-type", 12)) ok = ok && headers.add("Content-Type:");
  if (!hasHeader(request.headers, "accept", 6)) ok = ok && headers.add("Accept:");

  const char* protocols = request.allowHttps ? "http,https" : "http";
  // A redirect never takes an https exchange down to plain http.
  const char* redirects = request.allowHttps && startsWithHttps(request.url) ? "https" : protocols;
  ok = ok && curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, redirects) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects)) == CURLE_OK;
  // An empty proxy turns off the proxy variables of the environment; left
  // unset, libcurl reads them.
  if (!request.useProxy) ok = ok && curl_easy_setopt(curl, CURLOPT_PROXY, "") == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  if (!request.caFile.empty()) ok = ok && curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_FAILONERROR, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs)) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeoutMs)) == CURLE_OK;
  // A stall (no byte sent or received for stallTimeoutMs) and the stop flag
  // are both watched in the progress callback; libcurl's own low-speed check
  // averages over several seconds and would end a stall seconds late.
  if (request.stop || request.stallTimeoutMs > 0) {
    ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  }
  ok = ok && curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onData) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
  if (!request.body.empty()) {
    ok = ok && curl_easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                                static_cast<curl_off_t>(request.body.size())) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
  }

  if (ok) {
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    out.status = status;
    out.truncated = sink.truncated;
    out.complete = rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && sink.truncated);
  }
  curl_easy_cleanup(curl);
  return out;
}

} // namespace vl::http
