/*
 * Finds the typefaces that finished XML parts use and turns them into font table XML. The list
 * that faces_named gathers goes either to write_font_table, which makes a whole new part, or to
 * extended_font_table, which splices the absent faces into an existing one. Both build their
 * entries with font_element, so a face is described the same way in either. Names are matched in
 * lower case throughout, while the spelling met first is the one written.
 */
#include "export/fonts.hpp"

#include <unordered_set>

#include "export/root_xml.hpp"
#include "ns/ns.hpp"
#include "quelt-container/src/ascii.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {


// Works with or without a prefix: w:rFonts and rFonts both give rFonts.
std::string_view local_name(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}
std::string_view prefix_of(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// Text that is all whitespace gives an empty string, which faces_named then skips.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The pointer leads into `known`, so it holds only while that vector is unchanged. The first match
// wins when a name is listed twice.
const FontClass* known_face(const std::vector<FontClass>& known, std::string_view face) {
  const std::string wanted = container::ascii_lower(face);
  for (const FontClass& font : known)
    if (container::ascii_lower(trimmed(font.name)) == wanted) return &font;
  return nullptr;
}

// A face that `known` lacks still gets its element, with the name alone.
std::string font_element(const std::string& face, const std::vector<FontClass>& known) {
  std::string out = "<w:font w:name=\"" + escape_xml_text(face) + "\">";
  const auto val = [&](std::string_view name, std::string_view value) {
    if (!value.empty()) out += "<w:" + std::string(name) + " w:val=\"" + escape_xml_text(value) + "\"/>";
  };
  if (const FontClass* font = known_face(known, face)) {
    // The order Word's schema gives them.
    val("altName", font->alt);
    val("panose1", font->panose);
    val("charset", font->charset);
    val("family", font->family);
    val("pitch", font->pitch);
  }
  out += "</w:font>";
  return out;
}

}  // namespace

std::vector<std::string> faces_named(const std::vector<std::string_view>& parts) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string_view part : parts) {
    XmlReader reader(part);
    for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
      if ((e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) || local_name(e.name) != "rFonts") continue;
      const std::string prefix(prefix_of(e.name));
      for (const std::string_view script : {"ascii", "hAnsi", "eastAsia", "cs"}) {
        // Attributes are asked for under the element's own prefix, so a part that binds another
        // prefix than w is read as well.
        const auto value = attr_value(e, prefix.empty() ? std::string(script) : prefix + ":" + std::string(script));
        if (!value) continue;
        std::string face = trimmed(*value);
        // The length is in bytes after trimming: 128 passes, 129 is skipped.
        if (face.empty() || face.size() > 128) continue;
        // insert reports whether the name is new, so Calibri followed by calibri yields Calibri
        // alone.
        if (seen.insert(container::ascii_lower(face)).second) out.push_back(std::move(face));
      }
    }
  }
  return out;
}

std::string write_font_table(const std::vector<std::string>& faces, const std::vector<FontClass>& known) {
  std::string out(kXmlDeclaration);
  out += "<w:fonts xmlns:w=\"" + std::string(kMainNs) +
         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  for (const std::string& face : faces) out += font_element(face, known);
  out += "</w:fonts>";
  return out;
}

std::optional<std::string> extended_font_table(std::string_view source, const std::vector<std::string>& faces,
                                               const std::vector<FontClass>& known) {
  XmlReader reader(source);
  std::unordered_set<std::string> named;
  std::string root;
  bool main_w = false;
  std::size_t root_end = std::string_view::npos;
  int depth = 0;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) {
      if (depth == 0) {
        // An empty root element has no end tag to insert before, and a second root is refused too.
        if (!root.empty() || local_name(e.name) != "fonts" || e.kind == XmlEventKind::Empty) return std::nullopt;
        root = std::string(e.name);
        // The added faces are written with the prefix w, which must mean what it means here.
        main_w = attr_value(e, "xmlns:w") == std::optional<std::string>(std::string(kMainNs));
      } else if (depth == 1 && local_name(e.name) == "font") {
        const std::string prefix(prefix_of(e.name));
        if (const auto name = attr_value(e, prefix.empty() ? "name" : prefix + ":name"))
          named.insert(container::ascii_lower(trimmed(*name)));
      }
      if (e.kind == XmlEventKind::Start) ++depth;
    } else if (e.kind == XmlEventKind::End) {
      // Depth returns to 0 at the root's end tag, whose offset in `source` is where new faces go.
      if (--depth == 0) root_end = e.begin;
    }
  }
  if (reader.error() != XmlError::None || root.empty() || root_end == std::string_view::npos) return std::nullopt;
  std::string added;
  for (const std::string& face : faces)
    if (!named.contains(container::ascii_lower(face))) added += font_element(face, known);
  // Tested before the prefix, so a table that lacks nothing goes back byte for byte even where w
  // is bound to something else.
  if (added.empty()) return std::string(source);
  if (!main_w) return std::nullopt;
  // The bytes on both sides of the insertion stay as they were.
  return std::string(source.substr(0, root_end)) + added + std::string(source.substr(root_end));
}

}  // namespace quelt::docx
