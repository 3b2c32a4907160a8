// The strict forms of what the writer writes in the transitional vocabulary.
#include "export/source_strict.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "ns/ns.hpp"
#include "source/source.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

constexpr std::string_view kTransitionalRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kStrictRels = "http://purl.oclc.org/ooxml/officeDocument/relationships/";

// 50ths of a percent ("5000") as a percentage ("100%").
std::optional<std::string> percent(std::string_view fiftieths) {
  long value = 0;
  const auto [end, ec] = std::from_chars(fiftieths.data(), fiftieths.data() + fiftieths.size(), value);
  if (ec != std::errc() || end != fiftieths.data() + fiftieths.size()) return std::nullopt;
  char buf[32];
  if (value % 50 == 0) std::snprintf(buf, sizeof buf, "%ld%%", value / 50);
  else std::snprintf(buf, sizeof buf, "%.2f%%", static_cast<double>(value) / 50.0);
  return std::string(buf);
}

struct Attr {
  std::string name, value;  // the value as written, escaped
};

// One start tag in strict forms, "" where it is one already; `renamed` says whether its
// name changed.
std::optional<std::string> strict_tag(const XmlEvent& e, std::string_view parent, bool& renamed) {
  std::string name(e.name);
  const bool w = name.starts_with("w:");
  const std::string_view n = source_local_name(name);
  std::vector<Attr> attrs;
  XmlAttributes read(e, false);
  XmlAttribute a;
  while (read.next(a) == XmlAttributes::Step::Attribute) attrs.push_back({std::string(a.name), std::string(a.value)});
  // Returns a pointer into `attrs`, so it is good only until the vector changes size. After the
  // erase for tblLook, `val` must not be used again; the width code looks its attributes up
  // afresh.
  const auto value_of = [&](std::string_view attr) -> Attr* {
    for (Attr& at : attrs)
      if (at.name == attr) return &at;
    return nullptr;
  };
  // Kept to compare with at the end, so that a tag no rule touched can be reported as unchanged.
  const std::vector<Attr> before = attrs;
  for (Attr& at : attrs) {
    // Matches the default declaration as well as prefixed ones. The lookup table holds plain URIs,
    // so the value is unescaped for the search and escaped again when stored.
    if (at.name.starts_with("xmlns"))
      if (auto uri = strict_namespace(xml_unescape(at.value))) at.value = escape_xml_text(*uri);
  }
  if (w) {
    static const std::unordered_map<std::string_view, std::string_view> sides = {{"left", "start"}, {"right", "end"}};
    static const std::unordered_map<std::string_view, std::string_view> directions = {
        {"lrTb", "tb"}, {"tbRl", "rl"}, {"btLr", "lr"}, {"lrTbV", "tbV"}, {"tbRlV", "rlV"}, {"tbLrV", "lrV"}};
    Attr* val = value_of("w:val");
    // Values missing from the map, such as "center", stay as they are.
    if (val && (n == "jc" || n == "tab" || n == "lvlJc"))
      if (auto side = sides.find(val->value); side != sides.end()) val->value = side->second;
    if (val && n == "textDirection")
      if (auto d = directions.find(val->value); d != directions.end()) val->value = d->second;
    if (val && (val->value == "on" || val->value == "off")) val->value = val->value == "on" ? "true" : "false";
    if (n == "ind") {
      static const std::unordered_map<std::string_view, std::string_view> names = {
          {"w:left", "w:start"}, {"w:right", "w:end"}, {"w:leftChars", "w:startChars"}, {"w:rightChars", "w:endChars"}};
      for (Attr& at : attrs)
        if (auto to = names.find(at.name); to != names.end()) at.name = to->second;
    }
    if (n == "tblLook") std::erase_if(attrs, [](const Attr& at) { return at.name == "w:val"; });
    if (n == "tblW" || n == "tcW" || n == "tblInd" || n == "wAfter" || n == "wBefore" || n == "tblCellSpacing") {
      Attr* type = value_of("w:type");
      Attr* width = value_of("w:w");
      // A width that already ends in "%" is left alone. One that cannot be parsed fails the tag,
      // and with it the whole of strict_text.
      if (type && width && type->value == "pct" && !width->value.ends_with("%")) {
        auto pct = percent(width->value);
        if (!pct) return std::nullopt;
        width->value = *pct;
      }
    }
    const std::string_view p = source_local_name(parent);
    // The parent decides: w:left inside w:tblBorders becomes w:start, but inside w:pBdr it keeps
    // its name.
    if ((n == "left" || n == "right") && (p == "tblBorders" || p == "tcBorders" || p == "tblCellMar" || p == "tcMar")) {
      name = n == "left" ? "w:start" : "w:end";
      renamed = true;
    }
  }
  if (name == "a:graphicData")
    if (Attr* uri = value_of("uri"))
      if (auto strict = strict_namespace(xml_unescape(uri->value))) uri->value = escape_xml_text(*strict);
  // The size test is needed because std::equal walks only `attrs`: if the last attribute was
  // erased, the remaining ones would still compare equal.
  if (!renamed && attrs.size() == before.size() &&
      std::equal(attrs.begin(), attrs.end(), before.begin(),
                 [](const Attr& x, const Attr& y) { return x.name == y.name && x.value == y.value; }))
    return std::string();  // as it came
  std::string out = "<" + name;
  for (const Attr& at : attrs) out += " " + at.name + "=\"" + at.value + "\"";
  out += e.kind == XmlEventKind::Empty ? "/>" : ">";
  return out;
}

}  // namespace

// The two tables are joined by prefix: the URI finds its transitional entry, whose prefix then
// picks the strict URI. An unknown URI, or a prefix with no strict entry, gives nullopt, and
// callers here then keep the value they had.
std::optional<std::string_view> strict_namespace(std::string_view transitional) {
  for (const NamespaceBinding& t : TRANSITIONAL_NAMESPACES) {
    if (t.uri != transitional) continue;
    for (const NamespaceBinding& s : STRICT_NAMESPACES)
      if (s.prefix == t.prefix) return s.uri;
    return std::nullopt;
  }
  return std::nullopt;
}

// Swaps the prefix and keeps the tail, so a type ending in "relationships/styles" still ends in
// "styles". Types outside the transitional prefix come back unchanged.
std::string strict_relationship_type(std::string_view type) {
  if (type.starts_with(kTransitionalRels)) return std::string(kStrictRels) + std::string(type.substr(kTransitionalRels.size()));
  return std::string(type);
}

// Copies the source through and replaces just the tags that strict_tag rewrites, so everything
// between them stays byte for byte. Gives nullopt, never partial output, when a tag cannot be
// converted or the reader reports an error.
std::optional<std::string> strict_text(std::string_view text) {
  XmlReader reader(text);
  std::vector<std::string> open;
  std::string out;
  std::size_t copied = 0;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::End) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    bool renamed = false;
    auto tag = strict_tag(e, open.empty() ? std::string_view() : std::string_view(open.back()), renamed);
    // End tags are copied verbatim, so a renamed start tag would no longer match its end tag.
    // Renaming therefore works only for empty elements.
    if (!tag || (renamed && e.kind == XmlEventKind::Start)) return std::nullopt;
    // Pushed after strict_tag has run, so that call saw the enclosing element as parent. The stack
    // holds source names, which are what the parent test compares.
    if (e.kind == XmlEventKind::Start) open.emplace_back(e.name);
    // `copied` stays put, so an unchanged tag goes out with the next stretch of source text.
    if (tag->empty()) continue;
    // In `<w:p><w:jc w:val="left"/></w:p>` the w:jc tag spans 5 to 25: bytes 0 to 5 are copied,
    // the new tag is added, and copying resumes at 25.
    out.append(text.substr(copied, e.begin - copied));
    out += *tag;
    copied = e.end;
  }
  if (reader.error() != XmlError::None) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

}  // namespace quelt::docx
