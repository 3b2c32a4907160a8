/*
 * Writes and reads the descriptive metadata of documents: who made a file, with what program and
 * when. The stamping functions put a generator into a JSON manifest or an HTML head, the `write_`
 * functions build whole XMP and OOXML property texts, and `read_core_properties` takes creator and
 * creation time back out of core.xml through `CoreScanner`. `format_meta_value` turns ISO-style
 * times into PDF date form, and the reader and the writers also use it as the test for a usable
 * creation time. Texts from callers go through one escaping routine before they enter markup.
 */
#include "meta.hpp"

#include <algorithm>
#include <vector>

#include "ascii.hpp"
#include "utf8.hpp"

namespace quelt::container {

namespace {

using quelt::json::Value;

constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kPdf = "http://ns.adobe.com/pdf/1.3/";
constexpr std::string_view kXmp = "http://ns.adobe.com/xap/1.0/";
// Compared as well as written: `CoreScanner::wanted` matches this and `kDcTerms` byte for byte, so
// a changed character would stop the import from finding its fields.
constexpr std::string_view kDc = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kXmpMM = "http://ns.adobe.com/xap/1.0/mm/";
constexpr std::string_view kStEvt = "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#";
constexpr std::string_view kCoreProperties = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr std::string_view kDcTerms = "http://purl.org/dc/terms/";
constexpr std::string_view kDcmiType = "http://purl.org/dc/dcmitype/";
constexpr std::string_view kXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kExtendedProperties =
    "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
constexpr std::string_view kDocPropsVTypes = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Replaces the first member with this key in place, so that it keeps its position and no second
// one is added.
void set_member(Value& object, std::string_view key, Value value) {
  for (auto& [k, v] : object.members()) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  object.push(std::string(key), std::move(value));
}

// ---------------------------------------------------------------- HTML meta scan

// The end (index of ">") of the tag whose name ends before `from`, skipping quoted
// values; npos when it never closes.
std::size_t tag_end(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = text.find(c, i + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      // Jumping to the closing quote keeps a ">" inside a value from ending the tag, as in
      // content="a>b".
      i = close;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

// Tells "head" and "meta" tags from longer names such as "header" and "metadata". Text that stops
// right after the name is no tag.
bool ends_tag_name(std::string_view text, std::size_t at) {
  return at < text.size() && (is_html_space(text[at]) || text[at] == '/' || text[at] == '>');
}

// Whether the attributes of text[from, end) make the tag a generator meta: the first
// attribute called "name" (any case) decides.
bool is_generator_meta(std::string_view text, std::size_t from, std::size_t end) {
  std::size_t i = from;
  while (i < end) {
    while (i < end && (is_html_space(text[i]) || text[i] == '/' || text[i] == '>')) ++i;
    if (i >= end) break;
    const std::size_t name_start = i;
    while (i < end && !is_html_space(text[i]) && text[i] != '/' && text[i] != '=' && text[i] != '>') ++i;
    const std::string_view name = text.substr(name_start, i - name_start);
    std::string_view value;
    // `i` moves past the white space only when a "=" follows; otherwise the attribute has no value
    // and the next round starts right behind its name.
    std::size_t j = i;
    while (j < end && is_html_space(text[j])) ++j;
    if (j < end && text[j] == '=') {
      ++j;
      while (j < end && is_html_space(text[j])) ++j;
      if (j < end && (text[j] == '"' || text[j] == '\'')) {
        const char quote = text[j];
        const std::size_t close = text.find(quote, j + 1);
        const std::size_t stop = close == std::string_view::npos || close > end ? end : close;
        value = text.substr(j + 1, stop - j - 1);
        j = stop + 1;
      } else {
        const std::size_t start = j;
        while (j < end && !is_html_space(text[j]) && text[j] != '>') ++j;
        value = text.substr(start, j - start);
      }
      i = j;
    }
    if (name.empty()) {
      ++i;  // a stray "=" or the like: step over it
      continue;
    }
    // Later duplicates are not looked at. The value " Generator " counts; a bare `name` has an
    // empty value and does not.
    if (equals_ignoring_ascii_case(name, "name")) return equals_ignoring_ascii_case(trim_ascii_space(value), "generator");
  }
  return false;
}

// ------------------------------------------------------------------- core.xml scan

// A small well-formedness scan of core.xml: elements, attributes, text, references,
// comments, processing instructions and CDATA; a DOCTYPE ends it.
class CoreScanner {
  enum class Collect { None, Creator, Created };

 public:
  explicit CoreScanner(std::string_view xml) : s_(xml) {}

  // Makes one pass over the text and gives nullopt at the first fault, even if a field was already
  // found. `open` is the stack of unclosed elements: empty outside the root, one inside it, two
  // inside a child of the root, which is the depth where fields are read. Its names are views into
  // `s_`, so the scanned text must outlive the scan.
  std::optional<ImportedCoreProperties> run() {
    ImportedCoreProperties found;
    std::vector<std::string_view> open;
    bool seen_root = false;
    Collect collecting = Collect::None;
    std::string collected;
    while (p_ < s_.size()) {
      if (s_[p_] != '<') {
        const std::size_t next = std::min(s_.find('<', p_), s_.size());
        std::string_view raw = s_.substr(p_, next - p_);
        p_ = next;
        if (open.empty()) {
          if (!trim_ascii_space(raw).empty()) return std::nullopt;
          continue;
        }
        std::string decoded;
        if (!decode_text(raw, decoded)) return std::nullopt;
        // Text deeper than the field itself is left out. Pieces are added up, since a comment may
        // split them: "A", a comment and "B" give "AB".
        if (collecting != Collect::None && open.size() == 2) collected += decoded;
        continue;
      }
      const std::string_view rest = s_.substr(p_);
      if (rest.starts_with("<!--")) {
        const std::size_t close = s_.find("-->", p_ + 4);
        if (close == std::string_view::npos) return std::nullopt;
        p_ = close + 3;
      } else if (rest.starts_with("<?")) {
        const std::size_t close = s_.find("?>", p_ + 2);
        if (close == std::string_view::npos) return std::nullopt;
        p_ = close + 2;
      } else if (rest.starts_with("<![CDATA[")) {
        if (open.empty()) return std::nullopt;
        const std::size_t close = s_.find("]]>", p_ + 9);
        if (close == std::string_view::npos) return std::nullopt;
        p_ = close + 3;
      } else if (rest.starts_with("<!")) {
        return std::nullopt;  // a document type declaration, or worse
      } else if (rest.starts_with("</")) {
        p_ += 2;
        const std::string_view name = read_name();
        skip_space();
        // An end tag must repeat the name of the innermost open element exactly, prefix included.
        if (name.empty() || p_ >= s_.size() || s_[p_] != '>' || open.empty() || open.back() != name) return std::nullopt;
        ++p_;
        // The child is closing but not yet popped, so two is still its depth. A repeated field
        // overwrites the earlier one.
        if (open.size() == 2 && collecting != Collect::None) {
          std::string value(trim_ascii_space(collected));
          if (collecting == Collect::Creator) {
            found.creator = std::move(value);
          } else {
            // The test runs before the move. A time that `format_meta_value` refuses is kept as an
            // empty string.
            found.created = format_meta_value(value) ? std::move(value) : std::string();
          }
          collecting = Collect::None;
        }
        open.pop_back();
      } else {
        ++p_;
        const std::string_view name = read_name();
        if (name.empty()) return std::nullopt;
        if (open.empty() && seen_root) return std::nullopt;
        std::vector<std::pair<std::string_view, std::string>> attributes;
        // A bad attribute value does not end the scan. On the root it means that no prefix is
        // recorded, so `wanted` then matches nothing; on other elements it has no effect.
        bool attributes_ok = true;
        for (;;) {
          // White space is needed before an attribute but not before the tag's end, so b="1"c="2"
          // fails while b="1" followed directly by ">" does not.
          const bool spaced = skip_space();
          if (p_ >= s_.size()) return std::nullopt;
          if (s_[p_] == '>' || s_.substr(p_).starts_with("/>")) break;
          if (!spaced) return std::nullopt;
          const std::string_view attribute = read_name();
          skip_space();
          if (attribute.empty() || p_ >= s_.size() || s_[p_] != '=') return std::nullopt;
          ++p_;
          skip_space();
          if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return std::nullopt;
          const char quote = s_[p_];
          const std::size_t close = s_.find(quote, p_ + 1);
          if (close == std::string_view::npos) return std::nullopt;
          std::string value;
          const std::string_view raw = s_.substr(p_ + 1, close - p_ - 1);
          if (raw.find('<') != std::string_view::npos || !decode_text(raw, value)) attributes_ok = false;
          attributes.emplace_back(attribute, std::move(value));
          p_ = close + 1;
        }
        const bool empty_element = s_[p_] == '/';
        p_ += empty_element ? 2 : 1;
        // Only the root's own prefix declarations are kept; a prefix bound further down, or a
        // default namespace, is not seen.
        if (open.empty()) {
          seen_root = true;
          if (attributes_ok) {
            for (auto& [attribute, value] : attributes) {
              if (attribute.starts_with("xmlns:")) prefixes_.emplace_back(attribute.substr(6), std::move(value));
            }
          }
        }
        // A self-closing element has no end tag, so it must not go on the stack. An empty field
        // element written this way leaves `found` as it was.
        if (empty_element) continue;
        open.push_back(name);
        if (open.size() == 2) {
          collecting = wanted(name);
          collected.clear();
        }
      }
    }
    // Elements left open and a text without a root, such as an empty one, both fail.
    if (!open.empty() || !seen_root) return std::nullopt;
    return found;
  }

 private:
  // A child of the root by its qualified name, with the prefix bound on the root.
  Collect wanted(std::string_view qualified) const {
    const std::size_t colon = qualified.find(':');
    if (colon == std::string_view::npos) return Collect::None;
    const std::string_view prefix = qualified.substr(0, colon);
    const std::string_view local = qualified.substr(qualified.rfind(':') + 1);
    // Matching goes by the bound namespace, not by the prefix: whatever prefix the root binds to
    // `kDc` makes "creator" count, and "dc:creator" without such a binding does not. The first
    // binding of a prefix decides.
    for (const auto& [bound, uri] : prefixes_) {
      if (bound != prefix) continue;
      if (local == "creator" && uri == kDc) return Collect::Creator;
      if (local == "created" && uri == kDcTerms) return Collect::Created;
      return Collect::None;
    }
    return Collect::None;
  }

  bool skip_space() {
    const std::size_t start = p_;
    while (p_ < s_.size() && is_ascii_space(s_[p_])) ++p_;
    return p_ > start;
  }

  std::string_view read_name() {
    const std::size_t start = p_;
    while (p_ < s_.size() && !is_ascii_space(s_[p_]) && s_[p_] != '>' && s_[p_] != '/' && s_[p_] != '=' && s_[p_] != '<' &&
           s_[p_] != '"' && s_[p_] != '\'') {
      ++p_;
    }
    return s_.substr(start, p_ - start);
  }

  // Text with the five entities and character references resolved; any other
  // reference adds nothing. False for a bare "&" without ";".
  static bool decode_text(std::string_view raw, std::string& out) {
    std::size_t i = 0;
    while (i < raw.size()) {
      const std::size_t amp = raw.find('&', i);
      const std::size_t stop = amp == std::string_view::npos ? raw.size() : amp;
      out += utf8_lossy(raw.substr(i, stop - i));
      if (amp == std::string_view::npos) break;
      const std::size_t semi = raw.find(';', amp);
      if (semi == std::string_view::npos) return false;
      const std::string_view ref = raw.substr(amp + 1, semi - amp - 1);
      if (ref == "lt") out += '<';
      else if (ref == "gt") out += '>';
      else if (ref == "amp") out += '&';
      else if (ref == "quot") out += '"';
      else if (ref == "apos") out += '\'';
      else if (ref.starts_with("#")) {
        auto cp = char_reference(ref.substr(1));
        // A malformed or out-of-range number fails the text, unlike an unknown entity name, which
        // is dropped.
        if (!cp) return false;
        append_utf8(*cp, out);
      }
      i = semi + 1;
    }
    return true;
  }

  static std::optional<std::uint32_t> char_reference(std::string_view digits) {
    int base = 10;
    if (!digits.empty() && digits.front() == 'x') {
      base = 16;
      digits.remove_prefix(1);
    }
    // Eight digits keep `value` within 32 bits: at most FFFFFFFF in hex and 99999999 in decimal.
    // Leading zeros count towards the eight.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
      // -1 stands for a character that is no digit in this base. As an example, "x41" gives 4 * 16
      // + 1 = 65, the letter "A".
      int d = is_digit(c) ? c - '0' : base == 16 && ascii_lower_char(c) >= 'a' && ascii_lower_char(c) <= 'f' ? ascii_lower_char(c) - 'a' + 10 : -1;
      if (d < 0) return std::nullopt;
      value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    }
    // Zero, surrogates and values past the last code point are refused here; `append_utf8` relies
    // on it and checks nothing.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return value;
  }

  // Each continuation byte takes six bits and the lead byte the rest: 0x20AC becomes E2 82 AC.
  static void append_utf8(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string_view s_;
  std::size_t p_ = 0;
  std::vector<std::pair<std::string_view, std::string>> prefixes_;
};

}  // namespace

// --------------------------------------------------------------------- stamps

std::string producer_text(std::string_view name, std::string_view version) {
  // Only ASCII letters and digits of the name are kept, and in the version dots, plus and minus
  // signs as well: "My App 2" and "1.0 (b)" give "MyApp2" and "1.0b". Without a name the version
  // is dropped too.
  std::string n, v;
  for (char c : trim_ascii_space(name))
    if (is_ascii_alnum(c)) n += c;
  for (char c : trim_ascii_space(version))
    if (is_ascii_alnum(c) || c == '.' || c == '+' || c == '-') v += c;
  if (n.empty()) return "Morsund";
  if (v.empty()) return "Morsund " + n;
  return "Morsund " + n + " " + v;
}

void stamp_manifest(Value& manifest, std::string_view generator, const std::optional<std::string>& author) {
  if (!manifest.is_object()) return;
  set_member(manifest, "generator", Value(generator));
  const Value* modified = manifest.find("modified");
  if (modified && modified->is_string() && !modified->as_string().empty()) {
    Value saved = Value::object();
    saved.push("at", Value(modified->as_string()));
    if (author && !trim_ascii_space(*author).empty()) saved.push("by", Value(*author));
    set_member(manifest, "lastSaved", std::move(saved));
  } else {
    // Without a usable `modified`, an old `lastSaved` is removed rather than left to describe an
    // earlier save.
    std::erase_if(manifest.members(), [](const auto& m) { return m.first == "lastSaved"; });
  }
}

void stamp_html_generator(std::map<std::string, std::string>& parts, std::string_view generator) {
  for (auto& [name, text] : parts) {
    if (!ascii_lower(name).ends_with(".html")) continue;
    // Without a head the tag would go to the very start of the text, so such parts are skipped.
    if (ascii_lower(text).find("<head") == std::string::npos) continue;
    text = stamp_html_text(text, generator);
  }
}

// Puts the new tag in place of the first generator tag found in the head and drops the others; if
// there is none, inserts it right behind the opening head tag.
std::string stamp_html_text(std::string_view html, std::string_view generator) {
  const std::string escaped = escape_markup_text(generator);
  const std::string meta = "<meta name=\"generator\" content=\"" + escaped + "\">";
  // Searches run on the lowercased copy and cuts on `html`, so both must have the same offsets.
  const std::string copy = ascii_lower(html);

  std::optional<std::size_t> head_start;
  for (std::size_t at = copy.find("<head"); at != std::string::npos; at = copy.find("<head", at + 5)) {
    if (ends_tag_name(copy, at + 5)) {
      head_start = at;
      break;
    }
  }
  const std::size_t head_end = std::min(copy.find("</head"), copy.size());
  const std::size_t region_start = head_start.value_or(0);
  // A missing "</head" lets the region run to the end of the text; `max` covers a "</head" that
  // comes before the "<head".
  const std::size_t region_end = std::max(head_end, region_start);

  std::vector<std::pair<std::size_t, std::size_t>> generators;  // [start, end] of each tag
  for (std::size_t at = copy.find("<meta", region_start); at != std::string::npos && at + 5 <= region_end;
       at = copy.find("<meta", at)) {
    if (!ends_tag_name(copy, at + 5)) {
      at += 5;
      continue;
    }
    const std::size_t end = tag_end(html, at + 5);
    if (end == std::string_view::npos) break;
    if (is_generator_meta(html, at + 5, end)) generators.emplace_back(at, end);
    at = end + 1;
  }

  std::string out;
  if (!generators.empty()) {
    out.reserve(html.size() + meta.size());
    std::size_t from = 0;
    // With tags at [10, 40] and [60, 90] the result is bytes 0 to 9, the new tag, bytes 41 to 59
    // and everything from 91 on.
    for (std::size_t k = 0; k < generators.size(); ++k) {
      out.append(html.substr(from, generators[k].first - from));
      if (k == 0) out += meta;
      from = generators[k].second + 1;
    }
    out.append(html.substr(from));
    return out;
  }
  // Stays 0, the start of the text, when there is no head or its tag never closes.
  std::size_t insert_at = 0;
  if (head_start) {
    const std::size_t end = tag_end(html, *head_start + 5);
    if (end != std::string_view::npos) insert_at = end + 1;
  }
  out.reserve(html.size() + meta.size());
  out.append(html.substr(0, insert_at));
  out += meta;
  out.append(html.substr(insert_at));
  return out;
}

// ----------------------------------------------------------------- metadata texts

namespace {
// XML attribute values want the apostrophe escaped too; HTML and SVG text do not.
std::string escape_text(std::string_view text, bool apostrophe) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Each source character is handled once, so the "&" of an added entity is not escaped again.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'':
        if (apostrophe) {
          out += "&apos;";
          break;
        }
        [[fallthrough]];
      default: out += c;
    }
  }
  return out;
}
}  // namespace

std::string escape_xml_text(std::string_view text) { return escape_text(text, true); }

std::string escape_markup_text(std::string_view text) { return escape_text(text, false); }

std::string write_xmp_packet(const XmpFields& f, std::string_view quelt_namespace) {
  // Escapes the value but not the tag, which must be a plain name since it is repeated in the end
  // tag.
  auto element = [](std::string_view tag, std::string_view value) {
    std::string out;
    out += '<';
    out += tag;
    out += '>';
    out += escape_xml_text(value);
    out += "</";
    out += tag;
    out += '>';
    return out;
  };
  // An empty string counts as missing, so no empty title or author element is written.
  auto given = [](const std::optional<std::string>& v) { return v && !v->empty(); };
  // EF BB BF is U+FEFF in UTF-8, by which the packet header shows its encoding.
  std::string out = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
  out += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">";
  out += "<rdf:RDF xmlns:rdf=\"" + std::string(kRdf) + "\">";
  out += "<rdf:Description rdf:about=\"\" xmlns:pdf=\"" + std::string(kPdf) + "\" xmlns:xmp=\"" + std::string(kXmp) +
         "\" xmlns:dc=\"" + std::string(kDc) + "\" xmlns:xmpMM=\"" + std::string(kXmpMM) + "\" xmlns:stEvt=\"" +
         std::string(kStEvt) + "\" xmlns:quelt=\"" + escape_xml_text(quelt_namespace) + "\">";
  out += element("pdf:Producer", f.producer);
  out += element("xmp:CreatorTool", given(f.creator_tool) ? *f.creator_tool : f.producer);
  // One time serves as modification, metadata and history date, so the three agree. It is written
  // unchecked; only `created` is tested.
  out += element("xmp:ModifyDate", f.modified);
  out += element("xmp:MetadataDate", f.modified);
  if (f.created && format_meta_value(*f.created)) out += element("xmp:CreateDate", *f.created);
  if (given(f.title)) {
    out += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + escape_xml_text(*f.title) +
           "</rdf:li></rdf:Alt></dc:title>";
  }
  if (given(f.author)) out += "<dc:creator><rdf:Seq><rdf:li>" + escape_xml_text(*f.author) + "</rdf:li></rdf:Seq></dc:creator>";
  // The history entry and `quelt:lastSavedBy` depend on a name: without one, neither is written.
  if (given(f.last_saved_by)) {
    out += "<xmpMM:History><rdf:Seq><rdf:li rdf:parseType=\"Resource\">";
    out += "<stEvt:action>saved</stEvt:action>";
    out += element("stEvt:when", f.modified);
    out += element("stEvt:softwareAgent", f.producer);
    out += "<stEvt:changed>/</stEvt:changed>";
    out += "</rdf:li></rdf:Seq></xmpMM:History>";
    out += element("quelt:lastSavedBy", *f.last_saved_by);
  }
  out += "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  return out;
}

std::string write_core_properties(const CoreProperties& p) {
  std::string out(kXmlDeclaration);
  out += "<cp:coreProperties xmlns:cp=\"" + std::string(kCoreProperties) + "\" xmlns:dc=\"" + std::string(kDc) +
         "\" xmlns:dcterms=\"" + std::string(kDcTerms) + "\" xmlns:dcmitype=\"" + std::string(kDcmiType) +
         "\" xmlns:xsi=\"" + std::string(kXsi) + "\">";
  // Unlike in the XMP packet, a title or creator that is present but empty still gives an element.
  if (p.title) out += "<dc:title>" + escape_xml_text(*p.title) + "</dc:title>";
  if (p.creator) out += "<dc:creator>" + escape_xml_text(*p.creator) + "</dc:creator>";
  out += "<cp:lastModifiedBy>" + escape_xml_text(p.last_modified_by.value_or("")) + "</cp:lastModifiedBy>";
  if (p.created) {
    // A creation time that cannot be read is replaced by the modification time; a missing one
    // writes no element.
    const std::string& created = format_meta_value(*p.created) ? *p.created : p.modified;
    out += "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + escape_xml_text(created) + "</dcterms:created>";
  }
  out += "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + escape_xml_text(p.modified) + "</dcterms:modified>";
  out += "</cp:coreProperties>";
  return out;
}

std::string write_app_properties(std::string_view application) {
  std::string out(kXmlDeclaration);
  out += "<Properties xmlns=\"" + std::string(kExtendedProperties) + "\" xmlns:vt=\"" + std::string(kDocPropsVTypes) +
         "\">";
  out += "<Application>" + escape_xml_text(application) + "</Application>";
  out += "</Properties>";
  return out;
}

ImportedCoreProperties read_core_properties(std::string_view xml) {
  // A fault anywhere in the text gives the defaults, without telling the caller.
  return CoreScanner(xml).run().value_or(ImportedCoreProperties{});
}

// Accepts a date alone or a date with time and zone, judged by digits and separators in their
// places, and gives nullopt for all else. A time part "T10:20:30.25+01:00" comes out as
// "102030+01'00'".
std::optional<std::string> format_meta_value(std::string_view text) {
  const std::string_view t = trim_ascii_space(text);
  auto digits = [&](std::size_t at, std::size_t n) {
    if (at + n > t.size()) return false;
    for (std::size_t k = 0; k < n; ++k)
      if (!is_digit(t[at + k])) return false;
    return true;
  };
  if (!(digits(0, 4) && t.size() > 4 && t[4] == '-' && digits(5, 2) && t.size() > 7 && t[7] == '-' && digits(8, 2))) {
    return std::nullopt;
  }
  std::string out = "D:";
  out.append(t.substr(0, 4)).append(t.substr(5, 2)).append(t.substr(8, 2));
  if (t.size() == 10) return out;
  if (t[10] != 'T' && t[10] != 't') return std::nullopt;
  if (!(digits(11, 2) && t.size() > 13 && t[13] == ':' && digits(14, 2) && t.size() > 16 && t[16] == ':' &&
        digits(17, 2))) {
    return std::nullopt;
  }
  out.append(t.substr(11, 2)).append(t.substr(14, 2)).append(t.substr(17, 2));
  std::size_t i = 19;
  // A fraction must have at least one digit and is then dropped, as the output holds whole
  // seconds.
  if (i < t.size() && t[i] == '.') {
    const std::size_t start = ++i;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i == start) return std::nullopt;
  }
  // All that is left must be the zone, so a time without one, or with trailing characters, is
  // refused.
  const std::string_view zone = t.substr(i);
  if (zone == "Z" || zone == "z") return out + "Z";
  if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && is_digit(zone[1]) && is_digit(zone[2]) &&
      zone[3] == ':' && is_digit(zone[4]) && is_digit(zone[5])) {
    out += zone[0];
    out.append(zone.substr(1, 2)).append("'").append(zone.substr(4, 2)).append("'");
    return out;
  }
  return std::nullopt;
}

}  // namespace quelt::container
