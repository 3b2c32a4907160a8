#include "cite_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "quelt-cite/src/clock.hpp"
#include "quelt-cite/src/store.hpp"
#include "quelt-cite/src/summary.hpp"
#include "quelt-cite/src/text.hpp"
#include "quelt-cite/src/works.hpp"
#include "src/allowed.hpp"
#include "src/name_in_documents.hpp"
#include "src/suite_state.hpp"

namespace tavlen {

namespace cite = quelt::cite;
using quelt::json::Value;

void register_cite_commands() {
  register_body("cite_library", bodies::cite_library);
  register_body("cite_list", bodies::cite_list);
  register_body("cite_import_bibtex", bodies::cite_import_bibtex);
}

WorkSummary work_summary(const std::string& id, const cite::ValueMap& item) {
  WorkSummary row;
  row.id = id;
  row.title = cite::csl_text_field(item, "title");
  row.author = cite::author_label(item);
  row.year = cite::csl_year(item);
  row.inline_label = cite::inline_label(row.author, row.year);
  return row;
}

std::vector<WorkSummary> listed_works(const cite::LibraryState& state) {
  std::vector<WorkSummary> rows;
  for (const auto& [id, work] : state.works) {
    if (cite::canonical_work_id(state, id) != id) continue;
    // A work that stands alone resolves to its own fields: read them in place.
    if (!state.canonical.count(id)) {
      if (!work.deleted) rows.push_back(work_summary(id, work.fields));
      continue;
    }
    auto resolved = cite::resolve_work(state, id);
    if (!resolved || resolved->deleted) continue;
    rows.push_back(work_summary(id, resolved->fields));
  }
  return rows;
}

void sort_summaries(std::vector<WorkSummary>& rows) {
  if (rows.size() < 2) return;
  struct Keyed {
    std::string author, year, title;
    WorkSummary* row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (auto& r : rows) keyed.push_back({cite::to_lower(r.author), r.year, cite::to_lower(r.title), &r});
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.author != b.author) return a.author < b.author;
    if (a.year != b.year) return a.year < b.year;
    return a.title < b.title;
  });
  std::vector<WorkSummary> sorted;
  sorted.reserve(rows.size());
  for (auto& k : keyed) sorted.push_back(std::move(*k.row));
  rows = std::move(sorted);
}

namespace {

std::expected<cite::LibraryState, std::string> open_and_replay(cite::Library* opened = nullptr) {
  auto library = cite::open_default_library();
  if (!library) return std::unexpected(cite::fmt_cite_error(library.error()));
  auto state = cite::replay_library(*library);
  if (!state) return std::unexpected(cite::fmt_cite_error(state.error()));
  if (opened) *opened = std::move(*library);
  return std::move(*state);
}

// The whole file, within the import's size bound; the reason when it cannot be read.
std::expected<std::string, std::string> read_bibtex_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::system_category().message(errno));
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return std::unexpected(std::system_category().message(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected("it is not a file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > cite::kMaxBibtexBytes) {
    ::close(fd);
    return std::unexpected("it is larger than 64 MiB, more than a bibliography holds");
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return std::unexpected(std::system_category().message(e));
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > cite::kMaxBibtexBytes) {
      ::close(fd);
      return std::unexpected("it is larger than 64 MiB, more than a bibliography holds");
    }
  }
  ::close(fd);
  if (!cite::is_valid_utf8(bytes)) return std::unexpected("the file is not UTF-8 text");
  return bytes;
}

}  // namespace

namespace bodies {

Reply cite_library(const Args&, CallContext&) {
  cite::Library library;
  auto state = open_and_replay(&library);
  if (!state) return std::unexpected(state.error());
  const auto works = listed_works(*state).size();
  return reply_value(Value::object({{"path", Value(cite::path_text(library.path))},
                                    {"id", Value(library.id)},
                                    {"works", Value(static_cast<std::uint64_t>(works))}}));
}

Reply cite_list(const Args&, CallContext&) {
  auto state = open_and_replay();
  if (!state) return std::unexpected(state.error());
  auto rows = listed_works(*state);
  sort_summaries(rows);
  std::vector<Value> items;
  items.reserve(rows.size());
  for (auto& r : rows)
    items.push_back(Value::object({{"id", Value(std::move(r.id))},
                                   {"title", Value(std::move(r.title))},
                                   {"author", Value(std::move(r.author))},
                                   {"year", Value(std::move(r.year))},
                                   {"inline", Value(std::move(r.inline_label))}}));
  return reply_value(Value::array(std::move(items)));
}

Reply cite_import_bibtex(const Args& args, CallContext& ctx) {
  auto path = chosen_path(ctx, args.text("id"));
  if (!path) return std::unexpected(path.error());
  auto text = read_bibtex_file(*path);
  if (!text) return std::unexpected("cannot read " + cite::path_text(*path) + ": " + text.error());
  auto library = cite::open_default_library();
  if (!library) return std::unexpected(cite::fmt_cite_error(library.error()));
  const std::uint64_t now = cite::now_ms();
  auto imported = cite::import_bibtex_into_library(*library, *text, now,
                                                   document_author_name(read_name_in_documents(), std::nullopt));
  if (!imported) return std::unexpected(cite::fmt_cite_error(imported.error()));
  std::vector<Value> problems;
  for (auto& p : imported->problems) problems.emplace_back(std::move(p));
  return reply_value(Value::object({{"added", Value(imported->added)}, {"problems", Value::array(std::move(problems))}}));
}

}  // namespace bodies

}  // namespace tavlen
