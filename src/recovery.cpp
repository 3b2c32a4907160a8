/*
 * Writes, reads and clears recovery copies of documents: a JSON record for each, with its pictures
 * as separate files under the data folder. The command bodies at the end turn the page's id into a
 * path and call the three operations, which share the locks kept in `Held`. Writing stores the
 * pictures first and the record last, so no record is written while a picture it names is missing.
 * Reading parses the record, drops one that is malformed or stale, and attaches the pictures from
 * their files. Clearing removes record and pictures before it gives up the lock.
 */
#include "recovery.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>

#include "allowed.hpp"
#include "app_folders.hpp"
#include "quelt-container/src/atomic_write.hpp"
#include "quelt-watch/src/watcher.hpp"
#include "store_file.hpp"
#include "unicode_text.hpp"

namespace tavlen {

namespace fs = std::filesystem;
using quelt::json::Value;

namespace {

const std::string kNotAPictureName = "not a picture name for a recovery copy: ";

bool is_hex_lower(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The high half of a byte comes first: 0x0a becomes "0a".
std::string hex(const quelt::watch::Digest& d) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : d) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// ---------------------------------------------------------------- The document's fingerprint

// The digest of the document a copy is made from. A copy is written at every pause in
// typing: the digest is computed again only when the file itself changed.
std::string document_digest(const fs::path& document) {
  struct Known {
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime, ctime;
    std::string digest;
  };
  // Guards `known` only. It is not held while the file is hashed, so a long read does not block
  // other documents; two callers may then hash the same file, and the later result is stored.
  static std::mutex mu;
  static std::map<fs::path, Known> known;
  struct stat st {};
  // Taken before the hashing on purpose. If the file changes meanwhile, the stored times are the
  // older ones, the next call sees a difference and hashes again. A missing or non-regular file
  // gives an empty digest, which the record leaves out.
  if (::stat(document.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  // Device and inode notice a file replaced by a rename; the change time notices new content whose
  // modification time was set back.
  auto same = [&](const Known& k) {
    return k.dev == st.st_dev && k.ino == st.st_ino && k.size == st.st_size && k.mtime.tv_sec == st.st_mtim.tv_sec &&
           k.mtime.tv_nsec == st.st_mtim.tv_nsec && k.ctime.tv_sec == st.st_ctim.tv_sec &&
           k.ctime.tv_nsec == st.st_ctim.tv_nsec;
  };
  {
    std::lock_guard g(mu);
    auto it = known.find(document);
    if (it != known.end() && same(it->second)) return it->second.digest;
  }
  auto digest = quelt::watch::file_fingerprint(document);
  if (!digest) return {};
  std::lock_guard g(mu);
  known[document] = Known{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, hex(*digest)};
  return known[document].digest;
}

// ---------------------------------------------------------------- Reading a record

// Objects read in source order are put in key order, the last of a repeated key kept,
// as every other reader of the program gives them.
Value in_key_order(Value v) {
  if (v.is_array()) {
    for (auto& x : v.items()) x = in_key_order(std::move(x));
    return v;
  }
  if (!v.is_object()) return v;
  // The map sorts the keys, and assignment lets a later value replace an earlier one:
  // {"b":1,"a":2,"b":3} becomes {"a":2,"b":3}. Nested objects and arrays go through the same step.
  std::map<std::string, Value> members;
  for (auto& [k, x] : v.members()) members[k] = in_key_order(std::move(x));
  std::vector<quelt::json::Member> out;
  for (auto& [k, x] : members) out.emplace_back(k, std::move(x));
  return Value::object(std::move(out));
}

[[nodiscard]] std::expected<std::map<std::string, std::string>, std::string> string_map(const Value& v, std::string_view key) {
  if (!v.is_object()) return std::unexpected("invalid type: " + quelt::json::describe(v) + ", expected a map for `" +
                                             std::string(key) + "`");
  std::map<std::string, std::string> out;
  for (const auto& [k, x] : v.members()) {
    if (!x.is_string()) return std::unexpected("invalid type: " + quelt::json::describe(x) + ", expected a string");
    out[k] = x.as_string();  // a repeated key replaces the earlier value
  }
  return out;
}

// ---------------------------------------------------------------- Pictures

[[nodiscard]] std::expected<void, std::string> store_recovery_pictures(const fs::path& folder,
                                                         const std::map<std::string, std::string>& pictures) {
  // Returns before the folder is made, so a write without pictures leaves no empty folder behind.
  if (pictures.empty()) return {};
  if (auto made = create_private_folders(folder); !made) return std::unexpected(made.error());
  for (const auto& [name, data] : pictures) {
    // Must come before the name is used as a path. A name that passes has no slash after
    // "assets/", so the file lands directly in `folder`. Pictures handled before a refused name
    // stay on disk.
    if (!is_recovery_picture_name(name)) return std::unexpected(kNotAPictureName + name);
    fs::path file = folder / name.substr(7);
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0) continue;  // sent before: a picture file is never rewritten
    if (auto written = quelt::container::write_file_atomically(file, data); !written) return written;
  }
  return {};
}

// Expects names that passed `is_recovery_picture_name`: `substr(7)` cuts off "assets/" and would
// throw on a text shorter than that. Only presence is tested, not whether the file can be read.
std::vector<std::string> missing_pictures(const std::set<std::string>& names, const fs::path& folder) {
  std::vector<std::string> missing;
  for (const auto& name : names) {
    struct stat st {};
    if (::lstat((folder / name.substr(7)).c_str(), &st) != 0) missing.push_back(name);
  }
  return missing;
}

// Removes the folder only when it sits in "recovery-assets"; failures are ignored.
void remove_picture_folder(const fs::path& folder) {
  if (folder.parent_path().filename() != "recovery-assets") return;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// Reads one picture file without following a link; none when it is to be passed over.
std::optional<std::string> read_picture_file(const fs::path& file, std::uint64_t length) {
  // `O_NOFOLLOW` makes the open fail if a link took the file's place after the caller measured it
  // with `lstat`.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string text;
  text.reserve(static_cast<std::size_t>(length));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file and goes on to the checks below; a negative count is a read
    // error and drops what was read so far.
    if (n <= 0) {
      ::close(fd);
      if (n < 0) return std::nullopt;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > length) {  // grew while read: not the file that was measured
      ::close(fd);
      return std::nullopt;
    }
  }
  // The text is placed in a JSON reply as a data URL, so other content or broken UTF-8 is passed
  // over. A file that became shorter is accepted if it still meets both conditions.
  if (!text.starts_with("data:") || !is_valid_utf8(text)) return std::nullopt;
  return text;
}

// Drops any stored `assetData` and attaches the pictures again; none when they cannot be.
std::optional<Recovery> attach_picture_data(Recovery r, AppHandle& app, const fs::path& copy) {
  // Pictures in the answer come from the picture files alone, even if the record carried its own.
  // A record that lists none keeps `asset_data` unset, and the reply then has no `assetData`
  // member.
  r.asset_data.reset();
  if (r.assets.empty()) return r;
  auto data = recovery_folder(app);
  if (!data) return std::nullopt;
  auto pictures = load_recovery_pictures(recovery_picture_folder(*data, copy), r.assets);
  // Fails for too many names or a malformed one. A listed picture whose file is missing does not
  // fail: it is simply absent from the map.
  if (!pictures) return std::nullopt;
  r.asset_data = std::move(*pictures);
  return r;
}

// `ok` separates a failed `stat` from a real time of zero.
struct Times {
  bool ok = false;
  struct timespec mtime {};
};
Times modified(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return {};
  return {true, st.st_mtim};
}
// Equal times count as later, so a document saved at the same recorded instant as its copy still
// has its digest compared.
bool same_or_later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

void remove_file(const fs::path& p) { ::unlink(p.c_str()); }

// Answers none, not an error, when there is no copy, when another process holds it, or when it was
// dropped as malformed or stale. The lock stays held when a copy is returned; `clear_recovery`
// releases it.
[[nodiscard]] std::expected<std::optional<Recovery>, std::string> read_saved_copy(AppHandle& app, Held& held,
                                                                    const fs::path& document,
                                                                    const fs::path& lock_folder) {
  auto copy = recovery_copy_path(app, held, document);
  if (!copy) return std::unexpected(copy.error());
  struct stat st {};
  if (::stat(copy->c_str(), &st) != 0) return std::optional<Recovery>();
  auto lock = take_recovery_lock(held, lock_folder, *copy);
  if (!lock) return std::unexpected(lock.error());
  if (*lock == LockAnswer::held_elsewhere) return std::optional<Recovery>();  // that process owns the copy

  auto text = read_utf8_file(*copy);
  // A copy that cannot be read is reported and left on disk; only one that was read and does not
  // parse is removed below.
  if (!text) return std::unexpected(text.error());
  auto record = parse_recovery(*text);
  if (!record) {
    remove_file(*copy);
    return std::optional<Recovery>();
  }
  // Stale only when the document on disk is a later save than the one the copy was
  // made from: a newer time alone (a touch, a sync tool) never throws work away.
  Times doc = modified(document), cp = modified(*copy);
  // The digest comes last because it may read the whole document; the cheaper tests often settle
  // the matter first. If a copy from 10:00 meets a document touched at 10:05, the digests are
  // equal and the copy stays. If the document was saved at 10:05 with new content, they differ and
  // the copy goes. A record without a digest is never judged stale.
  if (doc.ok && cp.ok && same_or_later(doc.mtime, cp.mtime) && !record->doc_digest.empty() &&
      document_digest(document) != record->doc_digest) {
    remove_file(*copy);
    return std::optional<Recovery>();
  }
  return attach_picture_data(std::move(*record), app, *copy);
}

[[nodiscard]] std::expected<std::optional<Recovery>, std::string> read_unsaved_copy(AppHandle& app, Held& held,
                                                                      const fs::path& data_folder,
                                                                      const fs::path& lock_folder) {
  // Each orphan's lock is given back in the loop below, except that of the copy that becomes the
  // answer.
  auto orphans = orphaned_unsaved_copies(held, data_folder, lock_folder);
  std::optional<Recovery> answer;
  for (const auto& copy : orphans) {
    if (answer) {
      release_recovery_lock(held, copy);  // not looked at: stays for a later start
      continue;
    }
    auto text = read_utf8_file(copy);
    // Starts as a failure, so text that could not be read also counts as having no record.
    // `unopened` then tells the two read failures apart: content that is not UTF-8 is removed like
    // a malformed record, while other read errors leave the file alone.
    std::expected<Recovery, std::string> record = std::unexpected(std::string());
    if (text) record = parse_recovery(*text);
    bool unopened = !text && text.error() != not_utf8_text;
    if (unopened) {
      // A copy that cannot be opened now is passed over, never deleted unread.
    } else if (!record) {
      remove_file(copy);
    } else if (auto attached = attach_picture_data(std::move(*record), app, copy)) {
      answer = std::move(attached);
      continue;  // its lock stays held: no other process offers it meanwhile
    }
    release_recovery_lock(held, copy);
  }
  return answer;
}

}  // namespace

// ---------------------------------------------------------------- Records

namespace {

// The record's text from its members in place: a copy is written at every pause in
// typing and its flow may be tens of megabytes, so nothing is copied on the way.
std::string record_json(const std::string& id, const Value& manifest, const std::string& html,
                        const std::map<std::string, std::string>& furniture, const std::string& at,
                        const std::vector<std::string>& assets, const std::map<std::string, std::string>* asset_data,
                        const std::string& doc_digest) {
  std::string out;
  // Room for the page text, an eighth more for escapes, and 1024 bytes for the small members. For
  // 8,000,000 bytes of `html` this is 9,001,024, which avoids most regrowth; a longer record still
  // grows as needed.
  out.reserve(html.size() + html.size() / 8 + 1024);
  out += "{\"id\":";
  quelt::json::write_string(id, out);
  out += ",\"manifest\":";
  quelt::json::write(manifest, out);
  out += ",\"html\":";
  quelt::json::write_string(html, out);
  out += ",\"furniture\":{";
  bool first = true;
  for (const auto& [role, part] : furniture) {
    if (!first) out += ',';
    first = false;
    quelt::json::write_string(role, out);
    out += ':';
    quelt::json::write_string(part, out);
  }
  out += "},\"at\":";
  quelt::json::write_string(at, out);
  // Left out when empty; `parse_recovery` reads an absent `assets` as an empty list.
  if (!assets.empty()) {
    out += ",\"assets\":[";
    for (std::size_t i = 0; i < assets.size(); ++i) {
      if (i) out += ',';
      quelt::json::write_string(assets[i], out);
    }
    out += ']';
  }
  if (asset_data) {
    out += ",\"assetData\":{";
    first = true;
    for (const auto& [name, data] : *asset_data) {
      if (!first) out += ',';
      first = false;
      quelt::json::write_string(name, out);
      out += ':';
      quelt::json::write_string(data, out);
    }
    out += '}';
  }
  if (!doc_digest.empty()) {
    out += ",\"docDigest\":";
    quelt::json::write_string(doc_digest, out);
  }
  out += '}';
  return out;
}

}  // namespace

// One record, two forms. The reply to the page carries the picture data and no digest; the other
// form carries the digest and no picture data, since the pictures have files of their own.
std::string recovery_json(const Recovery& r, bool reply) {
  return record_json(r.id, r.manifest, r.html, r.furniture, r.at, r.assets,
                     reply && r.asset_data ? &*r.asset_data : nullptr, reply ? std::string() : r.doc_digest);
}

// Accepts an object with named fields or an array with the fields in `kFields` order. The first
// five are required, `assets` and `assetData` are optional. `docDigest` is read from the object
// form only.
std::expected<Recovery, std::string> parse_recovery(std::string_view text) {
  auto parsed = quelt::json::parse(text, {.keep_order = true});
  if (!parsed) return std::unexpected(parsed.error());
  static constexpr std::string_view kFields[] = {"id", "manifest", "html", "furniture", "at", "assets", "assetData"};
  // Slot i belongs to `kFields[i]`; null means the field was not given. The pointers refer into
  // `parsed`, which must outlive them.
  const Value* f[7] = {};
  const Value* digest = nullptr;
  if (parsed->is_object()) {
    std::set<std::string_view> seen;
    for (const auto& [k, v] : parsed->members()) {
      // Refuses any repeated top-level name, even an unknown one. Inside the manifest, `furniture`
      // and `assetData` the last value wins instead.
      if (!seen.insert(k).second) return std::unexpected("duplicate field `" + k + "`");
      for (int i = 0; i < 7; ++i)
        if (k == kFields[i]) f[i] = &v;
      if (k == "docDigest") digest = &v;
    }
  } else if (parsed->is_array()) {
    const auto& items = parsed->items();
    if (items.size() < 5) return std::unexpected("invalid length " + std::to_string(items.size()) + ", expected struct Recovery");
    if (items.size() > 7) return std::unexpected(std::string("trailing characters"));
    // An array of six fills the slots up to `assets` and leaves `assetData` null.
    for (std::size_t i = 0; i < items.size(); ++i) f[i] = &items[i];
  } else {
    return std::unexpected("invalid type: " + quelt::json::describe(*parsed) + ", expected struct Recovery");
  }
  // Must run before the required slots are dereferenced below.
  for (int i = 0; i < 5; ++i)
    if (!f[i]) return std::unexpected("missing field `" + std::string(kFields[i]) + "`");
  Recovery r;
  auto text_of = [](const Value* v, std::string& out) {
    if (!v->is_string()) return false;
    out = v->as_string();
    return true;
  };
  if (!text_of(f[0], r.id)) return std::unexpected(std::string("invalid type for `id`"));
  // Any JSON type is accepted as the manifest; it is only put in key order.
  r.manifest = in_key_order(*f[1]);
  if (!text_of(f[2], r.html)) return std::unexpected(std::string("invalid type for `html`"));
  auto furniture = string_map(*f[3], "furniture");
  if (!furniture) return std::unexpected(furniture.error());
  r.furniture = std::move(*furniture);
  if (!text_of(f[4], r.at)) return std::unexpected(std::string("invalid type for `at`"));
  if (f[5]) {
    if (!f[5]->is_array()) return std::unexpected(std::string("invalid type for `assets`"));
    for (const auto& x : f[5]->items()) {
      if (!x.is_string()) return std::unexpected(std::string("invalid type for `assets`"));
      r.assets.push_back(x.as_string());
    }
  }
  if (f[6]) {
    auto data = string_map(*f[6], "assetData");
    if (!data) return std::unexpected(data.error());
    r.asset_data = std::move(*data);
  }
  // A digest of another type is ignored, not refused. The record then has none, which turns the
  // stale check off for it.
  if (digest && digest->is_string()) r.doc_digest = digest->as_string();
  return r;
}

// ---------------------------------------------------------------- Names and places

bool is_recovery_picture_name(std::string_view name) {
  // The accepted form is "assets/", 64 lower-case hex digits, a dot, and an extension of one to
  // five lower-case letters or digits. ".png" passes, ".PNG" and ".tar.gz" do not. Other functions
  // rely on this when they cut seven characters and join the rest to a folder.
  if (!name.starts_with("assets/")) return false;
  name.remove_prefix(7);
  // 64 digits, the dot and one more character make 66. The length is tested first so that index 64
  // exists.
  if (name.size() < 66 || name[64] != '.') return false;
  for (std::size_t i = 0; i < 64; ++i)
    if (!is_hex_lower(name[i])) return false;
  std::string_view ext = name.substr(65);
  if (ext.empty() || ext.size() > 5) return false;
  for (char c : ext)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

void collect_picture_names(std::string_view text, std::set<std::string>& names) {
  auto name_char = [](char c) {
    return c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  std::size_t at = 0;
  while ((at = text.find("../assets/", at)) != std::string_view::npos) {
    // Skips "../" so that the candidate begins with "assets/". In src="../assets/… the match is at
    // 5, the candidate starts at 8 and runs to the closing quote. "assets/" itself consists of
    // name characters, so `end` passes the match and the search moves on.
    std::size_t start = at + 3, end = start;
    while (end < text.size() && name_char(text[end])) ++end;
    std::string_view candidate = text.substr(start, end - start);
    // A malformed reference in the text is passed over silently, unlike one in the manifest, which
    // stops the write.
    if (is_recovery_picture_name(candidate)) names.emplace(candidate);
    at = end;
  }
}

std::expected<fs::path, std::string> recovery_folder(AppHandle& app) {
  fs::path data = app.data_dir();
  if (data.empty()) return std::unexpected(std::string("no place to keep a recovery copy: no data folder is known"));
  if (auto made = create_private_folders(data); !made) return std::unexpected(made.error());
  return data;
}

std::expected<fs::path, std::string> recovery_copy_path(AppHandle& app, Held& held,
                                                        const std::optional<fs::path>& document) {
  // The copy sits beside its document: "/d/report.docx" gives "/d/report.docx.recover".
  if (document) return fs::path(document->native() + ".recover");
  auto data = recovery_folder(app);
  if (!data) return std::unexpected(data.error());
  return own_unsaved_copy(held, *data, *data / "recovery-locks");
}

// Keyed by the copy's path, not the document's, so copies of documents never saved have a picture
// folder too.
fs::path recovery_picture_folder(const fs::path& data_folder, const fs::path& copy) {
  return data_folder / "recovery-assets" / copy_key(copy);
}

std::expected<std::map<std::string, std::string>, std::string> load_recovery_pictures(
    const fs::path& folder, const std::vector<std::string>& names) {
  if (names.size() > recovery_picture_limit)
    return std::unexpected("a recovery copy lists " + std::to_string(names.size()) + " pictures, more than 20000");
  for (const auto& name : names)
    if (!is_recovery_picture_name(name)) return std::unexpected(kNotAPictureName + name);
  std::map<std::string, std::string> out;
  std::uint64_t total = 0;
  for (const auto& name : names) {
    fs::path file = folder / name.substr(7);
    struct stat st {};
    // Missing files, links and folders are passed over, and the other pictures are still loaded.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    auto length = static_cast<std::uint64_t>(st.st_size);
    if (length >= recovery_picture_file_limit) continue;
    // A picture that is too large by itself is skipped, but the first one that would exceed the
    // total ends the loading: smaller ones after it are not tried. What was gathered so far is
    // still returned.
    if (total + length > recovery_picture_total_limit) break;
    auto text = read_picture_file(file, length);
    if (!text) continue;
    // Counts the bytes actually read, which may be fewer than the measured length.
    total += text->size();
    out[name] = std::move(*text);
  }
  return out;
}

// ---------------------------------------------------------------- The three operations

std::expected<std::string, std::string> write_recovery(AppHandle& app, Held& held,
                                                       const std::optional<fs::path>& document,
                                                       const RecoveryWrite& w) {
  auto copy = recovery_copy_path(app, held, document);
  if (!copy) return std::unexpected(copy.error());
  auto data = recovery_folder(app);
  if (!data) return std::unexpected(data.error());
  // Whatever the lock answers, the write goes on: two windows of one document both
  // keep its copy, and the last rename wins.
  (void)take_recovery_lock(held, *data / "recovery-locks", *copy);

  std::string at = utc_timestamp();
  std::set<std::string> names;
  collect_picture_names(w.html, names);
  for (const auto& [role, html] : w.furniture) collect_picture_names(html, names);
  if (const Value* state = w.manifest.find("workingState"))
    if (const Value* carried = state->find("carriedAssetNames"); carried && carried->is_object())
      for (const auto& [key, v] : carried->members()) {
        // A value that is not a string becomes an empty name and is refused on the next line. This
        // happens before pictures are stored, so a bad manifest changes nothing in the picture
        // folder.
        std::string name = v.is_string() ? v.as_string() : std::string();
        if (!is_recovery_picture_name(name)) return std::unexpected(kNotAPictureName + name);
        names.insert(name);
      }

  fs::path pictures = recovery_picture_folder(*data, *copy);
  // Without `assets` nothing new is stored and the names must be met by earlier files. Storing
  // comes before the search for missing pictures, so those sent with this call count as present.
  if (w.assets)
    if (auto stored = store_recovery_pictures(pictures, *w.assets); !stored) return std::unexpected(stored.error());
  auto missing = missing_pictures(names, pictures);
  if (!missing.empty()) {
    std::string list;
    for (const auto& m : missing) list += (list.empty() ? "" : " ") + m;
    // Names each missing picture, separated by spaces, and writes no record; an earlier copy stays
    // as it was.
    return std::unexpected("missing pictures: " + list);
  }
  // The set has already sorted the names and removed repeats, so a picture used twice is listed
  // once.
  std::vector<std::string> assets(names.begin(), names.end());
  std::string digest = document ? document_digest(*document) : std::string();
  std::string text = record_json(w.id, w.manifest, w.html, w.furniture, at, assets, nullptr, digest);
  if (auto written = quelt::container::write_file_atomically(*copy, text); !written)
    return std::unexpected(written.error());
  // The path as text for the reply; bytes that are not UTF-8 do not survive the conversion.
  return lossy_utf8(copy->native());
}

std::expected<std::optional<Recovery>, std::string> read_recovery(AppHandle& app, Held& held,
                                                                  const std::optional<fs::path>& document) {
  auto data = recovery_folder(app);
  if (!data) return std::unexpected(data.error());
  fs::path lock_folder = *data / "recovery-locks";
  if (document) return read_saved_copy(app, held, *document, lock_folder);
  return read_unsaved_copy(app, held, *data, lock_folder);
}

std::expected<void, std::string> clear_recovery(AppHandle& app, Held& held, const std::optional<fs::path>& document) {
  if (document) {
    auto copy = recovery_copy_path(app, held, document);
    if (!copy) return std::unexpected(copy.error());
    auto data = recovery_folder(app);
    if (!data) return std::unexpected(data.error());
    auto lock = take_recovery_lock(held, *data / "recovery-locks", *copy);
    if (!lock) return std::unexpected(lock.error());
    // Counts as success: the copy and its pictures stay for the process that holds them.
    if (*lock == LockAnswer::held_elsewhere) return {};  // another window's copy
    remove_file(*copy);
    remove_picture_folder(recovery_picture_folder(*data, *copy));
    // Released last, so that no other process can take the lock while the files are being removed.
    release_recovery_lock(held, *copy);
    return {};
  }
  // Includes copies that `read_unsaved_copy` answered, because their locks were kept. They are
  // cleared together with this process's own copy.
  std::vector<fs::path> copies = held_unsaved_copies(held);
  auto own = recovery_copy_path(app, held, std::nullopt);
  if (!own) return std::unexpected(own.error());
  bool listed = false;
  for (const auto& c : copies) listed = listed || c == *own;
  // Added only when not yet listed, so one copy is not removed and released twice.
  if (!listed) copies.push_back(*own);
  auto data = recovery_folder(app);
  if (!data) return std::unexpected(data.error());
  for (const auto& c : copies) {
    remove_file(c);
    remove_picture_folder(recovery_picture_folder(*data, c));
    release_recovery_lock(held, c);
  }
  return {};
}

// ---------------------------------------------------------------- Command bodies

namespace bodies {

namespace {

// The saved document behind a recovery command's id; none for "" (never saved).
[[nodiscard]] std::expected<std::optional<fs::path>, std::string> document_of(const Args& args, CallContext& ctx) {
  const std::string& id = args.text("id");
  // An empty id is a valid answer of "no document", which sends the operations to the unsaved
  // copies.
  if (id.empty()) return std::optional<fs::path>();
  auto path = chosen_path(ctx, id);
  if (!path) return std::unexpected(path.error());
  // Only the check matters here: a path with no text form is refused, and the path itself is
  // returned.
  if (auto text = path_text(*path); !text) return std::unexpected(text.error());
  return std::optional<fs::path>(*path);
}

Held& held_of(CallContext& ctx) {
  if (Held* held = ctx.services ? ctx.services->get<Held>() : nullptr) return *held;
  static Held fallback;  // never without the managed one outside of tests
  return fallback;
}

}  // namespace

Reply write_recovery(const Args& args, CallContext& ctx) {
  auto document = document_of(args, ctx);
  if (!document) return std::unexpected(document.error());
  RecoveryWrite w{args.text("id"), args.value("manifest"), args.text("html"), args.text_map("furniture"), std::nullopt};
  // Keeps an absent `assets` apart from an empty one: absent leaves the optional unset.
  if (args.has("assets")) w.assets = args.text_map("assets");
  auto path = tavlen::write_recovery(*ctx.app, held_of(ctx), *document, w);
  if (!path) return std::unexpected(path.error());
  return reply_value(Value(*path));
}

Reply read_recovery(const Args& args, CallContext& ctx) {
  auto document = document_of(args, ctx);
  if (!document) return std::unexpected(document.error());
  auto found = tavlen::read_recovery(*ctx.app, held_of(ctx), *document);
  if (!found) return std::unexpected(found.error());
  if (!*found) return reply_null();
  // Already JSON text, so it is returned directly; wrapping it in a `Value` would turn the record
  // into one quoted string.
  return recovery_json(**found, true);
}

Reply clear_recovery(const Args& args, CallContext& ctx) {
  auto document = document_of(args, ctx);
  if (!document) return std::unexpected(document.error());
  if (auto cleared = tavlen::clear_recovery(*ctx.app, held_of(ctx), *document); !cleared)
    return std::unexpected(cleared.error());
  return reply_null();
}

}  // namespace bodies

}  // namespace tavlen
