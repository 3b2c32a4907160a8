// The small files the host keeps for itself (settings, preferences, recent lists):
// reading one whole, and the lock every writer of one store takes.
//
// The lock is a mutex inside this process and an exclusive flock on "<store>.lock"
// beside the store for other running copies (and the suite's other programs that share
// the file). Without it two writers that read, change and replace the same file lose
// one another's update. Writing itself is the one atomic write
// (quelt-container/src/atomic_write.hpp).
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace tavlen {

class StoreLock {
 public:
  StoreLock(StoreLock&& other) noexcept;
  StoreLock& operator=(StoreLock&&) = delete;
  ~StoreLock();

 private:
  friend std::expected<StoreLock, std::string> lock_store(const std::filesystem::path& store);
  StoreLock(std::unique_lock<std::mutex> in_process, int fd) : in_process_(std::move(in_process)), fd_(fd) {}
  std::unique_lock<std::mutex> in_process_;
  int fd_ = -1;
};

// Waits for the store's lock (at most 10 s for another process). The store's folder
// must exist. Errors: the system's description of the failure.
[[nodiscard]] std::expected<StoreLock, std::string> lock_store(const std::filesystem::path& store);

// The whole file as UTF-8 text. Errors: the system's description, or `not_utf8_text`.
inline constexpr std::string_view not_utf8_text = "stream did not contain valid UTF-8";
[[nodiscard]] std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path,
                                                       std::size_t limit = std::size_t(-1));

// The whole file when it can be read, is valid UTF-8 and is no longer than `limit`
// (stores are small; a huge file is damage); nothing otherwise.
inline constexpr std::size_t store_size_limit = 64u << 20;
std::optional<std::string> read_store_text(const std::filesystem::path& path, std::size_t limit = store_size_limit);

// The current time as the stores write it: UTC, "2026-01-02T03:04:05Z".
std::string utc_timestamp();

}  // namespace tavlen
