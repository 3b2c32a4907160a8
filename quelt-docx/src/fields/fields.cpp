/*
 * Turns the text of Word field instructions into decisions: whether an instruction may be kept,
 * what kind of field it makes, and which bookmarks the REF fields of a body name. Most of these
 * split the instruction at white space and compare its first word in upper case. Legacy form-field
 * data takes a second path: it is filtered against a fixed vocabulary first, and the small tag
 * readers then search the resulting text directly instead of parsing it again. Those readers
 * therefore expect data that has been through the filter.
 */
#include "fields/fields.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "cite/field_read.hpp"
#include "model/values.hpp"
#include "xml/attributes.hpp"
#include "xml/filter.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

constexpr std::size_t kMaxRefTargets = 2000;

std::string_view first_word(std::string_view text, std::string_view* rest = nullptr) {
  const auto words = split_white_space(text);
  if (rest) *rest = words.size() > 1 ? text.substr(static_cast<std::size_t>(words[1].data() - text.data())) : "";
  return words.empty() ? std::string_view() : words[0];
}

// Words come from a split at white space, so a quoted argument with a space in it arrives with one
// quote only: "Figure with just the opening quote gives Figure. A word that is a single quote mark
// gives an empty text, which callers treat as no argument.
std::string unquote(std::string_view word) {
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
  else if (!word.empty() && word.front() == '"') word.remove_prefix(1);
  else if (!word.empty() && word.back() == '"') word.remove_suffix(1);
  return std::string(word);
}

}  // namespace

// ---- Field instructions --------------------------------------------------------------------

namespace {

const std::vector<std::string_view> kFieldKeywords = {
    "PAGE", "NUMPAGES", "SECTIONPAGES", "SECTION", "NUMWORDS", "NUMCHARS", "DATE", "TIME", "SAVEDATE", "PRINTDATE",
    "CREATEDATE", "EDITTIME", "FILENAME", "FILESIZE", "AUTHOR", "TITLE", "SUBJECT", "KEYWORDS", "COMMENTS",
    "LASTSAVEDBY", "REVNUM", "TEMPLATE", "DOCPROPERTY", "DOCVARIABLE", "INFO", "USERNAME", "USERINITIALS",
    "USERADDRESS", "MERGEFIELD", "IF", "COMPARE", "STYLEREF", "NOTEREF", "SEQ", "SYMBOL", "QUOTE", "LISTNUM",
    "AUTONUM", "AUTONUMLGL", "AUTONUMOUT", "BARCODE", "PAGEREF", "REF", "GOTOBUTTON", "TA", "TC", "XE", "INDEX", "TOA",
    "TOC", "CITATION", "BIBLIOGRAPHY", "HYPERLINK", "=", "FORMTEXT", "FORMCHECKBOX", "FORMDROPDOWN"};

const std::vector<std::string_view> kRefusedKeywords = {"DDE",     "DDEAUTO",     "LINK",        "EMBED",
                                                        "PRINT",   "IMPORT",      "INCLUDE",     "INCLUDETEXT",
                                                        "INCLUDEPICTURE", "MACROBUTTON", "DATABASE", "RD"};

// Upper case because they are searched for in the upper-cased instruction. The first is two
// backslashes in a row, as at the start of a network path; a single backslash must pass, since it
// opens a field switch.
const std::vector<std::string_view> kFetchMarkers = {"\\\\", "HTTP:", "HTTPS:", "FILE:", "FTP:"};

bool listed(const std::vector<std::string_view>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

// The verdict stays Unknown for an empty text, one over 1000 bytes, or one with a control
// character other than tab. The refused keywords are looked up before the kept ones, and an
// instruction is copied out only with Keep.
FieldCheck check_field_instruction(std::string_view instruction) {
  const std::string_view t = trim_white_space(instruction);
  if (t.empty() || t.size() > 1000) return {};
  std::size_t pos = 0;
  std::size_t keyword_end = std::string_view::npos;
  while (pos < t.size()) {
    const std::size_t at = pos;
    const char32_t c = next_utf8(t, pos);
    if ((c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F)) return {};
    // A quote ends the keyword as white space does, so HYPERLINK directly followed by a quoted
    // target is still read as HYPERLINK. Only the first such place counts.
    if (keyword_end == std::string_view::npos && (is_white_space(c) || c == '"')) keyword_end = at;
  }
  // A formula needs no space after its sign: =SUM(ABOVE) has the keyword "=". If no end was found,
  // the position is still npos and substr takes the whole text.
  std::string keyword = t.front() == '=' ? std::string("=") : ascii_upper(t.substr(0, keyword_end));
  FieldCheck out;
  if (listed(kRefusedKeywords, keyword)) {
    out.verdict = FieldCheck::Verdict::Refused;
    return out;
  }
  const std::string upper = ascii_upper(t);
  // An address is the ordinary argument of HYPERLINK, so the markers do not count against it here.
  // In other fields one marker anywhere is enough: a QUOTE field whose text holds "file:" is
  // refused, although QUOTE is a listed keyword.
  if (keyword != "HYPERLINK") {
    for (std::string_view marker : kFetchMarkers) {
      if (upper.find(marker) != std::string::npos) {
        out.verdict = FieldCheck::Verdict::Refused;
        return out;
      }
    }
  }
  // A keyword in neither list leaves the verdict Unknown, which callers can tell apart from
  // Refused.
  if (listed(kFieldKeywords, keyword)) {
    out.verdict = FieldCheck::Verdict::Keep;
    out.instruction = std::string(t);
  }
  return out;
}

std::optional<std::string> form_field_kind(std::string_view instruction) {
  const std::string word = ascii_upper(first_word(instruction));
  if (word == "FORMTEXT") return "text";
  if (word == "FORMCHECKBOX") return "check";
  if (word == "FORMDROPDOWN") return "drop";
  return std::nullopt;
}

// Citation and bibliography fields are tested first, on the whole instruction; the rest is decided
// by the keyword and the first argument. An instruction that fits no branch, or lacks the argument
// its branch needs, stays Other with empty texts.
FieldKind classify_field(std::string_view instruction) {
  using K = FieldKind::Kind;
  FieldKind out;
  if (is_citation_field(instruction)) {
    out.kind = K::Citation;
    return out;
  }
  if (is_bibliography_field(instruction)) {
    out.kind = K::Bibliography;
    return out;
  }
  const auto words = split_white_space(instruction);
  if (words.empty()) return out;
  const std::string keyword = ascii_upper(words[0]);
  const std::string argument = words.size() > 1 ? unquote(words[1]) : std::string();
  // Switches are compared as whole words and with case, so \p is found only where it stands alone
  // between white space.
  auto has_word = [&](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };
  // An argument of quotes alone ("") names nothing.
  if (keyword == "HYPERLINK" && !argument.empty() && !argument.starts_with('\\')) {
    out.kind = K::Link;
    out.value = argument;
  } else if (keyword == "PAGEREF" && !argument.empty()) {
    out.kind = K::Ref;
    out.value = argument;
    out.show = "page";
  } else if (keyword == "TOC") {
    // With one of these switches Word builds the list from captions or TC entries, not just from
    // headings, so the field is not taken as a contents list and stays Other.
    if (!(has_word("\\c") || has_word("\\f") || has_word("\\l") || has_word("\\a"))) out.kind = K::Contents;
  } else if (keyword == "SEQ" && words.size() > 1) {
    const std::string id = ascii_lower(argument);
    std::string label;
    // The counter's name is matched by its beginning, without case. SEQ Abbildung \* ARABIC has
    // the id "abbildung", so the value becomes "figure" while the name keeps "Abbildung" as
    // written. A counter with another beginning leaves the field Other.
    if (id.size() >= 3 && (id.starts_with("fig") || id.starts_with("abb"))) label = "figure";
    else if (id.size() >= 3 && id.starts_with("tab")) label = "table";
    else if ((id.size() >= 3 && id.starts_with("eq")) || id == "eq") label = "equation";
    if (!label.empty()) {
      out.kind = K::Caption;
      out.value = label;
      out.name = argument;
    }
  } else if (keyword == "REF" && !argument.empty() && !argument.starts_with('\\')) {
    out.kind = K::Ref;
    out.value = argument;
    // The first match wins: a REF with both \p and \r shows the position. With none of these
    // switches the display word stays empty.
    if (has_word("\\p")) out.show = "position";
    else if (has_word("\\r") || has_word("\\n") || has_word("\\w")) out.show = "hnumber";
  }
  return out;
}

bool is_safe_link_target(std::string_view target) {
  const std::string_view t = trim_white_space(target);
  // A lone "#" names no anchor and fails.
  if (t.starts_with('#')) return t.size() > 1;
  const std::size_t colon = t.find(':');
  // Without a colon there is no scheme to check, so a relative path is turned down. Schemes are
  // matched against a list of what is allowed, which means a new one stays out until it is added
  // here.
  if (colon == std::string_view::npos) return false;
  const std::string scheme = ascii_lower(t.substr(0, colon));
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

// ---- Legacy form fields ----------------------------------------------------------------------

namespace {

// Each allowed element with the attributes it may carry. An empty list, as for w:checkBox, means
// the element is kept only without attributes. The table is built at the first call and shared
// afterwards.
const std::map<std::string_view, std::vector<std::string_view>>& form_field_elements() {
  static const std::map<std::string_view, std::vector<std::string_view>> table = {
      {"w:name", {"w:val"}},       {"w:label", {"w:val"}},      {"w:tabIndex", {"w:val"}},
      {"w:enabled", {"w:val"}},    {"w:calcOnExit", {"w:val"}}, {"w:helpText", {"w:type", "w:val"}},
      {"w:statusText", {"w:type", "w:val"}}, {"w:checkBox", {}}, {"w:size", {"w:val"}},
      {"w:sizeAuto", {"w:val"}},   {"w:default", {"w:val"}},    {"w:checked", {"w:val"}},
      {"w:ddList", {}},            {"w:result", {"w:val"}},     {"w:listEntry", {"w:val"}},
      {"w:textInput", {}},         {"w:type", {"w:val"}},       {"w:maxLength", {"w:val"}},
      {"w:format", {"w:val"}}};
  return table;
}

// The attributes of an allowed element, vetted and re-escaped; none refuses.
std::optional<std::string> vetted_attributes(const XmlEvent& e, const std::vector<std::string_view>& allowed) {
  std::string out;
  XmlAttributes attrs(e);
  XmlAttribute a;
  for (;;) {
    const auto step = attrs.next(a);
    if (step == XmlAttributes::Step::End) break;
    if (step == XmlAttributes::Step::Malformed) return std::nullopt;
    if (std::find(allowed.begin(), allowed.end(), a.name) == allowed.end()) return std::nullopt;
    // Unescaped before the check, so a character written as a reference meets the same test as one
    // written plainly.
    const std::string value = xml_unescape_b(a.value);
    if (!is_plain_attribute_value(value, 300, false)) return std::nullopt;
    append_attribute(out, a.name, value);
  }
  return out;
}

// The vocabulary of legacy form-field data: the root is written bare, the macros
// Word would run are left out.
class FormDataFilter : public XmlElementFilter {
 public:
  XmlFilterStep element(const XmlEvent& e, std::size_t depth) override {
    if (depth == 0) return e.name == "w:ffData" ? XmlFilterStep::Keep : XmlFilterStep::Refuse;
    if (e.name == "w:entryMacro" || e.name == "w:exitMacro") return XmlFilterStep::Skip;
    // An element outside the table refuses the data instead of being dropped as the macros are.
    return form_field_elements().contains(e.name) ? XmlFilterStep::Keep : XmlFilterStep::Refuse;
  }
  std::optional<std::string> attributes(const XmlEvent& e, std::size_t depth) override {
    if (depth == 0) return std::string();
    // The lookup relies on element() having kept this name before; at() throws for a name outside
    // the table.
    return vetted_attributes(e, form_field_elements().at(e.name));
  }
};

std::size_t count_of(std::string_view text, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// The value of the first "w:val=" mark in a tag, up to the next quote or mark.
std::optional<std::string_view> tag_value(std::string_view tag) {
  constexpr std::string_view mark = "w:val=\"";
  const std::size_t at = tag.find(mark);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = tag.substr(at + mark.size());
  // A failed find gives npos, the largest value, so the minimum passes over it and the size of the
  // rest is the upper bound.
  std::size_t end = std::min({rest.find('"'), rest.find(mark), rest.size()});
  return rest.substr(0, end);
}

std::optional<std::string_view> find_tag(std::string_view ffdata, std::string_view name) {
  const std::size_t at = ffdata.find("<" + std::string(name));
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t close = ffdata.find('>', at);
  if (close == std::string_view::npos) return std::nullopt;
  return ffdata.substr(at, close - at);
}

}  // namespace

std::optional<std::string> sanitise_ffdata(std::string_view data) {
  FormDataFilter filter;
  auto out = filter_xml_element(data, 16000, filter);
  if (!out || count_of(*out, "<w:listEntry") > 25) return std::nullopt;
  if (*out == "<w:ffData/>") return "<w:ffData></w:ffData>";  // the form stored pages carry
  return out;
}

std::optional<std::string> read_ffdata_val(std::string_view ffdata, std::string_view name) {
  const auto tag = find_tag(ffdata, name);
  if (!tag) return std::nullopt;
  const auto value = tag_value(*tag);
  if (!value) return std::nullopt;
  return xml_unescape_b(*value);
}

// Three answers: none if the element is absent, so that the caller can fall back to another one;
// true if it is there without a value, as in <w:checked/>; otherwise true unless the value is
// "false", "off" or "0".
std::optional<bool> read_ffdata_flag(std::string_view ffdata, std::string_view name) {
  const auto tag = find_tag(ffdata, name);
  if (!tag) return std::nullopt;
  const auto value = tag_value(*tag);
  if (!value) return true;
  return !(*value == "false" || *value == "off" || *value == "0");
}

// For a drop-down, w:result gives a zero-based index into the entries, and w:default stands in
// when there is no result. With three entries, "2" shows the third. A value that does not parse
// counts as 0, and an index past the last entry shows nothing.
std::string form_field_shown_text(std::string_view kind, std::string_view ffdata) {
  if (kind == "drop") {
    auto chosen = read_ffdata_val(ffdata, "w:result");
    if (!chosen) chosen = read_ffdata_val(ffdata, "w:default");
    std::uint64_t index = 0;
    if (chosen) {
      std::string_view v = *chosen;
      if (v.starts_with('+')) v.remove_prefix(1);
      if (auto n = parse_decimal<std::uint64_t>(v, false)) index = *n;
    }
    std::vector<std::string> entries;
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = ffdata.find("<w:listEntry", from);
      if (at == std::string_view::npos) break;
      std::size_t close = ffdata.find('>', at);
      // A tag that is never closed runs to the end of the data; the next search then starts there,
      // finds nothing and ends the loop.
      if (close == std::string_view::npos) close = ffdata.size();
      const auto value = tag_value(ffdata.substr(at, close - at));
      // An entry without a value still takes its place in the list, else the index would point at
      // the wrong one of the entries after it.
      entries.push_back(value ? xml_unescape_b(*value) : std::string());
      from = close;
    }
    return index < entries.size() ? entries[index] : std::string();
  }
  if (kind == "check") {
    auto state = read_ffdata_flag(ffdata, "w:checked");
    if (!state) state = read_ffdata_flag(ffdata, "w:default");
    return state.value_or(false) ? "\u2612" : "\u2610";
  }
  // An empty default is treated like a missing one: both show five en spaces, so the field keeps a
  // visible width.
  if (auto text = read_ffdata_val(ffdata, "w:default"); text && !text->empty()) return *text;
  return "\u2002\u2002\u2002\u2002\u2002";
}

// ---- The REF bookmarks of a body ------------------------------------------------------------

// The REF bookmarks of the body, from its instructions as the reader sees them:
// instructions split over several runs are joined first.
std::unordered_set<std::string> ref_targets_of(std::string_view document_xml) {
  std::unordered_set<std::string> out;
  XmlReader reader(document_xml);
  // One instruction text for each field still open, the innermost last. Instruction text goes to
  // the innermost, so a field nested in another's instruction does not mix with it.
  std::vector<std::string> open;
  bool in_instr = false;
  auto take = [&](std::string_view instruction) {
    if (out.size() >= kMaxRefTargets) return;
    const auto words = split_white_space(instruction);
    if (words.size() > 1 && equals_ignoring_ascii_case(words[0], "REF")) out.insert(unquote(words[1]));
  };
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) break;
    if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) {
      if (e.name == "w:fldChar") {
        const std::string type = attr_value(e, "w:fldCharType").value_or("");
        if (type == "begin") {
          if (open.size() < kMaxOpenFields) open.push_back({});
        } else if ((type == "separate" || type == "end") && !open.empty()) {
          // The instruction is complete at the separator, or at the end mark if the field has no
          // result. Clearing it at the separator keeps the end mark from taking it a second time.
          take(open.back());
          open.back().clear();
          if (type == "end") open.pop_back();
        }
      } else if (e.name == "w:fldSimple") {
        take(attr_value(e, "w:instr").value_or(""));
      } else if (e.name == "w:instrText" && e.kind == XmlEventKind::Start) {
        // Set for a start tag only: an empty element holds no text, and the flag is lowered by an
        // end tag.
        in_instr = true;
      }
    } else if (e.kind == XmlEventKind::End && e.name == "w:instrText") {
      in_instr = false;
    } else if (in_instr && !open.empty() && e.kind == XmlEventKind::Text) {
      open.back() += e.body;
    } else if (in_instr && !open.empty() && e.kind == XmlEventKind::Reference) {
      // References such as &quot; come as events of their own and must be joined in, or a quoted
      // bookmark name would lose its quotes or characters.
      open.back() += xml_reference_text(e.name);
    }
  }
  return out;
}

}  // namespace quelt::docx
