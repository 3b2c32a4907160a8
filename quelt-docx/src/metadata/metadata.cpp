/*
 * Reads the author and creation time of a document, turns XML bytes into UTF-8, and decides
 * whether a sensitivity label's part and its package relationship may be kept. Both label checks
 * walk the XML events once, pushing a frame of namespace declarations for each element and popping
 * it when the element ends. They stop with a reason at the first fault and answer success only at
 * the end of the input, so a fault after a good label still refuses it. The relationship check
 * builds a `KeptRel` and leaves the final say on its id and target to `is_label_relationship`.
 */
#include "metadata/metadata.hpp"

#include <vector>

#include "quelt-container/src/meta.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// Compared with the namespace a prefix resolves to, so a part may bind it to a prefix or make it
// the default.
constexpr std::string_view kRelsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";

// One element's namespace declarations, innermost last.
struct Scopes {
  // Holds one frame for each open element, an empty one when the element declares nothing. Pushes
  // and pops must stay paired, or a prefix would outlive its element or vanish too early.
  std::vector<std::vector<std::pair<std::string, std::string>>> frames;

  // Searches from the innermost frame outwards, so a redeclared prefix hides the outer one: with p
  // bound to "u1" outside and "u2" inside, the inner element gets "u2". The view returned points
  // into a frame and must be used before that frame is popped.
  std::optional<std::string_view> lookup(std::string_view prefix) const {
    if (prefix == "xml") return std::string_view("http://www.w3.org/XML/1998/namespace");
    for (auto f = frames.rbegin(); f != frames.rend(); ++f)
      for (auto d = f->rbegin(); d != f->rend(); ++d)
        if (d->first == prefix) return std::string_view(d->second);
    // A name without a prefix and without a default declaration is in no namespace, which is
    // valid; only an undeclared prefix gives nullopt.
    if (prefix.empty()) return std::string_view();
    return std::nullopt;
  }
};

std::string_view prefix_of(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}
std::string_view local_of(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Refuses the control characters below U+0020 except tab, line feed and carriage return, and also
// U+007F to U+009F, which XML 1.0 itself would allow.
bool is_refused_char(char32_t c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F);
}

// The loop ends because `next_utf8` moves `i` past each character it reads. It sees raw characters
// only: a control character written as a reference has to be caught where references are resolved.
bool has_refused_char(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_refused_char(next_utf8(text, i))) return true;
  }
  return false;
}

// The character a reference stands for: one of the five names or a character reference.
std::optional<char32_t> reference_char(std::string_view name) {
  if (name == "amp") return U'&';
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  // Numeric references end up here. An entity name beyond the five gives no character, which
  // callers treat as a fault.
  return resolve_char_ref(name);
}

// True when every reference in a raw attribute value names a character.
bool attribute_references_decode(std::string_view raw) {
  // In "a&amp;b" the ampersand is at 1 and the semicolon at 5, so the name is the 3 bytes from 2,
  // "amp", and the search resumes at 6. An ampersand with no semicolon after it fails the value.
  std::size_t at = 0;
  while ((at = raw.find('&', at)) != std::string_view::npos) {
    const auto semi = raw.find(';', at);
    if (semi == std::string_view::npos) return false;
    const auto c = reference_char(raw.substr(at + 1, semi - at - 1));
    if (!c || is_refused_char(*c)) return false;
    at = semi + 1;
  }
  return true;
}

// `malformed` stands for the whole tag, while `attrs` keeps the attributes that could be read.
struct TagAttrs {
  std::vector<XmlAttribute> attrs;
  bool malformed = false;
};

TagAttrs tag_attributes(const XmlEvent& tag) {
  TagAttrs out;
  XmlAttributes walk(tag, true);
  XmlAttribute a;
  for (;;) {
    const auto step = walk.next(a);
    if (step == XmlAttributes::Step::End) break;
    if (step == XmlAttributes::Step::Malformed) {
      out.malformed = true;
      // Going on after a bad attribute still collects the later ones, namespace declarations among
      // them, so a caller can resolve the element's name before it refuses the tag.
      continue;
    }
    out.attrs.push_back(a);
  }
  return out;
}

// True for an empty text as well.
bool text_is_xml_space(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

bool is_declaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

// The default namespace is stored under the empty prefix, the same key `prefix_of` gives for a
// name without a colon. Values are unescaped first, so that a namespace written with references
// compares equal to its plain form. For example, xmlns:r="u" becomes the pair "r", "u".
std::vector<std::pair<std::string, std::string>> declarations(const TagAttrs& tag) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& a : tag.attrs) {
    if (a.name == "xmlns") out.emplace_back("", xml_unescape(a.value));
    else if (a.name.starts_with("xmlns:")) out.emplace_back(std::string(a.name.substr(6)), xml_unescape(a.value));
  }
  return out;
}

}  // namespace

std::pair<std::string, std::string> read_core_properties(std::optional<std::string_view> core_xml) {
  // A document without the part gives two empty strings, not an error.
  if (!core_xml) return {};
  // Many writers start the part with a byte-order mark; the reader of the declaration does not expect one.
  std::string_view text = *core_xml;
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto got = container::read_core_properties(text);
  return {std::move(got.creator), std::move(got.created)};
}

// The first two bytes alone choose the encoding; input without a UTF-16 mark must be valid UTF-8.
// On a fault `out` may hold the text decoded so far, so use it only after `TextFault::None`. Empty
// input gives an empty text and no fault.
TextFault decode_xml_bytes(std::string_view bytes, std::string& out, bool odd_is_fault) {
  out.clear();
  const auto b0 = bytes.size() >= 2 ? static_cast<unsigned char>(bytes[0]) : 0;
  const auto b1 = bytes.size() >= 2 ? static_cast<unsigned char>(bytes[1]) : 0;
  const bool le = b0 == 0xFF && b1 == 0xFE, be = b0 == 0xFE && b1 == 0xFF;
  if (le || be) {
    if (odd_is_fault && bytes.size() % 2 != 0) return TextFault::OddUtf16;
    std::size_t i = 2;
    // Joins two bytes into one code unit. Little-endian bytes 41 00 and big-endian bytes 00 41
    // both give 0x41.
    auto unit = [&](std::size_t at) -> char32_t {
      const auto lo = static_cast<unsigned char>(bytes[at + (le ? 0 : 1)]);
      const auto hi = static_cast<unsigned char>(bytes[at + (le ? 1 : 0)]);
      return static_cast<char32_t>(hi << 8 | lo);
    };
    // Needs two whole bytes each round, so an odd last byte that was not refused above is dropped:
    // FF FE 41 00 42 gives "A".
    while (i + 1 < bytes.size()) {
      char32_t u = unit(i);
      i += 2;
      // A low surrogate is valid only straight after a high one, and that case is consumed below;
      // one met here stands alone.
      if (u >= 0xDC00 && u <= 0xDFFF) return TextFault::BadUtf16;
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 1 >= bytes.size()) return TextFault::BadUtf16;
        const char32_t v = unit(i);
        if (v < 0xDC00 || v > 0xDFFF) return TextFault::BadUtf16;
        i += 2;
        // Each surrogate carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
      }
      append_utf8(out, u);
    }
    return TextFault::None;
  }
  if (!is_valid_utf8(bytes)) return TextFault::BadUtf8;
  while (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  out.assign(bytes);
  return TextFault::None;
}

// Size, encoding and control characters are settled before parsing, so the reader only sees
// bounded, valid UTF-8.
std::expected<void, std::string> check_label_metadata(std::string_view bytes) {
  using R = std::unexpected<std::string>;
  // Measured on the bytes as stored, before decoding; exactly `kLabelMaxBytes` still passes.
  if (bytes.size() > kLabelMaxBytes) return R("label metadata exceeds the 256 KB preservation limit");
  std::string text;
  switch (decode_xml_bytes(bytes, text, true)) {
    case TextFault::OddUtf16: return R("label metadata contains incomplete UTF-16");
    case TextFault::BadUtf16: return R("label metadata is not valid UTF-16");
    case TextFault::BadUtf8: return R("label metadata is not valid UTF-8");
    case TextFault::None: break;
  }
  if (has_refused_char(text)) return R("label metadata contains invalid XML control characters");

  XmlReader reader(text);
  Scopes scopes;
  // These views are kept from one event to the next, so `text` must not change while the loop
  // runs.
  std::vector<std::string_view> open;  // local names
  std::size_t elements = 0;
  bool root_started = false;
  // Looks at the child of the root on the current path, so it holds at any depth below that child:
  // with labelList, extLst and x open, `inside("extLst")` is true. An element is tested before it
  // is pushed, so it is never inside itself.
  const auto inside = [&](std::string_view what) { return open.size() >= 2 && open[1] == what; };
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) {
      // The reader's error is asked first, because a parse that broke off would also leave
      // elements open and get the less exact reason.
      if (reader.error() != XmlError::None) return R("label metadata is not well-formed XML");
      if (!root_started || !open.empty()) return R("label metadata has an incomplete XML root");
      return {};
    }
    switch (e.kind) {
      case XmlEventKind::Start:
      case XmlEventKind::Empty: {
        // Element 20,000 passes and the next is refused. The depth test also covers an empty
        // element, which is never pushed: with 64 open, neither form may follow.
        if (++elements > kLabelMaxElements || open.size() >= kLabelMaxOpen)
          return R("label metadata XML exceeds the preservation limits");
        const TagAttrs tag = tag_attributes(e);
        // Must come before the lookup, since an element may use a prefix that it declares itself.
        scopes.frames.push_back(declarations(tag));
        const auto ns = scopes.lookup(prefix_of(e.name));
        if (!ns) return R("label metadata uses an undeclared namespace");
        const std::string_view local = local_of(e.name);
        if (open.empty()) {
          if (root_started || *ns != LABEL_NAMESPACE || local != "labelList")
            return R("label metadata must have one labelList root in the Office label namespace");
          root_started = true;
        } else if (open.size() == 1) {
          if (*ns != LABEL_NAMESPACE || (local != "label" && local != "extLst"))
            return R("label metadata has an unsupported child of labelList");
        } else if (inside("label")) {
          // A label entry may hold no child elements. Below extLst an element may have any name,
          // as long as its prefix is declared.
          return R("label metadata has content inside a label entry");
        }
        if (tag.malformed) return R("label metadata has malformed or duplicate attributes");
        for (const auto& a : tag.attrs)
          if (!attribute_references_decode(a.value)) return R("label metadata has an invalid attribute value");
        for (const auto& a : tag.attrs) {
          if (is_declaration(a.name)) continue;
          const auto p = prefix_of(a.name);
          // The default namespace does not apply to attributes, so one without a prefix needs no
          // lookup.
          if (!p.empty() && !scopes.lookup(p)) return R("label metadata uses an undeclared attribute namespace");
        }
        // A start tag keeps its frame until its end tag; an empty element gets no End event here
        // and drops its frame at once.
        if (e.kind == XmlEventKind::Start) open.push_back(local);
        else scopes.frames.pop_back();
        break;
      }
      case XmlEventKind::End:
        if (!open.empty()) open.pop_back();
        if (!scopes.frames.empty()) scopes.frames.pop_back();
        break;
      case XmlEventKind::Text:
        // White space between elements is let through everywhere, also outside the root; other
        // text only below extLst.
        if (!inside("extLst") && !text_is_xml_space(e.body))
          return R("label metadata contains unexpected text");
        break;
      case XmlEventKind::CData:
        if (!inside("extLst")) return R("label metadata contains unsupported XML content");
        break;
      case XmlEventKind::Reference: {
        if (!inside("extLst")) return R("label metadata contains unsupported XML content");
        if (!is_valid_utf8(e.name)) return R("label metadata has an invalid XML reference");
        const auto c = reference_char(e.name);
        if (!c) return R("label metadata contains an undeclared entity");
        // A control character written as a reference, such as &#1;, is not visible to the check of
        // the raw text above.
        if (is_refused_char(*c)) return R("label metadata contains an invalid XML character reference");
        break;
      }
      case XmlEventKind::Comment: break;
      case XmlEventKind::Declaration:
        if (root_started) return R("label metadata has an XML declaration after its root");
        break;
      // Any event kind without a case of its own is refused, so a kind added to the enum later
      // stays out until it gets one.
      default: return R("label metadata contains unsupported XML content");
    }
  }
}

// The whole part has to be plain, but relationships of other types are passed over. The label
// relationship must occur exactly once, and it is returned only after the rest of the part has
// been read.
std::expected<KeptRel, std::string> check_label_relationships(std::string_view rels_xml) {
  using R = std::unexpected<std::string>;
  if (rels_xml.size() > kLabelRelsMaxBytes) return R("package relationships exceed the label preservation limit");
  constexpr std::string_view kIncomplete = "package relationships contain unsupported or incomplete XML";
  XmlReader reader(rels_xml);
  Scopes scopes;
  std::size_t depth = 0;
  bool root_started = false;
  std::optional<KeptRel> found;
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) {
      if (reader.error() != XmlError::None) return R("package relationships are not well-formed XML");
      if (!root_started || depth != 0) return R(std::string(kIncomplete));
      if (!found) return R("the metadata has no package sensitivity-label relationship");
      return *found;
    }
    switch (e.kind) {
      case XmlEventKind::Start:
      case XmlEventKind::Empty: {
        const TagAttrs tag = tag_attributes(e);
        scopes.frames.push_back(declarations(tag));
        const auto ns = scopes.lookup(prefix_of(e.name));
        if (!ns || *ns != kRelsNamespace) return R("package relationships have an unsupported namespace");
        const std::string_view local = local_of(e.name);
        if (depth == 0) {
          if (root_started || local != "Relationships") return R("package relationships must have one Relationships root");
          root_started = true;
        } else {
          // Only direct children of the root are accepted, so an element inside a Relationship is
          // refused.
          if (depth != 1 || local != "Relationship") return R("package relationships contain an unsupported element");
          if (tag.malformed) return R("package relationships have malformed attributes");
          std::optional<std::string> id, type, target, mode;
          // Set by attributes beyond the four known names, and held against the label relationship
          // only; others may carry such attributes.
          bool unusual = false;
          for (const auto& a : tag.attrs) {
            if (!attribute_references_decode(a.value)) return R("package relationships have an invalid attribute value");
            if (is_declaration(a.name)) continue;
            std::string v = xml_unescape(a.value);
            if (a.name == "Id") id = std::move(v);
            else if (a.name == "Type") type = std::move(v);
            else if (a.name == "Target") target = std::move(v);
            else if (a.name == "TargetMode") mode = std::move(v);
            else unusual = true;
          }
          if (type && *type == LABEL_REL_TYPE) {
            if (found) return R("the package has more than one sensitivity-label relationship");
            // A missing TargetMode counts as Internal.
            if (unusual || (mode && *mode != "Internal"))
              return R("the sensitivity-label relationship is not an ordinary internal relationship");
            // A missing id or target becomes an empty string, which `is_label_relationship`
            // refuses.
            KeptRel rel{"package", id.value_or(""), *type, target.value_or("")};
            if (!is_label_relationship(rel)) return R("the sensitivity-label relationship has an unsupported id or target");
            found = std::move(rel);
          }
        }
        if (e.kind == XmlEventKind::Start) ++depth;
        else scopes.frames.pop_back();
        break;
      }
      case XmlEventKind::End:
        if (depth > 0) --depth;
        if (!scopes.frames.empty()) scopes.frames.pop_back();
        break;
      case XmlEventKind::Text:
        for (char c : e.body)
          if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') return R(std::string(kIncomplete));
        break;
      case XmlEventKind::Comment: break;
      case XmlEventKind::Declaration:
        if (root_started) return R(std::string(kIncomplete));
        break;
      // CDATA sections and references between elements land here too, since this part has no place
      // for free content.
      default: return R(std::string(kIncomplete));
    }
  }
}

bool is_label_relationship(const KeptRel& rel) {
  if (rel.from != "package" || rel.type != LABEL_REL_TYPE) return false;
  std::string_view target = rel.target;
  // One leading slash is optional: the part name matches with or without it, but not with two.
  if (target.starts_with('/')) target.remove_prefix(1);
  if (target != LABEL_PART) return false;
  const std::string_view id = rel.id;
  if (id.empty() || id.size() > 128) return false;
  // "rId1" and "_a" pass, "1a" and "-a" do not. The letters, digits and marks allowed need no
  // escaping in an XML attribute.
  if (!is_ascii_letter(id[0]) && id[0] != '_') return false;
  for (char c : id)
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-' && c != '.' && c != '_') return false;
  return true;
}

}  // namespace quelt::docx
