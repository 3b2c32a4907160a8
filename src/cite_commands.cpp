/*
 * Answers the page's requests about the local reference library and about the citations part a
 * document carries. No library state is kept here between calls: a body that needs the library
 * opens the default one afresh and, to look at its works, replays it into a state in memory. Ids
 * from the page are looked up in that state, and the results become summaries, rendered text or a
 * new citations part. The BibTeX import and the adding of works from a document are the commands
 * that put works into the library.
 */
#include "cite_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "quelt-cite/src/citations.hpp"
#include "quelt-cite/src/clock.hpp"
#include "quelt-cite/src/engine.hpp"
#include "quelt-cite/src/identity.hpp"
#include "quelt-cite/src/render.hpp"
#include "quelt-cite/src/styles.hpp"
#include "quelt-cite/src/store.hpp"
#include "quelt-cite/src/summary.hpp"
#include "quelt-cite/src/text.hpp"
#include "quelt-cite/src/works.hpp"
#include "quelt-container/src/read_all.hpp"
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
  register_body("cite_styles", bodies::cite_styles);
  register_body("cite_render", bodies::cite_render);
  register_body("cite_bibliography", bodies::cite_bibliography);
  register_body("cite_embed", bodies::cite_embed);
  register_body("cite_document_works", bodies::cite_document_works);
  register_body("cite_add_from_document", bodies::cite_add_from_document);
}

void warm_citation_processor() {
  // Runs on its own thread so that the caller does not wait for the processor to load; nothing
  // joins the thread, and its result is dropped.
  std::thread([] {
    // A processor that cannot start answers its sentence at the first render.
    (void)cite::warm_engine();
  }).detach();
}

// The inline label is built from the author label and the year already in the row, so those two
// must be set first.
WorkSummary work_summary(const std::string& id, const cite::ValueMap& item) {
  WorkSummary row;
  row.id = id;
  row.title = cite::csl_text_field(item, "title");
  row.author = cite::author_label(item);
  row.year = cite::csl_year(item);
  row.inline_label = cite::inline_label(row.author, row.year);
  return row;
}

// Gives one row for a group of merged works: where B resolves to A, B is passed over and A's row
// shows the resolved fields. Deleted works are left out. Rows come in the order of the works map;
// sort_summaries makes the order for display.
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

// Orders by author, then year, then title, with author and title in lower case. The year compares
// as text, so "999" comes after "2001", and a row without an author comes before the named ones.
void sort_summaries(std::vector<WorkSummary>& rows) {
  if (rows.size() < 2) return;
  struct Keyed {
    std::string author, year, title;
    WorkSummary* row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  // Lower-cased once per row rather than at every comparison. Each key points at its row, so
  // `rows` must not change size before the rows have been moved out.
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

// `opened` is filled only after the replay has succeeded; on an error the caller's library object
// stays as it was.
[[nodiscard]] std::expected<cite::LibraryState, std::string> open_and_replay(cite::Library* opened = nullptr) {
  auto library = cite::open_default_library();
  if (!library) return std::unexpected(cite::fmt_cite_error(library.error()));
  auto state = cite::replay_library(*library);
  if (!state) return std::unexpected(cite::fmt_cite_error(state.error()));
  if (opened) *opened = std::move(*library);
  return std::move(*state);
}

// The whole file, within the import's size bound; the reason when it cannot be read.
[[nodiscard]] std::expected<std::string, std::string> read_bibtex_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::system_category().message(errno));
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return std::unexpected(std::system_category().message(e));
  }
  // st_size is a dependable length only for a regular file, so this comes before the size check.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected("it is not a file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > cite::kMaxBibtexBytes) {
    ::close(fd);
    return std::unexpected("it is larger than 64 MiB, more than a bibliography holds");
  }
  // The bound is passed again because the file can grow after fstat; EFBIG from this read gets the
  // same sentence as the early check.
  auto bytes = quelt::container::read_all(fd, cite::kMaxBibtexBytes);
  ::close(fd);
  if (!bytes && bytes.error() == EFBIG) return std::unexpected("it is larger than 64 MiB, more than a bibliography holds");
  if (!bytes) return std::unexpected(std::system_category().message(bytes.error()));
  if (!cite::is_valid_utf8(*bytes)) return std::unexpected("the file is not UTF-8 text");
  return std::move(*bytes);
}


// One element of a citation group as the page sends it (the command table checked its shape).
cite::Cited cited_from(const Value& v) {
  // A bare id has no locator record; an object gets one with absent members as empty text, so
  // {"id":"b","locator":"12"} gives id "b", locator "12" and an empty label, prefix and suffix.
  if (v.is_string()) return {v.as_string(), std::nullopt};
  auto text = [&](const char* key) {
    const Value* m = v.find(key);
    return m && m->is_string() ? m->as_string() : std::string();
  };
  return {text("id"), cite::Located{text("label"), text("locator"), text("prefix"), text("suffix")}};
}

// The works of a citations part by id (the later of two with one id counts), or nothing.
std::optional<std::map<std::string, cite::ValueMap>> carried_works(const std::optional<std::string>& part) {
  if (!part) return std::nullopt;
  auto read = cite::read_citations_part(*part);
  if (!read) return std::nullopt;  // a part that does not read is as no part
  std::map<std::string, cite::ValueMap> works;
  for (auto& w : read->works) works.insert_or_assign(w.id, std::move(w.csl));
  return works;
}

// Missing texts become null instead of being dropped, so the texts after a gap keep their
// positions in the list.
Value optional_texts(const std::vector<std::optional<std::string>>& texts) {
  std::vector<Value> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.push_back(t ? Value(*t) : Value(nullptr));
  return Value::array(std::move(out));
}

Value summary_members(const WorkSummary& s, std::vector<quelt::json::Member> members) {
  members.emplace_back("title", Value(s.title));
  members.emplace_back("author", Value(s.author));
  members.emplace_back("year", Value(s.year));
  members.emplace_back("inline", Value(s.inline_label));
  return Value::object(std::move(members));
}

}  // namespace

namespace bodies {

Reply cite_library(const Args&, CallContext&) {
  cite::Library library;
  auto state = open_and_replay(&library);
  if (!state) return std::unexpected(state.error());
  // Counts the works cite_list would show, not the raw records: those merged into another and
  // deleted ones are left out.
  const auto works = listed_works(*state).size();
  return reply_value(Value::object({{"path", Value(cite::path_text(library.path))},
                                    {"id", Value(library.id)},
                                    {"works", Value(static_cast<std::uint64_t>(works))},
                                    {"unreadLines", Value(state->skipped_lines)},
                                    {"unreadFiles", Value(state->skipped_files)}}));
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
  // The chosen file is read and checked before the library is opened, so an unreadable file ends
  // the call with the library untouched.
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

Reply cite_styles(const Args&, CallContext&) {
  std::vector<Value> rows;
  for (const auto& s : cite::BUILTIN_STYLES)
    rows.push_back(Value::object({{"id", Value(s.id)}, {"name", Value(s.name)}}));
  return reply_value(Value::array(std::move(rows)));
}

Reply cite_render(const Args& args, CallContext&) {
  auto library = cite::open_default_library();
  if (!library) return std::unexpected(cite::fmt_cite_error(library.error()));
  // The nesting and order the page sent are kept: [["a"],["b","c"]] gives two groups, the second
  // with two works.
  std::vector<std::vector<cite::Cited>> groups;
  for (const auto& group : args.value("groups").items()) {
    std::vector<cite::Cited> cited;
    for (const auto& element : group.items()) cited.push_back(cite::normalise_cited(cited_from(element)));
    groups.push_back(std::move(cited));
  }
  // The works carried by the document go to the renderer along with the library's state. An absent
  // or unreadable part gives an empty map, so rendering goes on with the library alone instead of
  // failing.
  const auto document = carried_works(args.opt_text("document")).value_or(std::map<std::string, cite::ValueMap>{});
  auto state = cite::replay_library(*library);
  if (!state) return std::unexpected(cite::fmt_cite_error(state.error()));
  auto rendered = cite::render_citations(*state, groups, args.text("style"), document);
  if (!rendered) return std::unexpected(rendered.error());
  std::vector<Value> missing, entries;
  for (auto& m : rendered->missing) missing.emplace_back(std::move(m));
  for (auto& e : rendered->bibliography)
    entries.push_back(Value::object(
        {{"id", Value(std::move(e.id))}, {"text", Value(std::move(e.text))}, {"html", Value(std::move(e.html))}}));
  return reply_value(Value::object({{"noteStyle", Value(rendered->note_style)},
                                    {"citations", optional_texts(rendered->citations)},
                                    {"citationsHtml", optional_texts(rendered->citations_html)},
                                    {"missing", Value::array(std::move(missing))},
                                    {"bibliography", Value::array(std::move(entries))}}));
}

Reply cite_bibliography(const Args& args, CallContext&) {
  const auto ids = args.text_list("ids");
  // Answered before the library is opened, so a document without citations gets this sentence even
  // when the library could not be read.
  if (ids.empty()) return std::unexpected("This document has no citations.");
  auto state = open_and_replay();
  if (!state) return std::unexpected(state.error());
  cite::WorkList works;
  for (const auto& id : ids) {
    // Each id is looked up as given; the first one that is absent or deleted ends the command,
    // with no partial list.
    auto w = state->works.find(id);
    if (w == state->works.end() || w->second.deleted)
      return std::unexpected("The local library has no reference " + id + ".");
    cite::ValueMap item;
    for (const auto& [k, v] : w->second.fields)
      if (!cite::is_library_field(k)) item.emplace(k, v);
    works.emplace_back(id, std::move(item));
  }
  auto entries = cite::render_bibliography(works, args.text("style"));
  if (!entries) return std::unexpected(entries.error());
  std::vector<Value> texts;
  for (auto& e : *entries) texts.emplace_back(std::move(e.text));
  return reply_value(Value::object({{"entries", Value::array(std::move(texts))}}));
}

// Makes a new citations part for the cited ids. The library's resolved work is taken first; when
// the library has none, or a deleted one, the work in the `existing` part is carried over, so a
// document from elsewhere keeps its references. An id found in neither is left out.
Reply cite_embed(const Args& args, CallContext&) {
  auto library = cite::open_default_library();
  if (!library) return std::unexpected(cite::fmt_cite_error(library.error()));
  std::vector<std::string> ids;
  // Drops empty ids and repeats, keeping the order of first appearance: ["a","","b","a"] becomes
  // ["a","b"].
  for (auto& id : args.text_list("ids"))
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
  const auto existing_text = args.opt_text("existing");
  if (ids.empty()) return reply_value(Value(nullptr));
  auto state = cite::replay_library(*library);
  if (!state) return std::unexpected(cite::fmt_cite_error(state.error()));
  // An `existing` part that cannot be read leaves this map empty, without an error.
  std::map<std::string, cite::DocumentWork> existing;
  if (existing_text)
    if (auto part = cite::read_citations_part(*existing_text))
      for (auto& w : part->works) existing.insert_or_assign(w.id, std::move(w));
  const cite::Provenance provenance{library->id, std::nullopt, cite::utc_seconds_text(cite::now_ms())};
  cite::Citations part;
  part.format = "morsund/citations";
  part.version = "1.0.0";
  part.schema = 1;
  part.resolved = provenance;
  for (const auto& id : ids) {
    const std::string canonical = cite::canonical_work_id(*state, id);
    auto resolved = cite::resolve_work(*state, canonical);
    if (resolved && !resolved->deleted) {
      if (auto made = cite::document_work_from_library(*state, {canonical}, provenance);
          made && !made->works.empty()) {
        cite::DocumentWork w = std::move(made->works.front());
        // The page asked for the work by `id`, which may differ from the canonical id it was
        // fetched under; without this line, citations using `id` would not match the embedded
        // work.
        w.id = id;
        part.works.push_back(std::move(w));
        continue;
      }
    }
    if (auto e = existing.find(id); e != existing.end()) part.works.push_back(e->second);
  }
  // With no work to write, the `existing` text goes back unchanged, even one that could not be
  // read, so it is not replaced by an empty part.
  if (part.works.empty()) return reply_value(existing_text ? Value(*existing_text) : Value(nullptr));
  return reply_value(Value(cite::write_citations_part(part)));
}

// Gives each carried work a row with its summary and a "standing": "library" when its id resolves
// to a work still there, "deleted" when it resolves to a deleted one, "same" when the id is
// unknown but an identity key matches, "missing" otherwise. A match by id settles it; keys are
// compared only when the id resolves to nothing.
Reply cite_document_works(const Args& args, CallContext&) {
  auto library = cite::open_default_library();
  if (!library) return std::unexpected(cite::fmt_cite_error(library.error()));
  auto part = cite::read_citations_part(args.text("part"));
  if (!part) return std::unexpected(cite::fmt_cite_error(part.error()));
  auto state = cite::replay_library(*library);
  if (!state) return std::unexpected(cite::fmt_cite_error(state.error()));
  const auto index = cite::library_key_index(*state);
  std::vector<Value> rows;
  for (const auto& w : part->works) {
    const WorkSummary summary = work_summary(w.id, w.csl);
    std::vector<quelt::json::Member> members;
    members.emplace_back("id", Value(w.id));
    Value row = summary_members(summary, std::move(members));
    auto resolved = cite::resolve_work(*state, cite::canonical_work_id(*state, w.id));
    if (resolved) {
      row.push("standing", Value(resolved->deleted ? "deleted" : "library"));
    } else {
      // Stored keys are tried before those derived from the fields, and the first hit decides, so
      // the order matters when two keys lead to different library works.
      std::vector<cite::Key> keys = w.keys;
      for (auto& k : cite::identity_keys(w.csl)) keys.push_back(std::move(k));
      std::optional<std::string> same;
      for (const auto& k : keys)
        if (auto hit = index.find({k.kind, k.value}); hit != index.end()) {
          same = hit->second;
          break;
        }
      if (same) {
        row.push("standing", Value("same"));
        row.push("libraryId", Value(*same));
        // The library's version can have another author or year, so its label is sent beside the
        // carried one; the row goes out without it if the work does not resolve.
        if (auto other = cite::resolve_work(*state, *same)) {
          cite::ValueMap item;
          for (const auto& [k, v] : other->fields)
            if (!cite::is_library_field(k)) item.emplace(k, v);
          row.push("libraryInline", Value(work_summary(*same, item).inline_label));
        }
      } else {
        row.push("standing", Value("missing"));
      }
    }
    rows.push_back(std::move(row));
  }
  return reply_value(Value::array(std::move(rows)));
}

// Only works whose ids were asked for are passed on, in the part's order; an id the part lacks is
// passed over without an error.
Reply cite_add_from_document(const Args& args, CallContext&) {
  auto library = cite::open_default_library();
  if (!library) return std::unexpected(cite::fmt_cite_error(library.error()));
  auto part = cite::read_citations_part(args.text("part"));
  if (!part) return std::unexpected(cite::fmt_cite_error(part.error()));
  const auto ids = args.text_list("ids");
  std::vector<cite::DocumentWork> kept;
  for (auto& w : part->works)
    if (std::find(ids.begin(), ids.end(), w.id) != ids.end()) kept.push_back(std::move(w));
  auto added = cite::add_works_from_part(*library, std::move(kept), cite::now_ms(),
                                         document_author_name(read_name_in_documents(), std::nullopt));
  if (!added) return std::unexpected(cite::fmt_cite_error(added.error()));
  std::vector<Value> refused;
  // Refusals do not fail the command: each comes back as the id and its reason, beside the counts
  // of works added and restored.
  for (const auto& [id, reason] : added->refused) refused.emplace_back(id + ": " + reason);
  return reply_value(Value::object({{"added", Value(static_cast<std::uint64_t>(added->added.size()))},
                                    {"restored", Value(static_cast<std::uint64_t>(added->restored.size()))},
                                    {"refused", Value::array(std::move(refused))}}));
}

}  // namespace bodies

}  // namespace tavlen
