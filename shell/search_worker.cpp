/*
 * Passes work through two one-place slots under one mutex: ask fills the query slot, loop empties
 * it and fills the answer slot, and take empties that. The search and done run with the mutex
 * released, so a slow search does not hold up ask, cancel or take. A search already running is not
 * interrupted by cancel, and its answer still arrives.
 */
#include "shell/search_worker.h"

namespace vl {

SearchWorker::SearchWorker(Search search, std::function<void()> done)
    : search_(std::move(search)), done_(std::move(done)) {}

SearchWorker::~SearchWorker() { stop(); }

void SearchWorker::ask(std::string query) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    waiting_ = std::move(query);
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
  wake_.notify_one();
}

void SearchWorker::cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_.reset();
}

std::optional<SearchWorker::Answer> SearchWorker::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Answer> out = std::move(answer_);
  // A moved-from optional still holds a value; without the reset the next take would return a
  // hollow answer.
  answer_.reset();
  return out;
}

void SearchWorker::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    waiting_.reset();
  }
  wake_.notify_one();
  // Waits for a running search to finish, including its call to done.
  if (thread_.joinable()) thread_.join();
}

void SearchWorker::loop() {
  for (;;) {
    std::string query;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
      if (stopping_) return;
      query = std::move(*waiting_);
      waiting_.reset();
    }
    std::vector<ChatMessage> hits = search_ ? search_(query) : std::vector<ChatMessage>{};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      answer_ = Answer{std::move(query), std::move(hits)};
    }
    if (done_) done_();
  }
}

} // namespace vl
