// The asynchronous runtime: worker threads for command tasks and a blocking pool
// for the long steps inside them (reading a package, drawing a preview, spelling,
// network requests).
//
// One runtime serves the whole process; it is made on first use and lives until the
// process ends. Every task and every piece of blocking work takes a number from one
// counter; the number shows only in the failure sentences below. A task that waits
// for its blocking work (or for a dialog) frees its place among the workers, so a
// waiting task never holds up the others.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tavlen {

// ---------------------------------------------------------------- sentences

// The next number from the process-wide task counter (the first is 1).
std::uint64_t next_task_number();

// "task {n} panicked with message \"...\"" (the message quoted and escaped), or
// "task {n} panicked" when the failure carried no message.
std::string panicked_sentence(std::uint64_t task, const std::optional<std::string>& message);
// The same for another subject: "{subject} panicked with message ...".
std::string panicked_sentence(std::string_view subject, const std::optional<std::string>& message);
// "task {n} was cancelled": the work was dropped before it ran.
std::string cancelled_sentence(std::uint64_t task);
// The message of the exception being handled, if it carries one (call inside a catch).
std::optional<std::string> current_exception_message();

// ---------------------------------------------------------------- thread pools

// Threads made on demand up to a limit, ended after a while without work.
class ThreadPool {
 public:
  ThreadPool(std::size_t max_threads, std::chrono::milliseconds keep_alive);
  // Runs what is queued, then waits for its threads to end.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues a job. False when no thread could be started to run it (the job is dropped).
  [[nodiscard]] bool submit(std::move_only_function<void()> job);

  // While it lives, the calling thread of this pool counts as waiting, not working,
  // so the pool may start another thread for the queue. Harmless on other threads.
  class Waiting {
   public:
    Waiting();
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

   private:
    ThreadPool* pool_;
  };

 private:
  void run_thread();
  bool start_thread_locked();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable ended_;
  bool stopping_ = false;
  std::deque<std::move_only_function<void()>> queue_;
  std::size_t max_threads_;
  std::chrono::milliseconds keep_alive_;
  std::size_t threads_ = 0;  // started and not ended
  std::size_t idle_ = 0;     // waiting for a job
  std::size_t waiting_ = 0;  // inside a Waiting scope
};

// ---------------------------------------------------------------- the runtime

// Starts `task` on a worker thread and returns at once. False when it could not be
// started at all (no thread could be made); the caller then answers for it.
[[nodiscard]] bool spawn_task(std::move_only_function<void()> task);

// The blocking pool itself, for `run_blocking`.
ThreadPool& blocking_pool();

// Runs `work` on the blocking pool and waits for it without holding a worker's place.
// Gives the work's result, or the runtime's sentence when the work threw
// ("task {n} panicked ...") or could not be run ("task {n} was cancelled").
template <class F>
[[nodiscard]] auto run_blocking(F work) -> std::expected<std::invoke_result_t<F&>, std::string> {
  using R = std::invoke_result_t<F&>;
  using Result = std::expected<R, std::string>;
  const std::uint64_t number = next_task_number();
  auto promise = std::make_shared<std::promise<Result>>();
  std::future<Result> done = promise->get_future();
  bool queued = blocking_pool().submit([number, promise, work = std::move(work)]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        work();
        promise->set_value(Result());
      } else {
        promise->set_value(Result(work()));
      }
    } catch (...) {
      promise->set_value(std::unexpected(panicked_sentence(number, current_exception_message())));
    }
  });
  if (!queued) return std::unexpected(cancelled_sentence(number));
  ThreadPool::Waiting waiting;
  return done.get();
}

}  // namespace tavlen
