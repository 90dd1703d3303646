#pragma once
// A small pool of threads for pixel work: one ranged job at a time, cut into
// equal slices, the calling thread doing the first slice itself.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vl {

class Crew {
public:
  using Job = std::function<void(int32_t begin, int32_t end)>;

  // Workers for the machine's hardware threads; tests pass a count.
  explicit Crew(unsigned hardwareThreads = std::thread::hardware_concurrency());
  ~Crew();
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // Workers a machine with c hardware threads gets: none up to 3, then
  // min(c / 2, 4) - 1.
  static int workersFor(unsigned hardwareThreads);

  int workerCount() const { return count; }

  // Runs job over [0, n) and returns when every slice is done. One caller at
  // a time; not reentrant.
  void run(int32_t n, const Job& job);

private:
  void work(int w);

  const int count; // fixed before the first worker starts

  std::mutex mutex;
  std::condition_variable workReady;
  std::condition_variable workDone;
  const Job* job = nullptr;
  int32_t jobSize = 0;
  int remaining = 0;
  uint64_t generation = 0;
  bool stopping = false;
  std::vector<std::thread> workers;
};

} // namespace vl
