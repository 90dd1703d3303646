#pragma once
// The search box's history search, off the window thread: one worker runs
// the newest query asked (a query still waiting when a newer one comes is
// dropped), keeps the answer with the query it answers and calls done, so
// the window thread can take it at its next wake. The worker starts on the
// first query and is joined by stop() or the destructor.

#include "model/records.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vl {

class SearchWorker {
public:
  using Search = std::function<std::vector<ChatMessage>(const std::string& query)>;

  struct Answer {
    std::string query;
    std::vector<ChatMessage> hits;
  };

  // search runs on the worker; done is called there after each answer.
  SearchWorker(Search search, std::function<void()> done);
  ~SearchWorker();
  SearchWorker(const SearchWorker&) = delete;
  SearchWorker& operator=(const SearchWorker&) = delete;

  // Asks for query, replacing a query that has not started yet.
  void ask(std::string query);
  // Drops the query that has not started yet, if any.
  void cancel();
  // The newest answer not taken yet.
  std::optional<Answer> take();
  // Joins the worker; later queries are ignored.
  void stop();

private:
  void loop();

  Search search_;
  std::function<void()> done_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<std::string> waiting_; // mutex_
  std::optional<Answer> answer_;       // mutex_
  bool stopping_ = false;              // mutex_
  std::thread thread_;                 // started and joined on the owner's thread
};

} // namespace vl
