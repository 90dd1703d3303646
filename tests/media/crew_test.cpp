/*
 * Checks how Crew splits a range of n indices into one slice per worker plus one for the calling
 * thread. The tests pass a callback to run, which calls it concurrently with the bounds of each
 * slice, and read the results without a lock once run has returned. They therefore depend on run
 * waiting for every slice.
 */
#include "media/crew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace vl {
namespace {

TEST(Crew, WorkersFollowTheHardwareThreads) {
  // The table fits threads / 2 - 1 held between 0 and 3: 7 gives 2, and 64 gives 3 instead of 31.
  const std::pair<unsigned, int> table[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1},
                                            {5, 1}, {6, 2}, {7, 2}, {8, 3}, {64, 3}};
  for (auto [threads, workers] : table) {
    EXPECT_EQ(Crew::workersFor(threads), workers) << threads;
    EXPECT_EQ(Crew(threads).workerCount(), workers) << threads;
  }
}

struct Slice {
  int32_t begin, end;
  std::thread::id thread;
};

std::vector<Slice> slicesOf(Crew& crew, int32_t n) {
  std::mutex m;
  std::vector<Slice> got;
  crew.run(n, [&](int32_t b, int32_t e) {
    std::lock_guard<std::mutex> lock(m);
    got.push_back({b, e, std::this_thread::get_id()});
  });
  // Slices are recorded in whatever order the threads reach the lock, so they are sorted before
  // being compared by position.
  std::sort(got.begin(), got.end(), [](const Slice& a, const Slice& b) {
    return std::tie(a.begin, a.end) < std::tie(b.begin, b.end);
  });
  return got;
}

TEST(Crew, TheCallerTakesTheFirstSliceAndTheLastEndsAtN) {
  Crew crew(8);
  ASSERT_EQ(crew.workerCount(), 3);
  const auto s = slicesOf(crew, 5);
  ASSERT_EQ(s.size(), 4u);
  // Bounds are 5 * k / 4 rounded down, for k from 0 to 4: 0, 1, 2, 3, 5.
  const int32_t want[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s[i].begin, want[i][0]);
    EXPECT_EQ(s[i].end, want[i][1]);
    EXPECT_EQ(s[i].thread == std::this_thread::get_id(), i == 0) << i;
  }

  // Nothing to do: every slice is empty and the call still returns.
  for (const Slice& e : slicesOf(crew, 0)) EXPECT_EQ(e.begin, e.end);
  EXPECT_EQ(slicesOf(crew, 0).size(), 4u);

  // Products before the division: no overflow near the top of the range.
  const auto big = slicesOf(crew, INT32_MAX);
  EXPECT_EQ(big.front().begin, 0);
  EXPECT_EQ(big.back().end, INT32_MAX);
  for (size_t i = 1; i < big.size(); ++i) EXPECT_EQ(big[i].begin, big[i - 1].end);
}

TEST(Crew, WithoutWorkersTheCallerRunsEverything) {
  Crew crew(2);
  const auto s = slicesOf(crew, 7);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].begin, 0);
  EXPECT_EQ(s[0].end, 7);
  EXPECT_EQ(s[0].thread, std::this_thread::get_id());
}

// Jobs one after another cover every index exactly once, for sizes smaller
// and larger than the crew.
TEST(Crew, ManyJobsInARowCoverEveryIndexOnce) {
  for (unsigned threads : {4u, 6u, 8u}) {
    Crew crew(threads);
    for (int32_t n : {1, 2, 3, 4, 7, 64, 1001}) {
      for (int round = 0; round < 20; ++round) {
        // Lives for one round only: a worker still busy after run returned would write to freed
        // memory.
        std::vector<std::atomic<int>> hits(static_cast<size_t>(n));
        crew.run(n, [&](int32_t b, int32_t e) {
          for (int32_t i = b; i < e; ++i) hits[static_cast<size_t>(i)].fetch_add(1);
        });
        for (int32_t i = 0; i < n; ++i)
          ASSERT_EQ(hits[static_cast<size_t>(i)].load(), 1) << threads << " " << n << " " << i;
      }
    }
  }
}

} // namespace
} // namespace vl
