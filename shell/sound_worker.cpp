#include "shell/sound_worker.h"

namespace vl {

SoundWorker::SoundWorker(std::function<void()> done) : done_(std::move(done)) {}

SoundWorker::~SoundWorker() { stop(); }

void SoundWorker::post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
  }
  wake_.notify_one();
}

bool SoundWorker::idle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.empty() && !busy_;
}

void SoundWorker::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SoundWorker::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    job();
    if (done_) done_();
    lock.lock();
    busy_ = false;
  }
}

} // namespace vl
