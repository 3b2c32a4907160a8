// The XML reader and what is built on it, over arbitrary bytes: nothing may crash,
// hang or read out of bounds, and what the program writes must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keep/keep.hpp"
#include "ns/ns.hpp"
#include "import/rels.hpp"
#include "model/values.hpp"
#include "model/captions.hpp"
#include "model/value_texts.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"
#include "xml/attributes.hpp"

using namespace quelt::docx;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Events tile the text without gaps and stay inside it; attribute walks end.
void read_events(std::string_view text) {
  XmlReader reader(text);
  std::size_t at = 0;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    check(e.begin == at && e.end > e.begin && e.end <= text.size());
    at = e.end;
    if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) {
      check(is_xml_name(e.name));
      XmlAttributes attrs(e);
      XmlAttribute a;
      std::size_t steps = 0;
      while (attrs.next(a) != XmlAttributes::Step::End) check(++steps <= e.body.size());
      (void)attr_value(e, "w:val");
      (void)has_plain_attribute(e);
      std::vector<std::string> entries;
      (void)read_kept_properties(e, KeptPlace::Run, entries);
      (void)read_vml_crop(e);
    } else if (e.kind == XmlEventKind::Reference) {
      (void)xml_reference_text(e.name);
    }
  }
  if (reader.error() == XmlError::None) check(at == text.size() && reader.depth() == 0);
}

// A tree that reads writes back to text that reads again and writes the same. (The
// trees may differ: text on both sides of a dropped comment is two nodes, then one.)
void kept_tree(std::string_view text) {
  auto tree = parse_xml_tree(text);
  if (!tree) return;
  std::string once;
  write_xml_tree(*tree, once);
  if (once.size() > kXmlTreeMaxBytes) return;  // quoting can grow it past the reader's limit
  auto again = parse_xml_tree(once);
  check(again.has_value());
  std::string twice;
  write_xml_tree(*again, twice);
  check(once == twice);
}

// A rewritten part reads without error and needs no second rewrite of its names.
void namespaces(std::string_view text) {
  auto out = canonicalise_namespaces(text);
  if (!out) return;
  XmlReader reader(*out);
  while (reader.next().kind != XmlEventKind::Eof) {
  }
  check(reader.error() == XmlError::None);
}

// Whatever is escaped stands in well-formed XML, as text and as an attribute value.
void escaping(std::string_view text) {
  for (bool apostrophe : {true, false}) {
    std::string escaped;
    append_escaped(escaped, text, apostrophe);
    check(is_valid_utf8(escaped));
    // The tree reader refuses more than its byte limit; past that no answer is owed.
    const std::string doc = "<a v=\"" + escaped + "\">" + escaped + "</a>";
    if (doc.size() <= kXmlTreeMaxBytes) check(parse_xml_tree(doc).has_value());
  }
  (void)xml_unescape(text);
}

void value_texts(std::string_view text) {
  (void)parse_kept_properties(text, KeptPlace::Paragraph);
  static constexpr std::string_view kNames[] = {"bdr", "framePr", "kern", "w14:stylisticSets", "dstrike"};
  const std::string written = write_kept_properties(text, KeptPlace::Run, kNames);
  const std::string wrapped = "<r>" + written + "</r>";
  if (!written.empty() && wrapped.size() <= kXmlTreeMaxBytes) check(parse_xml_tree(wrapped).has_value());
  (void)resolve_part_path("word", text);
  (void)resolve_rel_target(text);
  (void)parse_level_bullet(text);
  (void)is_valid_border_spec(text);
  (void)parse_toc_outline_levels(text);
  (void)clip_to_1000_chars(text);
  (void)guess_xref_show(text);
  (void)is_caption_label(text);
  (void)parse_f64_text(text);
  (void)css_style_value(text, "width");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  read_events(text);
  kept_tree(text);
  namespaces(text);
  escaping(text);
  value_texts(text);
  (void)read_relationships(text);
  (void)read_content_types(text);
  return 0;
}
