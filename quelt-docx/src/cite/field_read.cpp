/*
 * Recognises the field instructions that reference managers leave in a Word file and turns one
 * citation field into the works it cites, each with a CSL item and a key. The field tests share
 * one normaliser, which gives the upper-cased words after the leading "ADDIN". A citation takes
 * one of two paths: JSON inside the instruction, or EndNote XML that stands in the instruction or
 * is decoded from the field data. Both paths end in FoundItem values and share the fallback key
 * for works without a stronger identity. A separate reader takes the citation style's id from the
 * custom document properties.
 */
#include "cite/field_read.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/utf8.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

using json::Value;
using Item = std::map<std::string, Value>;

// Length of the white-space character at `at`, 0 when there is none.
std::size_t white_at(std::string_view text, std::size_t at) {
  std::size_t next = at;
  // next_utf8 moves `next` past the character, so the difference is its length in bytes, which is
  // what callers add to their position.
  const char32_t c = container::next_utf8(text, next);
  return container::is_white_space(c) ? next - at : 0;
}

// Steps over whole UTF-8 characters; a text of nothing but white space gives an empty view. The
// result points into `text` and must not outlive it.
std::string_view skip_white(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t n = white_at(text, at);
    if (n == 0) break;
    at += n;
  }
  return text.substr(at);
}

bool starts(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }

// The root locale keeps the result the same whatever language the machine is set to. Fallback keys
// are built from it, so a locale-dependent "I" would give one title two different keys.
std::string unicode_lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace

// For example, " addin zotero_item {"a":1}" gives "ZOTERO_ITEM {"A":1}". The upper-casing reaches
// the JSON too, so the result serves only to test how an instruction begins; JSON has to be read
// from the instruction itself.
std::string field_instruction_words(std::string_view instruction) {
  std::string_view rest = skip_white(instruction);
  if (rest.size() < 5) return {};
  for (std::size_t i = 0; i < 5; ++i) {
    char c = rest[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != "ADDIN"[i]) return {};
  }
  std::string words(skip_white(rest.substr(5)));
  for (char& c : words)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return words;
}

// "EN.CITE.DATA" also begins with "EN.CITE", so the longer name has to be ruled out explicitly.
bool is_endnote_cite_field(std::string_view instruction) {
  const std::string w = field_instruction_words(instruction);
  return starts(w, "EN.CITE") && !starts(w, "EN.CITE.DATA");
}

bool is_citation_field(std::string_view instruction) {
  const std::string w = field_instruction_words(instruction);
  // Decides every EndNote instruction here, so a data field is refused before the other names are
  // tried.
  if (starts(w, "EN.CITE")) return !starts(w, "EN.CITE.DATA");
  return starts(w, "ZOTERO_ITEM") || starts(w, "CSL_CITATION") || starts(w, "MENDELEY CITATION");
}

bool is_bibliography_field(std::string_view instruction) {
  const std::string w = field_instruction_words(instruction);
  return starts(w, "ZOTERO_BIBL") || starts(w, "MENDELEY BIBLIOGRAPHY") || starts(w, "EN.REFLIST");
}

bool is_endnote_data_field(std::string_view instruction) { return starts(field_instruction_words(instruction), "EN.CITE.DATA"); }

// Accepts a null pointer, so the result of a member lookup can be passed straight in. A locator
// written as the number 12 and one written as " 12 " both give "12"; booleans, arrays and objects
// give an empty text.
std::string json_value_text(const Value* value) {
  if (!value) return {};
  if (value->is_number()) return json::to_string(*value);
  if (value->is_string()) return std::string(container::trim_white_space(value->as_string()));
  return {};
}

// Identifies a work by its own data when the field gives no address or record number. A DOI wins
// over a title, and a blank DOI counts as none: " 10.1000/ABC " becomes "doi:10.1000/abc".
std::string fallback_key(const Item& item) {
  if (auto doi = item.find("DOI"); doi != item.end() && doi->second.is_string()) {
    std::string d(container::trim_white_space(doi->second.as_string()));
    if (!d.empty()) {
      for (char& c : d)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      return "doi:" + d;
    }
  }
  if (auto title = item.find("title"); title != item.end() && title->second.is_string()) {
    std::string t(container::trim_white_space(title->second.as_string()));
    if (!t.empty()) {
      std::string key = "title:" + unicode_lower(t) + "|";
      // The date separates works that share a title. Without one the key simply ends in "|".
      if (auto issued = item.find("issued"); issued != item.end()) key += json::to_string(issued->second);
      return key;
    }
  }
  return {};
}

// Gives an empty text for empty or all-white input, and nothing only when the data cannot be
// decoded, so callers can tell the two apart.
std::optional<std::string> decode_endnote_data(std::string_view field_data) {
  std::string text;
  for (std::size_t at = 0; at < field_data.size();) {
    std::size_t n = white_at(field_data, at);
    if (n) {
      at += n;
      continue;
    }
    // White space is dropped before decoding, so line breaks inside the data do not matter and the
    // piece search below sees one unbroken text.
    text += field_data[at++];
  }
  if (text.empty()) return std::string();
  std::string bytes;
  if (container::base64_decode(text, bytes)) return container::utf8_lossy(bytes);
  // Word splits long data into pieces, each padded on its own.
  if (text.size() > 200000) return std::nullopt;
  // Everything outside the base64 alphabet ends the attempt before any piece is cut.
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '='))
      return std::nullopt;
  bytes.clear();
  std::size_t start = 0;
  // Each piece ends after its run of "=". With "QUI=Qw==" the first "=" is at 3, so the pieces are
  // "QUI=" and "Qw==", giving "AB" and "C". A last piece without padding runs to the end of the
  // text. `end` is always past `start`, so the loop moves on each time.
  while (start < text.size()) {
    std::size_t eq = text.find('=', start);
    std::size_t end = text.size();
    if (eq != std::string::npos) {
      end = eq;
      while (end < text.size() && text[end] == '=') ++end;
    }
    std::string piece;
    if (!container::base64_decode(std::string_view(text).substr(start, end - start), piece)) return std::nullopt;
    bytes += piece;
    start = end;
  }
  // Converted only after all pieces are joined, because a multi-byte character may begin in one
  // piece and end in the next.
  return container::utf8_lossy(bytes);
}

namespace {

// The raw text of a tag's attribute, as written (its references not decoded).
std::optional<std::string_view> raw_attribute(std::string_view body, std::string_view name) {
  // Looks for `name` as a whole word followed by "=". In `style rename="a" name="b"` the search
  // for "name" first hits the end of "rename", rejects it because no white space stands before it,
  // and goes on to return "b". The view points into `body`.
  std::size_t at = 0;
  while ((at = body.find(name, at)) != std::string_view::npos) {
    const bool starts_word = at == 0 || body[at - 1] == ' ' || body[at - 1] == '\t' || body[at - 1] == '\n' || body[at - 1] == '\r';
    std::size_t p = at + name.size();
    while (p < body.size() && (body[p] == ' ' || body[p] == '\t' || body[p] == '\n' || body[p] == '\r')) ++p;
    if (!starts_word || p >= body.size() || body[p] != '=') {
      at += name.size();
      continue;
    }
    ++p;
    while (p < body.size() && (body[p] == ' ' || body[p] == '\t' || body[p] == '\n' || body[p] == '\r')) ++p;
    // A value without an opening or closing quote ends the search with nothing.
    if (p >= body.size() || (body[p] != '"' && body[p] != '\'')) return std::nullopt;
    const char q = body[p];
    const std::size_t end = body.find(q, p + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return body.substr(p + 1, end - p - 1);
  }
  return std::nullopt;
}

// "ZOTERO_PREF_" and a decimal number (an optional "+", at most 4294967295).
std::optional<std::uint32_t> zotero_piece(std::string_view name) {
  constexpr std::string_view kPrefix = "ZOTERO_PREF_";
  if (!starts(name, kPrefix)) return std::nullopt;
  std::string_view digits = name.substr(kPrefix.size());
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  // The limit is checked after every digit, so `n` is at most 4294967295 before each
  // multiplication and the 64-bit sum cannot overflow however many digits follow.
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > 4294967295u) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

}  // namespace

// Collects the numbered Zotero pieces and the Mendeley property in one pass, then picks the style
// address and cuts it down to its last path segment.
std::optional<std::string> read_mendeley_fields(std::string_view custom_properties) {
  XmlReaderOptions options;
  options.max_depth = 64;
  XmlReader reader(custom_properties, options);
  std::vector<std::pair<std::uint32_t, std::string>> pieces;
  std::optional<std::string> mendeley;
  // Also serves as the flag for being inside a property: set at its start tag, reset at its end
  // tag, and text outside is ignored.
  std::optional<std::string> name;
  std::string value;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    // Drops a namespace prefix, so "op:property" and "property" are treated alike.
    const std::string_view local = e.name.substr(e.name.find(':') == std::string_view::npos ? 0 : e.name.find(':') + 1);
    if (e.kind == XmlEventKind::Start && local == "property") {
      auto raw = raw_attribute(e.body, "name");
      name = std::string(raw ? *raw : std::string_view());
      value.clear();
    } else if (e.kind == XmlEventKind::End && local == "property" && name) {
      if (auto n = zotero_piece(*name)) pieces.emplace_back(*n, value);
      else if (*name == "Mendeley Citation Style_1") mendeley = std::string(container::trim_white_space(value));
      name.reset();
    } else if (name && e.kind == XmlEventKind::Text) {
      // Text may arrive in several events with references between them, so it is appended rather
      // than assigned.
      value += xml_unescape(e.body);
    } else if (name && e.kind == XmlEventKind::Reference) {
      value += xml_reference_text(e.name);
    }
  }
  // The pieces are put in numeric order, so 10 comes after 2 whatever the order in the file.
  // Pieces with equal numbers keep their file order.
  std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string joined;
  // Joined before the search because the style tag may be split across two pieces.
  for (const auto& [n, text] : pieces) joined += text;
  std::string address;
  constexpr std::string_view kStyle = "<style id=\"";
  // A style tag in the Zotero pieces wins over the Mendeley property, even when its id turns out
  // to be empty; the result is then nothing.
  if (const std::size_t at = joined.find(kStyle); at != std::string::npos) {
    const std::size_t start = at + kStyle.size();
    const std::size_t end = joined.find('"', start);
    address = joined.substr(start, end == std::string::npos ? std::string::npos : end - start);
  } else if (mendeley) {
    address = *mendeley;
  } else {
    return std::nullopt;
  }
  while (!address.empty() && address.back() == '/') address.pop_back();
  // Trailing slashes are gone by now, so an address ending in "styles/apa/" gives "apa" and not an
  // empty segment. An address without a slash is taken whole.
  const std::size_t slash = address.rfind('/');
  std::string id(container::trim_white_space(slash == std::string::npos ? address : address.substr(slash + 1)));
  if (id.empty()) return std::nullopt;
  return id;
}

namespace {

// EndNote's reference type names and the CSL types they become. Names are matched exactly, and
// complete_record uses "article" for a type that is not listed.
constexpr std::pair<std::string_view, std::string_view> kEndNoteTypes[] = {
    {"Journal Article", "article-journal"},   {"Electronic Article", "article-journal"},
    {"Magazine Article", "article-magazine"}, {"Newspaper Article", "article-newspaper"},
    {"Book", "book"},                         {"Edited Book", "book"},
    {"Electronic Book", "book"},              {"Book Section", "chapter"},
    {"Electronic Book Section", "chapter"},   {"Conference Paper", "paper-conference"},
    {"Conference Proceedings", "paper-conference"}, {"Thesis", "thesis"},
    {"Report", "report"},                     {"Government Document", "report"},
    {"Patent", "patent"},                     {"Manuscript", "manuscript"},
    {"Unpublished Work", "manuscript"},       {"Computer Program", "software"},
    {"Dataset", "dataset"},                   {"Web Page", "webpage"},
    {"Map", "map"},
};

constexpr std::string_view kDoiResolver = "https://doi.org/";

// Splits at the first comma: "Smith, J., Jr." gives family "Smith" and given "J., Jr.". A name
// without a comma, such as an organisation's, is kept whole as a literal, and "Smith," gets no
// given name.
Value endnote_name(std::string_view text) {
  const std::string_view t = container::trim_white_space(text);
  const std::size_t comma = t.find(',');
  std::vector<json::Member> members;
  if (comma == std::string_view::npos) {
    members.emplace_back("literal", Value(std::string(t)));
  } else {
    members.emplace_back("family", Value(std::string(container::trim_white_space(t.substr(0, comma)))));
    const std::string_view given = container::trim_white_space(t.substr(comma + 1));
    if (!given.empty()) members.emplace_back("given", Value(std::string(given)));
  }
  return Value::object(std::move(members));
}

// The first four characters as a signed decimal number (the sign counts as one of them).
std::optional<std::int64_t> endnote_year(std::string_view text) {
  const std::string_view t = container::trim_white_space(text);
  if (t.size() < 4) return std::nullopt;
  // "2004 Mar" gives 2004 and "-044" gives -44, while "98" is too short and "c. 1900" fails on its
  // first character.
  std::string_view four = t.substr(0, 4);
  bool negative = false;
  if (four.front() == '+' || four.front() == '-') {
    negative = four.front() == '-';
    four.remove_prefix(1);
  }
  if (four.empty()) return std::nullopt;
  std::int64_t n = 0;
  for (char c : four) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return negative ? -n : n;
}

// What one Cite element has given so far. `fields` is keyed by parent and element name, such as
// "titles/title".
struct EndNoteCite {
  std::map<std::string, std::string> fields;
  std::vector<std::string> authors, editors;
  std::string url, database_id, ref_type;
};

// Builds the CSL item once the whole Cite has been read. A title is required; other missing fields
// are left out of the item rather than stored empty.
std::optional<FoundItem> complete_record(const EndNoteCite& c) {
  auto field = [&](std::string_view path) -> std::string {
    auto it = c.fields.find(std::string(path));
    return it == c.fields.end() ? std::string() : it->second;
  };
  const std::string title = field("titles/title");
  if (title.empty()) return std::nullopt;
  FoundItem item;
  std::string type = "article";
  const std::string ref(container::trim_white_space(c.ref_type));
  for (const auto& [name, csl] : kEndNoteTypes)
    if (name == ref) type = std::string(csl);
  item.csl["title"] = Value(title);
  std::string container_title = field("titles/secondary-title");
  if (container_title.empty()) container_title = field("periodical/full-title");
  if (!container_title.empty()) item.csl["container-title"] = Value(container_title);
  std::string year = field("dates/year");
  // The record's own year comes first; the year stated directly under Cite fills in when there is
  // none.
  if (year.empty()) year = field("Cite/Year");
  if (!year.empty())
    if (auto y = endnote_year(year))
      item.csl["issued"] = Value::object({{"date-parts", Value::array({Value::array({Value(*y)})})}});
  // The values stay texts, so volume 12 is stored as the string "12".
  for (auto [path, name] : {std::pair{"record/pages", "page"}, {"record/volume", "volume"}, {"record/number", "issue"},
                            {"record/publisher", "publisher"}, {"record/pub-location", "publisher-place"}}) {
    const std::string v = field(path);
    if (!v.empty()) item.csl[name] = Value(v);
  }
  std::string doi = field("record/electronic-resource-num");
  while (doi.starts_with(kDoiResolver)) doi.erase(0, kDoiResolver.size());
  if (!doi.empty()) item.csl["DOI"] = Value(doi);
  const std::string isbn = field("record/isbn");
  if (!isbn.empty()) {
    // EndNote keeps both numbers in one field. A journal article's is taken as an ISSN, as is one
    // shaped like "1234-5678": nine characters with a hyphen at index 4.
    const bool issn = type == "article-journal" || (isbn.size() == 9 && isbn[4] == '-');
    item.csl[issn ? "ISSN" : "ISBN"] = Value(isbn);
  }
  if (!c.url.empty()) item.csl["URL"] = Value(c.url);
  auto names = [](const std::vector<std::string>& list) {
    std::vector<Value> out;
    for (const auto& n : list) out.push_back(endnote_name(n));
    return Value::array(std::move(out));
  };
  if (!c.authors.empty()) item.csl["author"] = names(c.authors);
  if (!c.editors.empty()) item.csl["editor"] = names(c.editors);
  item.csl["type"] = Value(type);
  const std::string number = field("record/rec-number");
  // The record number is unique only within its database, so the database id is part of the key.
  item.key = !number.empty() ? "endnote:" + c.database_id + ":" + number : fallback_key(item.csl);
  if (item.key.empty()) return std::nullopt;
  return item;
}

}  // namespace

// Keeps a stack of open elements and files each text under its parent's name when the element
// closes. A work is added at the end tag of its Cite, so those completed before the reader stops
// are kept.
std::vector<FoundItem> read_endnote_record(std::string_view text) {
  XmlReaderOptions options;
  options.max_depth = 64;
  XmlReader reader(text, options);
  std::vector<FoundItem> items;
  std::vector<std::string> open;
  std::string gathered;
  EndNoteCite cite;
  auto is_open = [&](std::string_view name) { return std::find(open.begin(), open.end(), name) != open.end(); };
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::Start) {
      const std::string name(e.name);
      if (name == "key" && cite.database_id.empty()) {
        if (auto id = raw_attribute(e.body, "db-id")) cite.database_id = container::utf8_lossy(*id);
      } else if (name == "Cite") {
        // Starts afresh so that nothing from the previous work leaks into this one.
        cite = EndNoteCite{};
      } else if (name == "ref-type") {
        if (auto type = raw_attribute(e.body, "name")) cite.ref_type = container::utf8_lossy(*type);
      }
      // EndNote wraps runs of text in style elements. Leaving the gathered text alone here, and
      // skipping their end tags below, makes "On " and "Growth" in two runs come out as the one
      // title "On Growth".
      if (name != "style") gathered.clear();
      open.push_back(name);
    } else if (e.kind == XmlEventKind::Text) {
      gathered += xml_unescape(container::utf8_lossy(e.body));
    } else if (e.kind == XmlEventKind::Reference) {
      gathered += xml_reference_text(e.name);
    } else if (e.kind == XmlEventKind::End) {
      const std::string name(e.name);
      if (!open.empty()) open.pop_back();
      // Read after the pop, so it names the enclosing element and not the one just closed.
      const std::string parent = open.empty() ? std::string() : open.back();
      if (name == "style") continue;
      const std::string value(container::trim_white_space(gathered));
      if (name == "url" && cite.url.empty()) {
        cite.url = value;
      } else if (name == "Cite") {
        if (auto item = complete_record(cite)) items.push_back(std::move(*item));
      } else if (name == "author" && parent == "authors" && (is_open("secondary-authors") || is_open("contributors"))) {
        (is_open("secondary-authors") ? cite.editors : cite.authors).push_back(value);
      } else if (!value.empty()) {
        // The first value for a path wins; a later element with the same parent and name is
        // ignored.
        cite.fields.try_emplace(parent + "/" + name, value);
      }
      // Keeps a child's text from being counted as its parent's when the parent closes.
      gathered.clear();
    }
  }
  return items;
}

// The instruction decides the path: an EndNote instruction, or one without a "{", is read as XML,
// and the rest as CSL JSON starting at the first brace. An empty list is never returned; it
// becomes nothing.
std::optional<std::vector<FoundItem>> read_csl_citation_json(std::string_view instruction, std::string_view field_data) {
  const std::string_view text = skip_white(instruction);
  const std::string words = field_instruction_words(instruction);
  const std::size_t brace = text.find('{');
  auto endnote = [](std::string_view from) -> std::optional<std::vector<FoundItem>> {
    auto items = read_endnote_record(from);
    if (items.empty()) return std::nullopt;
    return items;
  };
  if (brace == std::string_view::npos || starts(words, "EN.CITE")) {
    // XML written in the instruction is preferred, and the field data is decoded only when there
    // is none.
    if (auto at = text.find("<EndNote"); at != std::string_view::npos) return endnote(text.substr(at));
    auto decoded = decode_endnote_data(field_data);
    if (!decoded) return std::nullopt;
    if (auto at = decoded->find("<EndNote"); at != std::string::npos) return endnote(std::string_view(*decoded).substr(at));
    return std::nullopt;
  }
  std::size_t offset = 0;
  json::ParseOptions options;
  options.max_depth = kFieldJsonDepth;
  auto parsed = json::parse_at(text.substr(brace), offset, 0, options);
  if (!parsed) return std::nullopt;
  const Value* elements = parsed->find("citationItems");
  if (!elements || !elements->is_array()) return std::nullopt;
  std::vector<FoundItem> found;
  for (const Value& element : elements->items()) {
    if (!element.is_object()) continue;
    std::vector<std::string> uris;
    const Value* u = element.find("uris");
    // The singular "uri" is read only when "uris" is absent; either may hold a list or a single
    // text.
    if (!u) u = element.find("uri");
    if (u && u->is_array()) {
      for (const Value& one : u->items())
        if (one.is_string()) uris.push_back(one.as_string());
    } else if (u && u->is_string()) {
      uris.push_back(u->as_string());
    }
    FoundItem item;
    if (const Value* data = element.find("itemData"); data && data->is_object())
      for (const auto& [k, v] : data->members()) item.csl.insert_or_assign(k, v);
    // The work is identified by `key`, so the embedded id is not carried along in the CSL item.
    item.csl.erase("id");
    for (const char* role : {"author", "editor", "translator", "container-author"}) {
      auto names = item.csl.find(role);
      if (names == item.csl.end() || !names->second.is_array()) continue;
      // Trims the name parts in place, so stray spaces do not make one person look like two.
      for (Value& name : names->second.items()) {
        if (!name.is_object()) continue;
        for (auto& [k, v] : name.members())
          if ((k == "family" || k == "given" || k == "literal") && v.is_string())
            v = Value(std::string(container::trim_white_space(v.as_string())));
      }
    }
    // An address in the user's library wins wherever it stands in the list, since it alone gives
    // the library id. Next comes the first URI, then a key made from the item's data.
    auto own = std::find_if(uris.begin(), uris.end(), [](const std::string& s) { return starts(s, kItemAddressPrefix); });
    if (own != uris.end()) {
      item.library_id = own->substr(kItemAddressPrefix.size());
      item.key = "olvar:" + *item.library_id;
    } else if (!uris.empty()) {
      item.key = uris.front();
    } else {
      item.key = fallback_key(item.csl);
    }
    // A work that nothing can identify is left out, while the others in the same citation are
    // kept.
    if (item.key.empty()) continue;
    std::string locator = json_value_text(element.find("locator"));
    if (!locator.empty()) {
      item.locator = locator;
      // The label is read only alongside a locator, which keeps the two set together; a locator
      // without a kind counts as a page.
      item.label = json_value_text(element.find("label"));
      if (item.label.empty()) item.label = "page";
      if (item.label == "sub verbo") item.label = "sub-verbo";  // Zotero's spelling of the term
    }
    found.push_back(std::move(item));
  }
  if (found.empty()) return std::nullopt;
  return found;
}

}  // namespace quelt::docx
