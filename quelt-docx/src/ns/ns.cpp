/*
 * Rewrites the namespace prefixes of one XML part so that readers can match qualified names
 * literally. A cheap text scan first decides whether a rewrite is needed; then the part is read
 * event by event and rebuilt into a new string. Each start or empty tag opens a scope in
 * NamespaceScopes, its names are looked up in the innermost bindings, and the scope closes with
 * the element, so opening and popping must stay paired. Collecting the root's declarations is a
 * separate pass that shares none of this state.
 */
#include "ns/ns.hpp"

#include <algorithm>

#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// A row does two jobs: its URI is recognised by canonical_prefix, and its prefix becomes reserved,
// so that a foreign namespace bound to it is moved to "other-".
constexpr NamespaceBinding kTransitional[] = {
    {"w", kMainNs},
    {"r", kRelsNs},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    {"c", "http://schemas.openxmlformats.org/drawingml/2006/chart"},
    {"m", kMathNs},
    {"mc", kMcNs},
    {"v", "urn:schemas-microsoft-com:vml"},
    {"o", "urn:schemas-microsoft-com:office:office"},
    {"w10", "urn:schemas-microsoft-com:office:word"},
    {"w14", kW14Ns},
    {"w15", kW15Ns},
    {"wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
    {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
    {"wpg", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
};

// These prefixes repeat ones of the table above, so Strict and Transitional parts end up with the
// same names. is_reserved_prefix reads the Transitional table alone, so a prefix added only here
// would not be reserved.
constexpr NamespaceBinding kStrict[] = {
    {"w", "http://purl.oclc.org/ooxml/wordprocessingml/main"},
    {"r", "http://purl.oclc.org/ooxml/officeDocument/relationships"},
    {"wp", "http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing"},
    {"a", "http://purl.oclc.org/ooxml/drawingml/main"},
    {"pic", "http://purl.oclc.org/ooxml/drawingml/picture"},
    {"c", "http://purl.oclc.org/ooxml/drawingml/chart"},
    {"m", "http://purl.oclc.org/ooxml/officeDocument/math"},
};

// Where a declaration that needs a change may stand, found with a substring search
// and a few byte tests, without parsing: most parts need nothing and are never copied.
bool needs_rewrite(std::string_view text) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const std::size_t n = text.size();
  // The search also hits "xmlns" in text or comments. Such a hit can at worst cause a rewrite that
  // was not needed, while a hit that does not read as a declaration is passed over.
  for (std::size_t at = text.find("xmlns"); at != std::string_view::npos; at = text.find("xmlns", at + 5)) {
    std::size_t i = at + 5;
    if (i >= n) return false;
    std::string_view prefix;
    if (ws(text[i]) || text[i] == '=') {
      prefix = {};
    } else if (text[i] == ':') {
      const std::size_t start = ++i;
      while (i < n && !ws(text[i]) && text[i] != '/' && text[i] != '=' && text[i] != '>') ++i;
      prefix = text.substr(start, i - start);
    } else {
      continue;
    }
    while (i < n && ws(text[i])) ++i;
    if (i >= n || text[i] != '=') continue;
    ++i;
    while (i < n && ws(text[i])) ++i;
    if (i >= n || (text[i] != '"' && text[i] != '\'')) continue;
    const std::size_t close = text.find(text[i], i + 1);
    if (close == std::string_view::npos) continue;
    const std::string_view uri = text.substr(i + 1, close - i - 1);
    // With the main URI, prefix "ns0" or the default namespace needs a rewrite because the
    // canonical prefix is "w". "w" bound to the Strict main URI needs none, and "w" bound to an
    // unknown URI does.
    if (const auto canonical = canonical_prefix(uri)) {
      if (*canonical != prefix) return true;
    } else if (is_reserved_prefix(prefix)) {
      return true;
    }
  }
  return false;
}

std::string_view local_part(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace

const std::span<const NamespaceBinding> TRANSITIONAL_NAMESPACES{kTransitional};
const std::span<const NamespaceBinding> STRICT_NAMESPACES{kStrict};

std::optional<std::string_view> canonical_prefix(std::string_view uri) {
  for (const auto* table : {&TRANSITIONAL_NAMESPACES, &STRICT_NAMESPACES}) {
    for (const auto& b : *table) {
      if (b.uri.size() == uri.size() && b.uri == uri) return b.prefix;
    }
  }
  return std::nullopt;
}

bool is_reserved_prefix(std::string_view prefix) {
  return std::any_of(std::begin(kTransitional), std::end(kTransitional),
                     [&](const NamespaceBinding& b) { return b.prefix == prefix; });
}

// Decides by the innermost binding, the last of the prefix's list. With "x" bound to the main URI
// the answer is "w"; with "w" bound to an unknown URI it is "other-w"; a prefix that is not
// declared in scope stays as it is.
std::optional<std::string> replacement_prefix(const NamespaceScopes& scopes, std::string_view prefix) {
  if (scopes.bindings.empty()) return std::nullopt;
  const auto it = scopes.bindings.find(prefix);
  if (it == scopes.bindings.end() || it->second.empty()) return std::nullopt;
  if (const auto canonical = canonical_prefix(it->second.back())) {
    if (*canonical == prefix) return std::nullopt;
    return std::string(*canonical);
  }
  if (is_reserved_prefix(prefix)) return "other-" + std::string(prefix);
  return std::nullopt;
}

// An element without a prefix is looked up under the empty prefix, the default namespace, so "p"
// below a default main namespace becomes "w:p".
std::string rename_qualified_name(const NamespaceScopes& scopes, std::string_view name, bool is_attribute) {
  const std::size_t colon = name.find(':');
  const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
  const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
  if (is_attribute && prefix.empty()) return std::string(name);
  if (const auto r = replacement_prefix(scopes, prefix)) return *r + ":" + std::string(local);
  return std::string(name);
}

std::optional<RenamedTag> rename_namespace_prefixes(NamespaceScopes& scopes, const XmlEvent& tag) {
  std::vector<std::pair<std::string_view, std::string_view>> attrs;
  XmlAttributes reader(tag, /*check_repeats=*/true);
  XmlAttribute a;
  for (;;) {
    const auto step = reader.next(a);
    if (step == XmlAttributes::Step::End) break;
    // Leaves before the scopes are touched, so a refused tag opens no scope.
    if (step == XmlAttributes::Step::Malformed) return std::nullopt;
    attrs.emplace_back(a.name, a.value);
  }

  // Declarations: "xmlns" is the default namespace (the empty prefix).
  auto declared_prefix = [](std::string_view name) -> std::optional<std::string_view> {
    if (name == "xmlns") return std::string_view();
    if (name.starts_with("xmlns:")) return name.substr(6);
    return std::nullopt;
  };
  // Declarations are taken in before any name is renamed, because a declaration holds for its own
  // element and for attributes written ahead of it.
  std::vector<std::string> prefixes;
  for (const auto& [name, value] : attrs) {
    if (const auto p = declared_prefix(name)) {
      auto it = scopes.bindings.find(*p);
      if (it == scopes.bindings.end()) it = scopes.bindings.emplace(std::string(*p), std::vector<std::string>{}).first;
      it->second.emplace_back(value);
      prefixes.emplace_back(*p);
    }
  }
  // Pushed even when the tag declares nothing, so that each pop_namespace_scope matches exactly
  // one element.
  scopes.declared.push_back(std::move(prefixes));

  RenamedTag out;
  out.name = rename_qualified_name(scopes, tag.name, false);
  XmlWriter w(out.text);
  w.open(out.name);
  std::vector<std::string> written_declarations;
  for (const auto& [name, value] : attrs) {
    if (const auto p = declared_prefix(name)) {
      std::string new_name;
      if (const auto canonical = canonical_prefix(value)) new_name = "xmlns:" + std::string(*canonical);
      else if (is_reserved_prefix(*p)) new_name = "xmlns:other-" + std::string(*p);
      else new_name = std::string(name);
      // A default and a prefixed declaration of one namespace become one declaration.
      if (std::find(written_declarations.begin(), written_declarations.end(), new_name) !=
          written_declarations.end()) {
        // With xmlns and xmlns:w both naming the main namespace, both turn into xmlns:w, and
        // writing it twice would make the tag malformed.
        continue;
      }
      written_declarations.push_back(new_name);
      w.attr_raw(new_name, value);
      continue;
    }
    const std::string new_name = rename_qualified_name(scopes, name, true);
    const std::string_view local = local_part(new_name);
    // The values of these attributes are prefixes, not names, and must follow the renaming: "ns1
    // w15" with ns1 bound to the w14 URI becomes "w14 w15".
    if (local == "Ignorable" || local == "Requires") {
      const auto list = rename_prefix_list(value, [&](std::string_view p) { return replacement_prefix(scopes, p); });
      std::string joined;
      for (std::size_t k = 0; k < list.size(); ++k) {
        if (k > 0) joined.push_back(' ');
        joined += list[k];
      }
      w.attr_raw(new_name, joined);
    } else {
      w.attr_raw(new_name, value);
    }
  }
  return out;
}

// Undoes the last opened scope: each prefix it declared loses its innermost URI, which brings an
// outer binding back into force. A prefix left without URIs is erased, so an empty map again means
// that nothing is bound. Without an open scope it does nothing.
void pop_namespace_scope(NamespaceScopes& scopes) {
  if (scopes.declared.empty()) return;
  const std::vector<std::string> prefixes = std::move(scopes.declared.back());
  scopes.declared.pop_back();
  for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) {
    const auto b = scopes.bindings.find(*it);
    if (b == scopes.bindings.end()) continue;
    if (!b->second.empty()) b->second.pop_back();
    if (b->second.empty()) scopes.bindings.erase(b);
  }
}

std::optional<std::string> canonicalise_namespaces(std::string_view xml) {
  if (!needs_rewrite(xml)) return std::nullopt;
  XmlReader reader(xml);
  NamespaceScopes scopes;
  // New names of the open elements, innermost last. An end tag in the source still has the old
  // name, so the closing name is taken from here.
  std::vector<std::string> names;
  std::string out;
  out.reserve(xml.size());
  for (;;) {
    const XmlEvent e = reader.next();
    switch (e.kind) {
      case XmlEventKind::Start:
      case XmlEventKind::Empty: {
        auto tag = rename_namespace_prefixes(scopes, e);
        if (!tag) return std::nullopt;
        out += tag->text;
        if (e.kind == XmlEventKind::Start) {
          out.push_back('>');
          names.push_back(std::move(tag->name));
        } else {
          // An empty tag has no end event, so its scope must close at once or its declarations
          // would reach the following siblings.
          out.append("/>");
          pop_namespace_scope(scopes);
        }
        break;
      }
      case XmlEventKind::End:
        // The reader has checked that this closes the innermost element.
        out.append("</");
        out.append(names.back());
        out.push_back('>');
        names.pop_back();
        pop_namespace_scope(scopes);
        break;
      case XmlEventKind::Eof:
        // Output gathered before a read error is thrown away here, so the caller gets a whole part
        // or nothing.
        if (reader.error() != XmlError::None || !is_valid_utf8(out)) return std::nullopt;
        return out;
      default:
        // Everything but element tags is copied byte for byte from the source.
        out.append(xml.substr(e.begin, e.end - e.begin));
        break;
    }
  }
}

std::vector<std::pair<std::string, std::string>> root_namespaces(std::string_view part_text) {
  std::vector<std::pair<std::string, std::string>> out;
  XmlReader reader(part_text);
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) return out;
    // Skips what stands before the root, such as the XML declaration and comments; the function
    // returns after the first element it meets.
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    XmlAttributes attrs(e);
    XmlAttribute a;
    for (;;) {
      const auto step = attrs.next(a);
      if (step == XmlAttributes::Step::End) break;
      if (step != XmlAttributes::Step::Attribute) continue;
      // The size test leaves out a bare "xmlns:" with no prefix after it. The URI is returned
      // unescaped.
      if (a.name.size() > 6 && a.name.starts_with("xmlns:")) {
        std::string prefix(a.name.substr(6));
        if (std::none_of(out.begin(), out.end(), [&](const auto& p) { return p.first == prefix; })) out.emplace_back(prefix, xml_unescape(a.value));
      }
    }
    return out;
  }
}


}  // namespace quelt::docx
