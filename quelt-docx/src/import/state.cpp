/*
 * Keeps the records of one import in a thread-local object and fills them through limited reads of
 * package parts. A read goes from the archive to account_for, which notes the part as read,
 * remembers a failure and stores a size or ratio refusal as a problem; text parts then lose their
 * NULs and get canonical namespace prefixes. The main part takes its own path, because its failure
 * has to become a sentence for the user. The records outlive an import on the same thread, so they
 * have to be cleared before the next one starts.
 */
#include "import/state.hpp"

#include <algorithm>
#include <expected>
#include <type_traits>
#include <unordered_set>
#include <variant>

#include "model/value_texts.hpp"
#include "ns/ns.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

const container::ArchiveLimits& IMPORT_LIMITS = container::DOCX_LIMITS;

namespace {

// One set of records per thread; an import never hands its readers to another thread.
struct ImportRecords {
  std::unordered_set<std::string> read_part_names;
  std::unordered_set<std::string> failed_parts;  // refused or unreadable: not read again
  std::vector<PartProblem> part_problems;
  std::string document_language;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> fallback_marks;
  // One flat list for several parts, each entry carrying its part's name, in the order the marks
  // were pushed.
  std::vector<std::pair<std::string, std::pair<std::uint64_t, std::uint64_t>>> part_skip_marks;
};

ImportRecords& records() {
  // Created on a thread's first use and alive until the thread ends. The reference must not be
  // handed to another thread, which would then work on foreign records.
  thread_local ImportRecords r;
  return r;
}

// Text and bytes fail apart: bytes that are not UTF-8 may still be kept as bytes.
std::string failure_key(std::string_view name, bool as_text) { return std::string(as_text ? "t:" : "b:") + std::string(name); }

// NUL is no XML character; one in a part's text is dropped before anything reads it,
// so none reaches the model.
void drop_nul(std::string& text) {
  // The search comes first so that text without a NUL, the normal case, is not rewritten.
  if (text.find('\0') != std::string::npos) std::erase(text, '\0');
}

bool is_size_problem(const container::ArchiveLimitError& e) {
  return std::holds_alternative<container::PartTooLarge>(e) || std::holds_alternative<container::RatioTooHigh>(e);
}

// The bookkeeping every limited read does: a missing part leaves no trace, any other
// refusal notes the part as read, and a size or ratio refusal is kept as a problem.
template <typename T>
std::optional<T> account_for(std::string_view name, std::expected<T, container::ArchiveLimitError> result,
                             bool as_text = false) {
  if (result) {
    note_part_read(name);
    return std::move(*result);
  }
  // Returns before anything is noted, so a missing part is neither read nor failed and a later
  // call asks the archive again.
  if (std::holds_alternative<container::PartMissing>(result.error())) return std::nullopt;
  note_part_read(name);
  // This entry makes later reads of the same kind stop early, so one refused part is not reported
  // as a problem twice by them.
  records().failed_parts.emplace(failure_key(name, as_text));
  if (is_size_problem(result.error())) push_part_problem(std::move(result.error()));
  return std::nullopt;
}

}  // namespace

// Both sets go together: a failure left from an earlier import would make a part of the same name
// in the next package look unreadable.
void clear_read_part_names() {
  records().read_part_names.clear();
  records().failed_parts.clear();
}

namespace {
bool failed_before(std::string_view name, bool as_text) {
  return records().failed_parts.contains(failure_key(name, as_text));
}
}  // namespace
void note_part_read(std::string_view name) { records().read_part_names.emplace(name); }
bool part_was_read(std::string_view name) { return records().read_part_names.contains(std::string(name)); }
// Leaves failed_parts alone, so a part that failed stays failed after it is forgotten here.
void forget_part_read(std::string_view name) { records().read_part_names.erase(std::string(name)); }

std::vector<std::string> read_part_names() {
  const auto& set = records().read_part_names;
  std::vector<std::string> out(set.begin(), set.end());
  // The set has no fixed order; sorting gives equal results for equal sets.
  std::sort(out.begin(), out.end());
  return out;
}

void clear_part_problems() { records().part_problems.clear(); }
void push_part_problem(PartProblem problem) { records().part_problems.push_back(std::move(problem)); }

std::optional<PartProblem> first_part_problem() {
  const auto& list = records().part_problems;
  if (list.empty()) return std::nullopt;
  return list.front();
}

// Hands the list over and leaves an empty one, so a second call returns nothing new.
std::vector<PartProblem> take_part_problems() { return std::exchange(records().part_problems, {}); }

std::string doc_defaults_language(std::string_view styles) {
  XmlReader reader(styles);
  std::size_t defaults = 0;  // the reader's depth inside w:docDefaults, 0 outside
  std::optional<std::string> lang;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::Start && e.name == "w:docDefaults" && defaults == 0) {
      // The depth counts the started element itself, while at an end tag it has already dropped by
      // one. If w:docDefaults starts at depth 2, its own end shows 1, and 1 + 1 matches; the end
      // of a child shows 2 and does not.
      defaults = reader.depth();
    } else if (defaults != 0 && !lang && (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) &&
               e.name == "w:lang") {
      // The first w:lang decides even without a w:val: it stores an empty text, which blocks later
      // ones and gives "" at the end.
      lang = attr_value(e, "w:val").value_or("");
    } else if (defaults != 0 && e.kind == XmlEventKind::End && reader.depth() + 1 == defaults) {
      // Only a defaults element that ends counts, as a part cut short says nothing.
      if (!lang || lang->empty() || !is_language_tag(*lang)) return {};
      return *lang;
    }
  }
  return {};
}

void set_document_language(std::string tag) { records().document_language = std::move(tag); }

const std::string& document_language() { return records().document_language; }

bool differs_from_document_language(std::string_view tag) {
  const std::string& own = records().document_language;
  const std::string_view reference = own.empty() ? std::string_view("en-US") : std::string_view(own);
  // ASCII lowering keeps the length, so tags of different length differ at once: "en" is not
  // "en-US".
  if (reference.size() != tag.size()) return true;
  return ascii_lower(reference) != ascii_lower(tag);
}

void clear_fallback_marks() {
  records().fallback_marks.clear();
  records().part_skip_marks.clear();
}
void push_part_skip_mark(std::string_view part, std::uint64_t start, std::uint64_t end) {
  // Bounded as the parts are: a mark per skipped element, and no more than a part can hold.
  if (records().part_skip_marks.size() < 100000) records().part_skip_marks.push_back({std::string(part), {start, end}});
}
std::vector<std::pair<std::uint64_t, std::uint64_t>> copy_part_skip_marks(std::string_view part) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const auto& [name, mark] : records().part_skip_marks)
    if (name == part) out.push_back(mark);
  return out;
}
void push_fallback_mark(std::uint64_t start, std::uint64_t end) { records().fallback_marks.emplace_back(start, end); }
std::vector<std::pair<std::uint64_t, std::uint64_t>> copy_fallback_marks() { return records().fallback_marks; }

std::optional<std::string> read_part_limited(const container::ZipArchive& package, std::string_view name) {
  // Looks up the bytes key, so an earlier failure as text does not prevent this read.
  if (failed_before(name, false)) return std::nullopt;
  return account_for(name, container::read_archive_part(package, name, IMPORT_LIMITS));
}

std::optional<std::string> read_package_part(const container::ZipArchive& package, std::string_view name) {
  if (failed_before(name, true)) return std::nullopt;
  auto text = account_for(name, container::read_archive_part_text(package, name, IMPORT_LIMITS), true);
  if (!text) return std::nullopt;
  drop_nul(*text);
  // Without a canonical form the text is returned as it was read, apart from the dropped NULs.
  if (auto canonical = canonicalise_namespaces(*text)) return canonical;
  return text;
}

std::expected<std::string, std::string> read_main_part(const container::ZipArchive& package, std::string_view name,
                                                       std::string_view path) {
  auto text = container::read_archive_part_text(package, name, IMPORT_LIMITS);
  // Handled before account_for, which keeps only size and ratio refusals as problems. The reason
  // would be lost there and the user told that the package has no word/document.xml.
  if (!text && std::holds_alternative<container::PartUnreadable>(text.error())) {
    note_part_read(name);
    return std::unexpected(std::string(path) + " was not opened: " + container::describe_limit_error(text.error()));
  }
  auto read = account_for(name, std::move(text), true);
  if (!read) return std::unexpected(not_word_document_message(path));
  drop_nul(*read);
  if (auto canonical = canonicalise_namespaces(*read)) return std::move(*canonical);
  return std::move(*read);
}

std::string not_word_document_message(std::string_view path) {
  // Takes the first problem on record, whatever part it came from, so the sentence fits the path
  // only if the list was cleared beforehand and the main part's refusal is the first in it.
  if (const auto problem = first_part_problem()) {
    return std::string(path) + " was not opened: " + container::describe_limit_error(*problem);
  }
  return "no word/document.xml: this is not a Word document";
}

}  // namespace quelt::docx
