// The application's recent list: recent.json in the data folder, the newest documents
// first, at most 12. The page never sees a path: each entry reaches it under a key that
// is the same in every run, and only a click on one (`open_recent`) turns the path into
// a chosen-file id.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/app.hpp"
#include "src/command.hpp"

namespace tavlen {

inline constexpr std::size_t recent_list_limit = 12;

// One entry: the path as text and the title the page gave.
using RecentList = std::vector<std::pair<std::string, std::string>>;

// "r" + 16 hex digits of SipHash-1-3 over the path's UTF-8 bytes and one 0xFF byte.
std::string recent_key(std::string_view path_text);
// The path's last component, or the whole text when it has none (a root, "..").
std::string recent_name(std::string_view path_text);

// recent.json in the data folder, which is created. Error: "no place to keep the
// recent list: {}", or the system's text.
[[nodiscard]] std::expected<std::filesystem::path, std::string> recent_list_path(AppHandle& app);
// The stored list; empty when anything fails.
RecentList load_recent_list(AppHandle& app);
// {"items":[[path,title],…]} or the array form [[…]]; none when the text is not a list.
std::optional<RecentList> parse_recent_list(std::string_view text);
std::string recent_list_json(const RecentList& list);

// Puts the document first (once), keeps 12.
[[nodiscard]] std::expected<void, std::string> remember_recent(AppHandle& app, const std::string& path_text, const std::string& title);

// The entries whose files exist, as the page lists them: {key, title, name}.
quelt::json::Value recent_items(AppHandle& app);
// The path of the first listed entry with that key, or none.
std::optional<std::string> recent_path_for_key(AppHandle& app, std::string_view key);

namespace bodies {
[[nodiscard]] Reply recent_documents(const Args& args, CallContext& ctx);
[[nodiscard]] Reply open_recent(const Args& args, CallContext& ctx);        // `key`
[[nodiscard]] Reply remember_document(const Args& args, CallContext& ctx);  // `id`, `title`
}  // namespace bodies

}  // namespace tavlen
