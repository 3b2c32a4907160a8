/*
 * Runs jobs on two process-wide thread pools and words the sentences that report how a task
 * failed. A pool adds a thread only when queued jobs outnumber idle threads, and a thread that
 * finds no work for `keep_alive_` ends. `mutex_` guards the queue and the counters but is released
 * while a job runs, so a job may submit more work.
 */
#include "runtime.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>
#include <thread>

#include "quelt-json/src/json.hpp"

namespace tavlen {

// ---------------------------------------------------------------- sentences

std::uint64_t next_task_number() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::string panicked_sentence(std::string_view subject, const std::optional<std::string>& message) {
  std::string out = std::string(subject) + " panicked";
  if (message) out += " with message " + quelt::json::debug_quote(*message);
  return out;
}

std::string panicked_sentence(std::uint64_t task, const std::optional<std::string>& message) {
  return panicked_sentence("task " + std::to_string(task), message);
}

std::string cancelled_sentence(std::uint64_t task) { return "task " + std::to_string(task) + " was cancelled"; }

// Call only while an exception is being handled: the bare rethrow ends the program when there is
// none. Exceptions of other types, and a null string, give no message.
std::optional<std::string> current_exception_message() {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    if (s) return std::string(s);
  } catch (...) {
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- thread pools

namespace {
thread_local ThreadPool* current_pool = nullptr;
}

ThreadPool::ThreadPool(std::size_t max_threads, std::chrono::milliseconds keep_alive)
    : max_threads_(std::max<std::size_t>(1, max_threads)), keep_alive_(keep_alive) {}

ThreadPool::~ThreadPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  ended_.wait(lock, [this] { return threads_ == 0; });
}

bool ThreadPool::submit(std::move_only_function<void()> job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
  // A thread already notified still counts as idle until it wakes, so the count is compared with
  // the whole queue. With one idle thread and two queued jobs, 1 >= 2 fails and a second thread is
  // considered.
  if (idle_ >= queue_.size()) {
    wake_.notify_one();
    return true;
  }
  if (threads_ - waiting_ < max_threads_ && start_thread_locked()) return true;
  if (threads_ > 0) return true;  // a running thread will take it
  // The lock has been held since the push, so the last entry is still this job.
  queue_.pop_back();
  return false;
}

bool ThreadPool::start_thread_locked() {
  try {
    std::thread([this] { run_thread(); }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  ++threads_;
  return true;
}

void ThreadPool::run_thread() {
  current_pool = this;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      ++idle_;
      bool woke = wake_.wait_for(lock, keep_alive_, [this] { return !queue_.empty() || stopping_; });
      --idle_;
      // Stopping alone does not end a thread while jobs remain: the queue is drained first, and
      // the destructor waits for that.
      if (!woke || queue_.empty()) break;
    }
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    // A job answers for its own failures; one that throws anyway must not end the thread.
    try {
      job();
    } catch (...) {
    }
    // Destroys the job's captures while the lock is released, so their destructors may use the
    // pool too.
    job = nullptr;
    lock.lock();
  }
  --threads_;
  current_pool = nullptr;
  ended_.notify_all();
}

// Marks the current pool thread as blocked so that it no longer counts against the limit; on other
// threads it does nothing. With a limit of 4 and 4 threads, one waiting leaves 3 counted, so a
// fifth may start. Once the wait ends, more than the limit may run for a while.
ThreadPool::Waiting::Waiting() : pool_(current_pool) {
  if (!pool_) return;
  std::lock_guard lock(pool_->mutex_);
  ++pool_->waiting_;
  // Others are queued and nobody is free to take them: add a thread in our place.
  if (pool_->queue_.size() > pool_->idle_ && pool_->threads_ - pool_->waiting_ < pool_->max_threads_)
    pool_->start_thread_locked();
}

ThreadPool::Waiting::~Waiting() {
  if (!pool_) return;
  std::lock_guard lock(pool_->mutex_);
  --pool_->waiting_;
}

// ---------------------------------------------------------------- the runtime

namespace {

// hardware_concurrency may answer 0 when the number is unknown; the floor of 4 covers that.
std::size_t worker_count() { return std::max(4u, std::thread::hardware_concurrency()); }

// Made on first use and never destroyed: tasks may still be running when the process ends.
ThreadPool& worker_pool() {
  static ThreadPool* pool = new ThreadPool(worker_count(), std::chrono::seconds(10));
  return *pool;
}

}  // namespace

ThreadPool& blocking_pool() {
  static ThreadPool* pool = new ThreadPool(512, std::chrono::seconds(10));
  return *pool;
}

bool spawn_task(std::move_only_function<void()> task) { return worker_pool().submit(std::move(task)); }

}  // namespace tavlen
