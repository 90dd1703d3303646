// The search box off the window thread: the worker runs the newest query,
// and over 100,000 stored messages typing never waits for the history,
// short queries clear at once, and an answer to an older text is dropped.

#include "shell/search_worker.h"
#include "tests/shell/window_fixtures.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

namespace vl::test {
namespace {

// A lock held by a thread of its own until released, as the session's
// receiving thread holds the history while it saves.
class HeldElsewhere {
public:
  explicit HeldElsewhere(std::recursive_mutex& m) : thread_([this, &m] {
    std::lock_guard<std::recursive_mutex> held(m);
    std::unique_lock<std::mutex> lock(mutex_);
    locked_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return released_; });
  }) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return locked_; });
  }
  ~HeldElsewhere() { release(); }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool locked_ = false;
  bool released_ = false;
  std::thread thread_;
};

TEST(SearchWorker, TheNewestWaitingQueryWinsAndStopJoins) {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::vector<std::string> asked;
  std::atomic<int> answers{0};
  SearchWorker worker(
      [&](const std::string& q) {
        std::unique_lock<std::mutex> lock(m);
        asked.push_back(q);
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
        return std::vector<ChatMessage>{ChatMessage{}};
      },
      [&] { ++answers; });
  EXPECT_FALSE(worker.take());
  worker.ask("uno");
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return !asked.empty(); });
  }
  worker.ask("dos"); // replaced before it starts
  worker.ask("tres");
  {
    std::lock_guard<std::mutex> lock(m);
    open = true;
  }
  cv.notify_all();
  ASSERT_TRUE(waitFor([&] { return answers == 2; }));
  const auto answer = worker.take();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->query, "tres"); // the newest answer only
  EXPECT_FALSE(worker.take());
  {
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(asked, (std::vector<std::string>{"uno", "tres"}));
  }
  worker.ask("cuatro");
  worker.cancel(); // dropped unless it already started
  worker.stop();
  worker.ask("cinco"); // after the stop: ignored
  EXPECT_LE(answers.load(), 3);
  std::lock_guard<std::mutex> lock(m);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "cinco"), 0);
}

// 100,000 stored messages; "abc" in every thousandth, "abcd" in every
// four-thousandth, "abcdx" in every nine-thousandth.
struct BigHistory : PreparedWindow {
  BigHistory() {
    app.session.history.open((dir / "house.db").string());
    std::vector<ChatMessage> batch;
    for (int64_t i = 0; i < 100'000; ++i) {
      ChatMessage m;
      m.channel = "general";
      m.ts = 1'000'000 + i;
      m.authorId = "u" + std::to_string(i % 5);
      m.author = "Miembro";
      m.text = i % 9000 == 0 ? "abcdx " + std::to_string(i)
               : i % 4000 == 0 ? "abcd " + std::to_string(i)
               : i % 1000 == 0 ? "abc " + std::to_string(i)
                               : "charla n\xC3\xBAmero " + std::to_string(i);
      batch.push_back(std::move(m));
      if (batch.size() == 10'000) {
        app.session.history.saveMessages(batch);
        batch.clear();
      }
    }
    app.openSearch();
  }
  // Waits for the worker's next wake and handles it as the window does.
  bool nextAnswer() {
    const int before = fake.wakesPosted;
    if (!waitFor([&] { return fake.wakesPosted > before; }, kWindowDeadline)) return false;
    app.onWake();
    return true;
  }
  std::vector<std::string> results() const {
    std::vector<std::string> out;
    for (const ChatMessage& m : app.searchResults) out.push_back(m.text);
    return out;
  }
  std::vector<std::string> expected(const std::string& q) {
    std::vector<std::string> out;
    for (const ChatMessage& m : app.session.history.search(q, 12)) out.push_back(m.text);
    return out;
  }
};

TEST(Search, OverAHundredThousandMessagesTheFieldsTextDecides) {
  BigHistory h;
  const std::vector<std::string> abc = h.expected("abc"), abcd = h.expected("abcd"),
                                 abcdx = h.expected("abcdx");
  ASSERT_EQ(abc.size(), 12u);
  ASSERT_FALSE(abcd.empty());
  ASSERT_FALSE(abcdx.empty());
  ASSERT_NE(abc, abcd);

  // Two bytes or fewer: cleared at once, nothing asked.
  h.app.searchResults.push_back(ChatMessage{});
  const int wakes = h.fake.wakesPosted;
  typeText(h.app, u"  ab");
  EXPECT_TRUE(h.app.searchResults.empty());
  typeText(h.app, u"c");
  ASSERT_TRUE(h.nextAnswer());
  EXPECT_EQ(h.results(), abc);
  EXPECT_EQ(h.fake.wakesPosted, wakes + 1);

  // The history busy elsewhere: typing goes on, the old rows stay.
  {
    HeldElsewhere busy(h.app.session.history.mutex());
    typeText(h.app, u"d");
    EXPECT_EQ(h.results(), abc);
  }
  ASSERT_TRUE(h.nextAnswer());
  EXPECT_EQ(h.results(), abcd);

  // An answer that arrives for an older text of the field is dropped.
  {
    HeldElsewhere busy(h.app.session.history.mutex());
    typeText(h.app, u"x"); // "abcdx" asked, waiting behind the history
    busy.release();
    ASSERT_TRUE(waitFor([&] { return h.app.wakePending.load(); }, kWindowDeadline));
  }
  {
    HeldElsewhere busy(h.app.session.history.mutex());
    typeText(h.app, u"\b"); // back to "abcd" before the "abcdx" answer is taken
    h.app.searchResults.clear();
    h.app.onWake();
    EXPECT_TRUE(h.results().empty());
  }
  ASSERT_TRUE(h.nextAnswer());
  EXPECT_EQ(h.results(), abcd);

  // Shortened to two bytes while an answer waits to be taken: cleared at
  // once, and the answer is dropped.
  typeText(h.app, u"\b"); // "abc" asked
  ASSERT_TRUE(waitFor([&] { return h.app.wakePending.load(); }, kWindowDeadline));
  typeText(h.app, u"\b");
  EXPECT_TRUE(h.app.searchResults.empty());
  h.app.onWake();
  EXPECT_TRUE(h.app.searchResults.empty());
  EXPECT_EQ(h.app.fields[Field::Search].text, u"  ab");
}

} // namespace
} // namespace vl::test
