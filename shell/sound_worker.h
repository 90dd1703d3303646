#pragma once
// The sound server's errands, off the window thread: looking for a server,
// listing devices and starting or restarting the voice engine can each
// wait on the server (up to a second for an unreachable PULSE_SERVER).
// One worker runs the jobs in the order they were posted and calls done
// after each. It starts on the first job and is joined by stop() or the
// destructor; jobs not started by then are dropped.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vl {

class SoundWorker {
public:
  explicit SoundWorker(std::function<void()> done);
  ~SoundWorker();
  SoundWorker(const SoundWorker&) = delete;
  SoundWorker& operator=(const SoundWorker&) = delete;

  void post(std::function<void()> job);
  // Nothing waiting and nothing running.
  bool idle() const;
  // Joins the worker after the job it runs; later jobs are ignored.
  void stop();

private:
  void loop();

  std::function<void()> done_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_; // mutex_
  bool busy_ = false;                      // mutex_
  bool stopping_ = false;                  // mutex_
  std::thread thread_;                     // started and joined on the owner's thread
};

} // namespace vl
