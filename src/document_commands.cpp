// save_document, open_document and export_html: the native package and the HTML copy.
#include <deque>
#include <map>

#include "quelt-container/src/ascii.hpp"
#include "quelt-container/src/atomic_write.hpp"
#include "quelt-container/src/meta.hpp"
#include "quelt-container/src/package.hpp"
#include "quelt-watch/src/watcher.hpp"
#include "src/allowed.hpp"
#include "src/file_commands.hpp"
#include "src/file_hooks.hpp"
#include "src/runtime.hpp"

namespace tavlen {

namespace fs = std::filesystem;
namespace container = quelt::container;
using quelt::json::Value;

namespace {

// The reply of open_document, written straight out: parts and assets can be large.
std::string opened_document_json(const container::PackageContents& contents, const std::string& id,
                                 const std::string& name) {
  // A hint for the reserve, not a limit. The 8 per entry covers the quotes, colon and comma: key
  // `a` with value `xy` counts 3 + 8 = 11 and writes 9 characters. Escapes and the manifest are
  // not counted, so the string may still grow.
  std::size_t size = 256;
  for (const auto& [k, v] : contents.parts) size += k.size() + v.size() + 8;
  for (const auto& [k, v] : contents.assets) size += k.size() + v.size() + 8;
  std::string out;
  out.reserve(size);
  out += "{\"manifest\":";
  quelt::json::write(contents.manifest, out);
  // Both objects are written even when empty, as `{}`. The address of the map decides which key
  // opens it, so the loop must hold pointers and not copies.
  for (const auto* map : {&contents.parts, &contents.assets}) {
    out += map == &contents.parts ? ",\"parts\":{" : ",\"assets\":{";
    bool first = true;
    for (const auto& [key, value] : *map) {
      if (!first) out += ',';
      first = false;
      quelt::json::write_string(key, out);
      out += ':';
      quelt::json::write_string(value, out);
    }
    out += '}';
  }
  out += ",\"id\":";
  quelt::json::write_string(id, out);
  out += ",\"name\":";
  quelt::json::write_string(name, out);
  // The key is left out when there is no error; it is never sent as null.
  if (contents.manifest_error) {
    out += ",\"manifest_error\":";
    quelt::json::write_string(*contents.manifest_error, out);
  }
  out += '}';
  return out;
}

}  // namespace

// Runs `write` under the mutex of the watch entry for `id`, so whoever takes that mutex never
// meets the new file with the old stamp. Without services, a watcher or an entry, it writes
// directly. A failed write leaves the stamp alone. The mutex is not recursive: neither `write` nor
// the restamp may lock it again.
std::expected<void, std::string> write_watched(const CallContext& ctx, const std::string& id,
                                               const std::function<std::expected<void, std::string>()>& write) {
  quelt::watch::Watcher* watcher = ctx.services ? ctx.services->get<quelt::watch::Watcher>() : nullptr;
  std::shared_ptr<std::mutex> entry = watcher ? watcher->find_watched(id) : nullptr;
  if (!entry) return write();
  std::lock_guard lock(*entry);
  auto written = write();
  if (written) watcher->restamp_watched(id);
  return written;
}

namespace bodies {

Reply save_document(const Args& args, CallContext& ctx) {
  const std::string& id = args.text("id");
  auto path = chosen_path(ctx, id);
  if (!path) return std::unexpected(path.error());
  // Converted before anything is written, so a path that has no text is refused with the disk
  // untouched.
  auto text = path_text(*path);
  if (!text) return std::unexpected(text.error());

  const container::SaveStamp stamp = save_stamp(ctx, "Tavlen");
  // A local copy, because stamping changes it. `package` only points to it, so it must outlive the
  // write.
  Value manifest = args.value("manifest");
  container::stamp_manifest(manifest, stamp.generator, stamp.author);

  // Parts and assets are read in place from the arguments; only the stamped HTML parts
  // are new texts.
  container::PackageToWrite package;
  package.mime = args.text("mime");
  package.manifest = &manifest;
  // A deque, since `emplace_back` leaves earlier elements where they are and the views into them
  // stay valid. A growing vector would move them.
  std::deque<std::string> stamped;
  if (const Value* parts = args.raw("parts"); parts && parts->is_object()) {
    for (const auto& [name, value] : parts->members()) {
      if (!value.is_string()) continue;
      std::string_view part = value.as_string();
      // Case is ignored on both sides: `Index.HTML` holding `<HEAD>` is stamped, while an HTML
      // fragment without a head goes in as sent.
      if (container::ascii_lower(name).ends_with(".html") && container::ascii_lower(part).find("<head") != std::string::npos) {
        part = stamped.emplace_back(container::stamp_html_text(part, stamp.generator));
      }
      package.parts.insert_or_assign(name, part);
    }
  }
  if (const Value* assets = args.raw("assets"); assets && assets->is_object()) {
    for (const auto& [name, value] : assets->members())
      if (value.is_string()) package.assets.insert_or_assign(name, value.as_string());
  }

  auto written = write_watched(ctx, id, [&] { return container::write_document_package(fs::path(*text), package); });
  if (!written) return std::unexpected(written.error());
  // Reached only after a successful write, and given the stamped manifest, not the one the page
  // sent.
  remember_document(ctx, *path, manifest);
  return reply_value(Value(*text));
}

Reply open_document(const Args& args, CallContext& ctx) {
  const std::string& id = args.text("id");
  auto path = chosen_path(ctx, id);
  if (!path) return std::unexpected(path.error());
  const std::string name = path->has_filename() ? file_name_text(*path) : std::string();
  auto text = path_text(*path);
  if (!text) return std::unexpected(text.error());
  // The reading runs on the blocking pool; this task waits without holding its worker.
  auto read = run_blocking([file = fs::path(*text), large = args.opt_boolean("large").value_or(false)] {
    container::remove_stale_temporaries(file);  // what a killed save left beside it
    return container::read_document_package(file, large);
  });
  // Two layers can fail: the outer result is the blocking job itself, the inner one the reading of
  // the package.
  if (!read) return std::unexpected(read.error());
  auto& contents = *read;
  if (!contents) return std::unexpected(contents.error());
  // A `manifest_error` does not stop this: the document is still remembered and the reply still
  // succeeds.
  remember_document(ctx, *path, contents->manifest);
  return opened_document_json(*contents, id, name);
}

Reply export_html(const Args& args, CallContext& ctx) {
  auto path = chosen_path(ctx, args.text("id"));
  if (!path) return std::unexpected(path.error());
  auto text = path_text(*path);
  if (!text) return std::unexpected(text.error());
  const container::SaveStamp stamp = save_stamp(ctx, "Tavlen");
  // Stamped whatever the text holds, without the `<head` test of `save_document`. The export also
  // skips `write_watched` and `remember_document`, so it touches neither the watch stamp nor the
  // remembered document.
  const std::string html = container::stamp_html_text(args.text("text"), stamp.generator);
  if (auto written = container::write_file_atomically(fs::path(*text), html); !written) {
    return std::unexpected(written.error());
  }
  return reply_value(Value(*text));
}

}  // namespace bodies

}  // namespace tavlen
