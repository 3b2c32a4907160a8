/*
 * Loads built-in citation styles by id and edits style text with plain string searches, without an
 * XML parser. load_builtin_style checks the id against the table, fetches the text, turns down a
 * style that needs a parent and reads from the style element whether it is a note style.
 * without_citation_sort_name_limits is a separate step that load_builtin_style does not run; it
 * works on a copy of whatever text it is given.
 */
#include "styles.hpp"

#include "engine.hpp"

namespace quelt::cite {

// The size must change together with the rows, here and in the header. Too many rows fail to
// compile, but too few compile and leave rows with an empty id and name.
const std::array<CitationStyle, 32> BUILTIN_STYLES = {{
    {"apa", "APA 7th edition"},
    {"modern-language-association", "MLA Handbook 9th edition"},
    {"chicago-author-date", "Chicago 18th edition (author-date)"},
    {"chicago-notes", "Chicago 18th edition (notes and bibliography)"},
    {"harvard-cite-them-right", "Cite Them Right 12th edition (Harvard)"},
    {"ieee", "IEEE"},
    {"vancouver", "Vancouver"},
    {"nature", "Nature"},
    {"american-medical-association", "AMA 11th edition"},
    {"american-chemical-society", "ACS Guide 2022"},
    {"american-political-science-association", "APSA Style Manual"},
    {"american-sociological-association", "ASA Style Guide"},
    {"american-anthropological-association", "American Anthropological Association"},
    {"association-for-computing-machinery", "Association for Computing Machinery"},
    {"cse-name-year", "CSE 9th edition (name-year)"},
    {"cse-citation-sequence-brackets-8th-edition", "CSE 8th edition (citation sequence)"},
    {"iso-690-author-date", "ISO 690 (author-date)"},
    {"iso-690-numeric", "ISO 690 (numeric)"},
    {"elsevier-harvard", "Elsevier Harvard"},
    {"elsevier-vancouver", "Elsevier Vancouver"},
    {"bmj", "BMJ"},
    {"cell", "Cell"},
    {"plos", "Public Library of Science"},
    {"royal-society-of-chemistry", "Royal Society of Chemistry"},
    {"springer-basic", "Springer Basic (numeric)"},
    {"springer-basic-author-date", "Springer Basic (author-date)"},
    {"springer-lecture-notes-in-computer-science", "Springer Lecture Notes in Computer Science"},
    {"taylor-and-francis-chicago-author-date", "Taylor & Francis Chicago (author-date)"},
    {"nlm-citation-sequence-superscript", "NLM/Vancouver (superscript)"},
    {"turabian-author-date", "Turabian (author-date)"},
    {"journal-of-hydrology", "Journal of Hydrology (Elsevier Harvard)"},
    {"environmental-modelling-and-software", "Environmental Modelling & Software (Elsevier Harvard)"},
}};

namespace {

std::string quoted_sentence(std::string_view before, std::string_view id, std::string_view after) {
  std::string s(before);
  s += '"';
  s += id;
  s += '"';
  s += after;
  return s;
}

// The value of one attribute of the first element named `tag`, or empty.
std::string_view attribute_of(std::string_view text, std::string_view tag, std::string_view attr) {
  std::size_t at = text.find(std::string("<") + std::string(tag));
  // The tag may be only the start of a longer name, so the character after it must end the name: a
  // search for "style" passes over "style-options" because a hyphen follows.
  while (at != std::string_view::npos) {
    char next = at + 1 + tag.size() < text.size() ? text[at + 1 + tag.size()] : '\0';
    if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>' || next == '/') break;
    at = text.find(std::string("<") + std::string(tag), at + 1);
  }
  if (at == std::string_view::npos) return {};
  std::size_t close = text.find('>', at);
  // Without a closing bracket the head runs to the end of the text.
  std::string_view head = text.substr(at, close == std::string_view::npos ? std::string_view::npos : close - at);
  for (char q : {'"', '\''}) {
    // The leading space keeps "class" from matching inside "subclass", and it also means that an
    // attribute is found only when a space stands before it.
    std::string pattern = " " + std::string(attr) + "=" + q;
    std::size_t p = head.find(pattern);
    if (p == std::string_view::npos) continue;
    std::size_t start = p + pattern.size();
    std::size_t end = head.find(q, start);
    if (end == std::string_view::npos) return {};
    // This view points into `text` and must not outlive it.
    return head.substr(start, end - start);
  }
  return {};
}

// A dependent CSL style names its parent in a link and carries no formatting of its own, so it
// cannot be rendered alone. Both quote styles are tried.
bool is_dependent(std::string_view text) {
  std::size_t p = text.find("rel=\"independent-parent\"");
  if (p == std::string_view::npos) p = text.find("rel='independent-parent'");
  return p != std::string_view::npos;
}

}  // namespace

std::expected<LoadedStyle, std::string> load_builtin_style(std::string_view id) {
  bool listed = false;
  for (const auto& row : BUILTIN_STYLES) listed = listed || row.id == id;
  if (!listed) return std::unexpected(quoted_sentence("No citation style ", id, ""));
  std::string_view name = id;
  // These two ids share the text of "elsevier-harvard". Errors still name the id that was asked
  // for.
  if (id == "journal-of-hydrology" || id == "environmental-modelling-and-software") name = "elsevier-harvard";
  auto text = builtin_style_text(name);
  if (!text) return std::unexpected(quoted_sentence("No citation style ", id, ""));
  if (is_dependent(*text)) return std::unexpected(quoted_sentence("Citation style ", id, " needs a parent style"));
  LoadedStyle style;
  style.text = std::string(*text);
  // A style without a class attribute counts as not a note style.
  style.note = attribute_of(*text, "style", "class") == "note";
  return style;
}

// Returns the text unchanged when the citation element or its own sort is not found. Otherwise a
// key with macro="author" names-min="3" names-use-first="1" keeps only macro="author".
std::string without_citation_sort_name_limits(std::string_view style) {
  std::string out(style);
  std::size_t citation = out.find("<citation");
  if (citation == std::string::npos) return out;
  std::size_t citation_end = out.find("</citation>", citation);
  std::size_t layout = out.find("<layout", citation);
  // These searches run on past the citation element, so the sort found may belong to a later
  // element; the checks below turn that one away.
  std::size_t sort = out.find("<sort", citation);
  // Only a sort of the citation element itself, before its layout.
  if (sort == std::string::npos || (citation_end != std::string::npos && sort > citation_end) ||
      (layout != std::string::npos && sort > layout))
    return out;
  std::size_t sort_end = out.find("</sort>", sort);
  if (sort_end == std::string::npos) return out;
  std::size_t at = sort;
  // `at` and `sort_end` are offsets into `out`, which shrinks as attributes go, so both must be
  // kept in step with every edit.
  while ((at = out.find("<key", at)) != std::string::npos && at < sort_end) {
    std::size_t close = out.find('>', at);
    if (close == std::string::npos || close > sort_end) break;
    std::string head = out.substr(at, close - at);
    // Keys that sort by a variable have no macro attribute and stay as they are.
    if (head.find(" macro=") != std::string::npos) {
      for (const char* attr : {"names-min", "names-use-first", "names-use-last"}) {
        for (char q : {'"', '\''}) {
          std::string pattern = std::string(" ") + attr + "=" + q;
          std::size_t p = head.find(pattern);
          if (p == std::string::npos) continue;
          std::size_t end = head.find(q, p + pattern.size());
          if (end == std::string::npos) continue;
          // Takes out everything from the leading space to the closing quote, so no double space
          // is left.
          head.erase(p, end + 1 - p);
        }
      }
      // Must run while `close` still holds the old offset: a head cut from 50 to 36 characters
      // moves `sort_end` back by 14. With a stale end the loop could reach keys after this sort.
      sort_end -= (close - at) - head.size();
      out.replace(at, close - at, head);
      // The closing bracket now sits right after the shortened head, and the search goes on from
      // there.
      close = at + head.size();
    }
    at = close;
  }
  return out;
}

}  // namespace quelt::cite
