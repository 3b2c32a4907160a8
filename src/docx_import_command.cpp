#include "src/docx_import_command.hpp"

#include "quelt-container/src/atomic_write.hpp"
#include "quelt-docx/src/import/import.hpp"
#include "quelt-docx/src/model/model.hpp"
#include "src/allowed.hpp"

#include <sys/stat.h>

#include <future>
#include <mutex>
#include <optional>

namespace tavlen {

void register_docx_import_commands() { register_body("import_docx", bodies::import_docx); }

namespace {

struct FileStamp {
  std::string path;
  off_t size = -1;
  std::int64_t mtime_ns = -1;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stamp_of(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{path, st.st_size, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

Reply read_docx_reply(const std::string& text) {
  quelt::container::remove_stale_temporaries(text);  // what a killed save left beside it
  auto doc = quelt::docx::read_docx(text);
  if (!doc) return std::unexpected(doc.error());
  return quelt::docx::document_to_json(*doc);
}

struct Ahead {
  std::mutex mutex;
  std::optional<FileStamp> stamp;  // the file as it was when the reading began
  std::shared_future<Reply> reply;
};
Ahead& ahead() {
  static Ahead a;
  return a;
}

// The reading made ahead for this file, once: a later open of it reads it again.
std::optional<Reply> take_ahead(const std::string& text) {
  Ahead& a = ahead();
  std::shared_future<Reply> reply;
  FileStamp was;
  {
    std::lock_guard lock(a.mutex);
    if (!a.stamp || !a.reply.valid() || a.stamp->path != text) return std::nullopt;
    was = *a.stamp;
    a.stamp.reset();
    reply = std::move(a.reply);
    a.reply = {};
  }
  Reply got = reply.get();
  // A file rewritten while it was read is read again.
  if (stamp_of(text) != was) return std::nullopt;
  return got;
}

}  // namespace

void read_docx_ahead(const std::string& path) {
  auto stamp = stamp_of(path);
  if (!stamp) return;  // the page's own open says why it cannot be read
  Ahead& a = ahead();
  std::lock_guard lock(a.mutex);
  a.stamp = stamp;
  a.reply = std::async(std::launch::async, [path] { return read_docx_reply(path); }).share();
}

namespace bodies {

Reply import_docx(const Args& args, CallContext& ctx) {
  auto path = chosen_path(ctx, args.text("id"));
  if (!path) return std::unexpected(path.error());
  auto text = path_text(*path);
  if (!text) return std::unexpected(text.error());
  if (auto read = take_ahead(*text)) return std::move(*read);
  return read_docx_reply(*text);
}

}  // namespace bodies

}  // namespace tavlen
