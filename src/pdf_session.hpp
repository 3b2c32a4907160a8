// One headless browser kept open for the prints of an export, driven over its DevTools pipe:
// it can start while the page still lays the document out, and every run of paper prints in
// it without a start of its own. Flags, private folder, fresh profile and the closed network
// are those of a single print; when a session cannot print, the caller prints the old way.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quelt-json/src/json.hpp"
#include "src/pdf_print.hpp"

namespace tavlen {

class BrowserSession {
 public:
  // Starts the browser; none when the program cannot be started or its folder made.
  static std::unique_ptr<BrowserSession> start(const std::string& browser);
  ~BrowserSession();
  BrowserSession(const BrowserSession&) = delete;
  BrowserSession& operator=(const BrowserSession&) = delete;

  // The session's own private folder, where the pages it prints are staged.
  const std::string& folder() const { return folder_.path(); }
  // Prints the page at `url` to a new file at `out` (the browser's bytes as they come),
  // waiting for the page's load and its fonts; the reason otherwise. `limit` bounds it all.
  // A file that cannot be written fails with the system's reason and leaves the session usable.
  [[nodiscard]] std::expected<void, std::string> print(const std::string& url, const std::string& out,
                                         std::chrono::milliseconds limit);
  // Whether the browser still runs and has not failed a print.
  bool usable() const { return usable_; }

 private:
  BrowserSession(WorkFolder folder) : folder_(std::move(folder)) {}
  using Clock = std::chrono::steady_clock;
  [[nodiscard]] std::expected<quelt::json::Value, std::string> call(const std::string& method, quelt::json::Value params,
                                                      const std::string& session, Clock::time_point deadline);
  [[nodiscard]] std::expected<quelt::json::Value, std::string> next_message(Clock::time_point deadline);
  [[nodiscard]] std::expected<void, std::string> wait_event(const std::string& method, const std::string& session,
                                              Clock::time_point deadline);
  bool send(const std::string& text);

  WorkFolder folder_;
  pid_t pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  std::uint64_t next_id_ = 1;
  std::string pending_;  // bytes read after the last whole message
  std::vector<quelt::json::Value> events_;  // events that came while a call was awaited
  bool usable_ = true;
};

// The browser started ahead of a print (when a conversion to PDF begins, or when the
// person opens the Export page), taken by the next export; one at most, ended when it
// stays unused for a while.
void warm_browser();
std::unique_ptr<BrowserSession> take_warm_browser();
void end_warm_browser();

}  // namespace tavlen
