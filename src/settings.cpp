/*
 * Keeps settings in one JSON file and decides which keys the page may touch. A page call passes
 * the key check in `bodies`, then goes through read_setting or write_setting to the file
 * functions, which take a path and check no key. Changes go through rewrite_settings, which reads
 * the file again, lets a callback edit a map of its members and replaces the whole file under one
 * lock. Nothing is cached here, so a read parses the file afresh.
 */
#include "settings.hpp"

#include <map>

#include "app_folders.hpp"
#include "quelt-container/src/atomic_write.hpp"
#include "store_file.hpp"
#include "unicode_text.hpp"

namespace tavlen {

namespace fs = std::filesystem;
using quelt::json::Value;

namespace {

constexpr std::string_view kFixedKeys[] = {"uiTheme",      "titlebar",     "viewPrefs",   "accountName",
                                           "accountSite", "accountState", "accountCache"};
// `accountSite` is not listed, so it survives clear_account_settings.
constexpr std::string_view kAccountKeys[] = {"accountToken", "accountState", "accountCache", "accountName"};

// The prefix takes 3 bytes, so 1 to 64 characters may follow it: "ui." alone is refused, "ui.a"
// passes. The ranges are plain ASCII, so a key with an accented letter fails.
bool is_ui_key(std::string_view key) {
  if (key.size() < 4 || key.size() > 67 || !key.starts_with("ui.")) return false;
  for (char c : key.substr(3)) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == '_';
    if (!ok) return false;
  }
  return true;
}

// The map holds each key once; if a key came twice, the later value would win. It also sorts, so
// the file is written in key order whatever order it had.
std::map<std::string, Value> members_of(const Value& object) {
  std::map<std::string, Value> out;
  for (const auto& [k, v] : object.members()) out[k] = v;
  return out;
}

Value object_of(std::map<std::string, Value> members) {
  std::vector<quelt::json::Member> out;
  out.reserve(members.size());
  for (auto& [k, v] : members) out.emplace_back(k, std::move(v));
  return Value::object(std::move(out));
}

// Read, change, replace: under the store's lock so no other writer's key is lost.
[[nodiscard]] std::expected<void, std::string> rewrite_settings(const fs::path& path,
                                                  const std::function<void(std::map<std::string, Value>&)>& change) {
  // `lock` must outlive the write below. Reading before taking it could bring in an old copy and
  // drop a key written in between.
  auto lock = lock_store(path);
  if (!lock) return std::unexpected(lock.error());
  auto members = members_of(read_settings_file(path));
  change(members);
  std::string text = quelt::json::to_pretty_string(object_of(std::move(members)));
  // The file holds the account credential: this user only.
  return quelt::container::write_file_atomically(path, text, {.mode = 0600});
}

// Missing, not a string and blank all give nullopt, so account_display_name can simply try its
// next source.
std::optional<std::string> trimmed_text(const Value* v) {
  if (!v || !v->is_string()) return std::nullopt;
  std::string t = trim_white_space(v->as_string());
  if (t.empty()) return std::nullopt;
  return t;
}

}  // namespace

bool setting_readable(std::string_view key) {
  for (auto k : kFixedKeys)
    if (key == k) return true;
  return is_ui_key(key);
}

bool setting_writable(std::string_view key) { return key != "accountSite" && setting_readable(key); }

std::expected<fs::path, std::string> settings_path(AppHandle& app) {
  fs::path dir = app.config_dir();
  if (dir.empty()) return std::unexpected(std::string("Failed to resolve app config dir: no configuration folder is known"));
  if (auto made = create_private_folders(dir); !made) return std::unexpected("Failed to create app config dir: " + made.error());
  return dir / "settings.json";
}

Value load_settings(AppHandle& app) {
  auto path = settings_path(app);
  return path ? read_settings_file(*path) : Value::object();
}

Value read_settings_file(const fs::path& path) {
  auto text = read_store_text(path);
  if (!text) return Value::object();
  auto v = quelt::json::parse(*text);
  // Valid JSON that is not an object, such as an array, also reads as empty, so callers can look
  // up members without checking the type.
  if (!v || !v->is_object()) return Value::object();
  return std::move(*v);
}

std::expected<void, std::string> write_settings(const fs::path& path, std::string_view key, const Value& value) {
  return rewrite_settings(path, [&](std::map<std::string, Value>& m) {
    if (value.is_null())
      m.erase(std::string(key));
    else
      m[std::string(key)] = value;
  });
}

std::expected<void, std::string> clear_account_settings(const fs::path& path) {
  return rewrite_settings(path, [](std::map<std::string, Value>& m) {
    for (auto k : kAccountKeys) m.erase(std::string(k));
  });
}

std::optional<std::string> account_display_name(const Value& settings) {
  if (auto name = trimmed_text(settings.find("accountName"))) return name;
  const Value* state = settings.find("accountState");
  if (!state || !state->is_object()) return std::nullopt;
  if (auto name = trimmed_text(state->find("name"))) return name;
  if (auto user = trimmed_text(state->find("username"))) {
    // "anna@home" gives "anna". Without "@", find returns npos and the whole name is kept; "@home"
    // leaves nothing and ends in nullopt.
    std::string before_at = trim_white_space(user->substr(0, user->find('@')));
    if (!before_at.empty()) return before_at;
  }
  return std::nullopt;
}

Value read_setting(AppHandle& app, std::string_view key) {
  Value settings = load_settings(app);
  const Value* v = settings.find(key);
  // Copied out, because `v` points into the local `settings`. A missing key reads as null,
  // matching write_settings, where null removes.
  return v ? *v : Value();
}

std::expected<void, std::string> write_setting(AppHandle& app, std::string_view key, const Value& value) {
  auto path = settings_path(app);
  if (!path) return std::unexpected(path.error());
  return write_settings(*path, key, value);
}

namespace bodies {

Reply get_setting(const Args& args, CallContext& ctx) {
  const std::string& key = args.text("key");
  if (!setting_readable(key)) return std::unexpected(std::string(setting_refusal));
  return reply_value(read_setting(*ctx.app, key));
}

Reply set_setting(const Args& args, CallContext& ctx) {
  const std::string& key = args.text("key");
  // The key check must happen here: write_setting itself would accept `accountToken`.
  if (!setting_writable(key)) return std::unexpected(std::string(setting_refusal));
  if (auto written = write_setting(*ctx.app, key, args.value("value")); !written) return std::unexpected(written.error());
  return reply_null();
}

}  // namespace bodies

}  // namespace tavlen
