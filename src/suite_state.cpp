/*
 * Keeps the preference and the recent list that several programs share in one state folder. Both
 * writers follow the same order: find the folder, create it, take the store lock, and only then
 * touch the file. Reading the preference takes no lock and falls back to true when anything is
 * absent or malformed. The recent list grows by appending, and is rewritten from its newest
 * records once it is too long. The command bodies at the end only translate between replies and
 * these functions.
 */
#include "suite_state.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <vector>

#include "app_folders.hpp"
#include "quelt-container/src/atomic_write.hpp"
#include "quelt-json/src/json.hpp"
#include "store_file.hpp"
#include "unicode_text.hpp"

namespace tavlen {

namespace fs = std::filesystem;
using quelt::json::Value;

namespace {

std::optional<Value> read_prefs(const fs::path& path) {
  auto text = read_store_text(path);
  if (!text) return std::nullopt;
  auto v = quelt::json::parse(*text);
  if (!v) return std::nullopt;
  return std::move(*v);
}

// Lines end at a line feed (a carriage return before it dropped); a last line without
// one counts.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    // Without a line feed `nl` is npos and substr takes the rest. "a\r\nb" gives "a" and "b",
    // while "a\n" gives just "a", because nothing is left after the feed. The views point into the
    // caller's text, which must outlive them.
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

[[nodiscard]] std::expected<void, std::string> append_line(const fs::path& file, std::string_view line) {
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(std::generic_category().message(errno));
  auto written = quelt::container::write_all(fd, line);
  // A failed close is reported only when the write succeeded; otherwise the earlier write error is
  // the one returned.
  if (::close(fd) != 0 && written) return std::unexpected(std::generic_category().message(errno));
  return written;
}

// The newest record of each path, at most `suite_recent_kept`, oldest first.
std::string compacted(const std::vector<std::string_view>& lines) {
  std::vector<RecentEntry> kept;
  std::set<std::string> paths;
  // Walking from the end meets the newest record of a path first, so older ones are skipped as
  // duplicates. For records A1, B1, A2 it keeps A2 then B1, and the second loop turns them round
  // to B1, A2.
  for (auto it = lines.rbegin(); it != lines.rend() && kept.size() < suite_recent_kept; ++it) {
    auto e = parse_suite_recent_line(*it);
    // The parse is tested first, so a damaged line neither claims a path nor counts towards the
    // limit.
    if (!e || !paths.insert(e->path).second) continue;
    kept.push_back(std::move(*e));
  }
  std::string out;
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) out += suite_recent_line(*it);
  return out;
}

}  // namespace

std::expected<fs::path, std::string> prefs_path() {
  auto folder = suite_state_folder();
  if (!folder) return std::unexpected(std::string("Morsund has no state directory for its preferences"));
  return *folder / "prefs.json";
}

bool read_name_in_documents() {
  auto path = prefs_path();
  if (!path) return true;
  auto prefs = read_prefs(*path);
  if (!prefs || !prefs->is_object()) return true;
  const Value* on = prefs->find("nameInDocuments");
  // A value that is not a boolean, such as the text "false", counts as absent and gives true.
  return on && on->is_bool() ? on->as_bool() : true;
}

std::expected<void, std::string> write_name_in_documents(bool on) {
  auto path = prefs_path();
  if (!path) return std::unexpected(path.error());
  // The folder has to exist before locking, since the lock file is created beside the store.
  if (auto made = create_private_folders(path->parent_path()); !made) return std::unexpected(made.error());
  auto lock = lock_store(*path);
  if (!lock) return std::unexpected(lock.error());
  // Read only once the lock is held, so that a key another program has just written is carried
  // over instead of being overwritten with an older copy.
  auto prefs = read_prefs(*path);
  std::vector<quelt::json::Member> members;
  if (prefs && prefs->is_object())
    for (auto& m : prefs->members())
      if (m.first != "nameInDocuments") members.push_back(std::move(m));
  members.emplace_back("nameInDocuments", Value(on));
  // The writer orders the members of every object by their keys.
  return quelt::container::write_file_atomically(*path, quelt::json::to_pretty_string(Value::object(std::move(members))));
}

std::string suite_recent_line(const RecentEntry& e) {
  Value v = Value::object({{"app", Value(e.app)}, {"path", Value(e.path)}, {"title", Value(e.title)},
                           {"opened", Value(e.opened)}});
  return quelt::json::to_string(v) + "\n";
}

std::optional<RecentEntry> parse_suite_recent_line(std::string_view line) {
  // Refusing duplicates means a line with two "path" members is dropped, not settled by picking
  // one of them.
  auto v = quelt::json::parse(line, {.refuse_duplicates = true});
  if (!v) return std::nullopt;
  const Value* fields[4] = {};
  if (v->is_object()) {
    fields[0] = v->find("app");
    fields[1] = v->find("path");
    fields[2] = v->find("title");
    fields[3] = v->find("opened");
  } else if (v->is_array() && v->items().size() == 4) {
    // The array form has no names, so position decides: app, path, title, opened.
    for (int i = 0; i < 4; ++i) fields[i] = &v->items()[i];
  } else {
    return std::nullopt;
  }
  // A missing member left a null pointer in `fields`, so this one check covers both absent and
  // wrongly typed values.
  for (auto* f : fields)
    if (!f || !f->is_string()) return std::nullopt;
  return RecentEntry{fields[0]->as_string(), fields[1]->as_string(), fields[2]->as_string(), fields[3]->as_string()};
}

std::expected<void, std::string> remember_in_suite_recent(std::string_view app_key, const fs::path& path,
                                                          std::string_view title) {
  auto folder = suite_state_folder();
  if (!folder) return std::unexpected(std::string("Morsund has no state directory for recent files"));
  // Taken before the lock, so the record tells when the document was reported and not when a wait
  // for another writer ended.
  std::string opened = utc_timestamp();
  struct stat st {};
  // The key becomes part of a file name below, so only this program's own key is accepted. stat
  // follows symbolic links: a link to a regular file passes, a folder or a missing file does not.
  if (app_key != suite_app_key || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::unexpected(std::string("Morsund refused an invalid recent document"));
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  // The canonical path lets one document reached through different links share one record at
  // compaction; if it cannot be resolved, the path is kept as given.
  RecentEntry entry{std::string(app_key), lossy_utf8((ec ? path : canonical).native()),
                    trim_white_space(lossy_utf8(title)), opened};

  fs::path list = *folder / "recent" / (std::string(app_key) + ".jsonl");
  if (auto made = create_private_folders(list.parent_path()); !made) return std::unexpected(made.error());
  // Held until the function returns, covering the append, the reading back and the replacement.
  // Otherwise a line appended by another program between the last two would be lost.
  auto lock = lock_store(list);
  if (!lock) return std::unexpected(lock.error());
  if (auto appended = append_line(list, suite_recent_line(entry)); !appended) return appended;

  // Damaged lines are dropped by the compaction, so bytes that are not UTF-8 do not stop it.
  std::ifstream in(list, std::ios::binary);
  std::string text = lossy_utf8(std::string(std::istreambuf_iterator<char>(in), {}));
  auto lines = split_lines(text);
  // 200 lines are left alone and the 201st triggers the rewrite. A list cut to 50 records then
  // takes 151 more appends before the next one, so most calls only append.
  if (lines.size() <= suite_recent_compact_after) return {};
  return quelt::container::write_file_atomically(list, compacted(lines));
}

namespace bodies {

Reply name_in_documents_get(const Args&, CallContext&) { return reply_value(Value(read_name_in_documents())); }

Reply name_in_documents_set(const Args& args, CallContext&) {
  if (auto written = write_name_in_documents(args.boolean("on")); !written) return std::unexpected(written.error());
  return reply_null();
}

}  // namespace bodies

}  // namespace tavlen
