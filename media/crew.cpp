/*
 * Each run publishes its job under the mutex with a new generation number, and a worker compares
 * that number with the last one it did, so it does its slice once per job. The caller does slice 0
 * and waits until remaining reaches zero.
 */
#include "media/crew.h"

#include <algorithm>

namespace vl {

namespace {

// Slice s of k + 1: products before the division, so the last ends at n.
int32_t sliceEdge(int s, int32_t n, int slices) {
  // For n = 10 and 4 slices the edges are 0, 2, 5, 7 and 10.
  return static_cast<int32_t>(static_cast<int64_t>(s) * n / slices);
}

} // namespace

int Crew::workersFor(unsigned c) {
  // hardware_concurrency may return 0 when the count is unknown; that gives no workers.
  if (c <= 1 || c / 2 == 1) return 0;
  return static_cast<int>(std::min(c / 2, 4u)) - 1;
}

Crew::Crew(unsigned hardwareThreads) : count(workersFor(hardwareThreads)) {
  workers.reserve(static_cast<size_t>(count));
  for (int w = 0; w < count; ++w) workers.emplace_back([this, w] { work(w); });
}

Crew::~Crew() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  workReady.notify_all();
  for (std::thread& t : workers) t.join();
}

void Crew::run(int32_t n, const Job& j) {
  const int k = workerCount();
  if (k == 0) {
    j(0, n);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    ++generation;
    // Only a pointer is kept: the job outlives its use because run waits for every worker.
    job = &j;
    jobSize = n;
    remaining = k;
  }
  workReady.notify_all();
  j(0, sliceEdge(1, n, k + 1));
  std::unique_lock<std::mutex> lock(mutex);
  workDone.wait(lock, [this] { return remaining == 0; });
  job = nullptr;
}

void Crew::work(int w) {
  const int slices = count + 1;
  uint64_t done = 0;
  std::unique_lock<std::mutex> lock(mutex);
  while (!stopping) {
    if (generation == done) {
      workReady.wait(lock);
      continue;
    }
    const Job* j = job;
    const int32_t n = jobSize;
    done = generation;
    lock.unlock();
    (*j)(sliceEdge(w + 1, n, slices), sliceEdge(w + 2, n, slices));
    lock.lock();
    if (--remaining == 0) workDone.notify_one();
  }
}

} // namespace vl
