// The suite's shared state folder ($XDG_STATE_HOME/Morsund): prefs.json, of which this
// program owns one key, `nameInDocuments`, and the suite recent list, one JSON-lines
// file per application under "recent" ("tavlen.jsonl" for this program).
//
// Reading never fails. Every writer takes the file's store lock, so two running copies
// (or two programs of the suite) lose neither a preference nor a line; prefs.json and a
// compacted list are replaced through the one atomic write.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/command.hpp"

namespace tavlen {

inline constexpr std::string_view suite_app_key = "tavlen";
inline constexpr std::size_t suite_recent_compact_after = 200;  // lines
inline constexpr std::size_t suite_recent_kept = 50;            // records a compaction keeps

// prefs.json in the suite state folder. Error: "Morsund has no state directory for its preferences".
[[nodiscard]] std::expected<std::filesystem::path, std::string> prefs_path();
// The switch "Put my name in documents I save": true unless prefs.json says false.
bool read_name_in_documents();
[[nodiscard]] std::expected<void, std::string> write_name_in_documents(bool on);

// One record of the suite recent list, written compact in this member order.
struct RecentEntry {
  std::string app;
  std::string path;
  std::string title;
  std::string opened;  // UTC, "2026-01-02T03:04:05Z"
};
std::string suite_recent_line(const RecentEntry& entry);  // with its line feed
// A line read back: an object with the four texts (other members ignored, a repeated
// member refused) or an array of exactly the four.
std::optional<RecentEntry> parse_suite_recent_line(std::string_view line);

// Appends the document to this application's suite recent list and compacts the list
// once it passes 200 lines (the newest record of each path, at most 50, oldest first).
// Errors: "Morsund has no state directory for recent files", "Morsund refused an
// invalid recent document", the system's description of a failure.
[[nodiscard]] std::expected<void, std::string> remember_in_suite_recent(std::string_view app_key, const std::filesystem::path& path,
                                                          std::string_view title);

namespace bodies {
[[nodiscard]] Reply name_in_documents_get(const Args& args, CallContext& ctx);
[[nodiscard]] Reply name_in_documents_set(const Args& args, CallContext& ctx);  // `on`
}  // namespace bodies

}  // namespace tavlen
