/*
 * Keeps the recently opened documents as path and title pairs in one JSON file, and serves them to
 * the page by hashed key. Remembering a document rewrites the whole file under a lock. Listing and
 * opening both read it again and pass over paths that no longer exist, so a key is resolved
 * against the disk as it is at the click. The command bodies at the end join these steps to the
 * chosen-file ids.
 */
#include "recent.hpp"

#include <sys/stat.h>

#include <set>

#include "allowed.hpp"
#include "app_folders.hpp"
#include "file_hooks.hpp"
#include "quelt-container/src/atomic_write.hpp"
#include "quelt-container/src/siphash.hpp"
#include "quelt-json/src/json.hpp"
#include "store_file.hpp"

namespace tavlen {

namespace fs = std::filesystem;
using quelt::json::Value;

std::string recent_key(std::string_view path_text) {
  std::string bytes(path_text);
  bytes += '\xff';
  std::uint64_t h = quelt::container::siphash13(bytes);
  static const char* hex = "0123456789abcdef";
  std::string out = "r" + std::string(16, '0');
  // Fills the digits from the right, the lowest four bits first, and leaves the "r" at index 0. A
  // hash of 0x1f gives "r000000000000001f".
  for (int i = 16; i >= 1; --i, h >>= 4) out[static_cast<std::size_t>(i)] = hex[h & 15];
  return out;
}

std::string recent_name(std::string_view path_text) {
  std::string_view p = path_text;
  // A trailing separator, or a trailing ".", names the component before it.
  for (;;) {
    // The size checks keep a bare "/" or "/." from shrinking to nothing. "/a/b/./" loses "/", then
    // "/.", and ends as "/a/b", which is named "b".
    if (p.size() > 1 && p.ends_with('/')) {
      p.remove_suffix(1);
    } else if (p.size() > 2 && p.ends_with("/.")) {
      p.remove_suffix(2);
    } else {
      break;
    }
  }
  auto slash = p.rfind('/');
  std::string_view last = slash == std::string_view::npos ? p : p.substr(slash + 1);
  // "/" leaves an empty last part, so the text is returned as it came.
  if (last.empty() || last == ".." || last == ".") return std::string(path_text);
  return std::string(last);
}

std::expected<fs::path, std::string> recent_list_path(AppHandle& app) {
  fs::path data = app.data_dir();
  if (data.empty()) return std::unexpected(std::string("no place to keep the recent list: no data folder is known"));
  if (auto made = create_private_folders(data); !made) return std::unexpected(made.error());
  return data / "recent.json";
}

std::optional<RecentList> parse_recent_list(std::string_view text) {
  // Source order keeps both members when `items` is repeated, so the loop below can refuse the
  // text.
  auto v = quelt::json::parse(text, {.keep_order = true});
  if (!v) return std::nullopt;
  const Value* items = nullptr;
  if (v->is_object()) {
    for (const auto& [k, x] : v->members()) {
      if (k != "items") continue;
      if (items) return std::nullopt;  // `items` given twice
      items = &x;
    }
  } else if (v->is_array() && v->items().size() == 1) {
    // The array form holds the list as its single element: [[["/a","A"]]] gives one entry.
    items = &v->items()[0];
  }
  if (!items || !items->is_array()) return std::nullopt;
  RecentList list;
  for (const auto& e : items->items()) {
    // One malformed entry refuses the whole list; no partial list is returned.
    if (!e.is_array() || e.items().size() != 2 || !e.items()[0].is_string() || !e.items()[1].is_string())
      return std::nullopt;
    list.emplace_back(e.items()[0].as_string(), e.items()[1].as_string());
  }
  return list;
}

std::string recent_list_json(const RecentList& list) {
  std::string out = "{\"items\":[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    out += '[';
    quelt::json::write_string(list[i].first, out);
    out += ',';
    quelt::json::write_string(list[i].second, out);
    out += ']';
  }
  return out + "]}";
}

RecentList load_recent_list(AppHandle& app) {
  auto path = recent_list_path(app);
  if (!path) return {};
  auto text = read_store_text(*path);
  if (!text) return {};
  return parse_recent_list(*text).value_or(RecentList{});
}

std::expected<void, std::string> remember_recent(AppHandle& app, const std::string& path_text,
                                                 const std::string& title) {
  auto path = recent_list_path(app);
  if (!path) return std::unexpected(path.error());
  // Taken before the list is loaded and held until the function returns, so that another holder of
  // this lock cannot write between the read and the replacement and lose its entry.
  auto lock = lock_store(*path);
  if (!lock) return std::unexpected(lock.error());
  RecentList list = load_recent_list(app);
  // Removing the old entry first moves a known document to the front with its new title. With 12
  // stored entries, a new path makes 13 and the last one is cut.
  std::erase_if(list, [&](const auto& e) { return e.first == path_text; });
  list.insert(list.begin(), {path_text, title});
  if (list.size() > recent_list_limit) list.resize(recent_list_limit);
  return quelt::container::write_file_atomically(*path, recent_list_json(list));
}

namespace {

// The entries whose path still exists, in stored order.
RecentList existing_entries(AppHandle& app) {
  RecentList out;
  for (auto& e : load_recent_list(app)) {
    struct stat st {};
    // `stat` follows links, so a link whose target is gone is left out. The stored file is not
    // changed here: an entry shows again when its path comes back.
    if (::stat(e.first.c_str(), &st) == 0) out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

Value recent_items(AppHandle& app) {
  Value items = Value::array();
  for (const auto& [path, title] : existing_entries(app))
    items.push(Value::object({{"key", Value(recent_key(path))}, {"title", Value(title)}, {"name", Value(recent_name(path))}}));
  return items;
}

std::optional<std::string> recent_path_for_key(AppHandle& app, std::string_view key) {
  for (const auto& [path, title] : existing_entries(app))
    if (recent_key(path) == key) return path;
  return std::nullopt;
}

namespace bodies {

Reply recent_documents(const Args&, CallContext& ctx) { return reply_value(recent_items(*ctx.app)); }

Reply open_recent(const Args& args, CallContext& ctx) {
  const std::string& key = args.text("key");
  auto path = recent_path_for_key(*ctx.app, key);
  Allowed* allowed = ctx.services ? ctx.services->get<Allowed>() : nullptr;
  // A key that matches nothing and a missing `Allowed` service get the same answer.
  if (!path || !allowed) return std::unexpected(key + " is not in the recent list");
  // Opened without a dialog, the document's folder is still where its Save as and exports start.
  remember_dialog_folder(*path);
  return reply_value(allow_path(*allowed, *path).to_json());
}

Reply remember_document(const Args& args, CallContext& ctx) {
  auto path = chosen_path(ctx, args.text("id"));
  if (!path) return std::unexpected(path.error());
  auto text = path_text(*path);
  if (!text) return std::unexpected(text.error());
  // Checked after the id and the path text, so a bad id is still reported during a conversion.
  if (in_conversion_mode(ctx)) return reply_null();  // a conversion leaves the list alone
  if (auto remembered = remember_recent(*ctx.app, *text, args.text("title")); !remembered)
    return std::unexpected(remembered.error());
  return reply_null();
}

}  // namespace bodies

}  // namespace tavlen
