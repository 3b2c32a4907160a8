// A mutex that remembers a failure inside it.
//
// When a body throws while it holds the lock, the data behind the lock may be half
// changed. The guard notices the unwinding when it is released and marks the mutex
// poisoned; from then on `lock` refuses (releasing the lock at once) and each caller
// answers its own sentence, e.g. `kPoisonedLock`. Nothing clears the mark: a poisoned
// service stays refused until the process restarts.
#pragma once

#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <utility>
#include <variant>

namespace tavlen {

// The sentence most managed state answers for a poisoned lock.
inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

struct Poisoned {};

template <class T = std::monostate>
class PoisonMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& o) noexcept : owner_(std::exchange(o.owner_, nullptr)), lock_(std::move(o.lock_)), unwinding_(o.unwinding_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      // More exceptions in flight than when the lock was taken: the holder is failing.
      if (owner_ && std::uncaught_exceptions() > unwinding_) owner_->poisoned_.store(true, std::memory_order_release);
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class PoisonMutex;
    Guard(PoisonMutex* owner, std::unique_lock<std::mutex> lock)
        : owner_(owner), lock_(std::move(lock)), unwinding_(std::uncaught_exceptions()) {}
    PoisonMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int unwinding_;
  };

  PoisonMutex() = default;
  template <class... A>
  explicit PoisonMutex(std::in_place_t, A&&... args) : value_(std::forward<A>(args)...) {}
  PoisonMutex(const PoisonMutex&) = delete;
  PoisonMutex& operator=(const PoisonMutex&) = delete;

  // Waits for the lock. A poisoned mutex is released again at once and answers `Poisoned`.
  [[nodiscard]] std::expected<Guard, Poisoned> lock() {
    std::unique_lock<std::mutex> l(mutex_);
    if (poisoned_.load(std::memory_order_acquire)) return std::unexpected(Poisoned{});
    return Guard(this, std::move(l));
  }
  // The lock whatever its mark, for the rare reader that can cope with half-changed data.
  Guard lock_even_if_poisoned() { return Guard(this, std::unique_lock<std::mutex>(mutex_)); }

  bool is_poisoned() const { return poisoned_.load(std::memory_order_acquire); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace tavlen
