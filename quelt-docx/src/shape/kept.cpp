#include "shape/kept.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "anchor/anchor.hpp"
#include "quelt-container/src/base64.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

void replay_element(const XmlNode& e, AnchorReader& reader, std::optional<Wrap>& last) {
  // Only wp: elements start anything in the anchor reader: the shapes of the graphic are
  // walked for their text and nested anchors without making a tag for each.
  if (e.name.starts_with("wp:")) {
    std::string tag = "<" + e.name;
    for (const auto& [n, v] : e.attrs) tag += " " + n + "=\"" + v + "\"";
    tag += "/>";
    XmlReader r(tag);
    XmlEvent ev = r.next();
    ev.kind = XmlEventKind::Start;
    anchor_reader_start(reader, ev);
  }
  for (const auto& c : e.children) {
    if (c.is_element()) replay_element(c, reader, last);  // bounded by the tree's depth limit (128)
    else if (reader.in_anchor && reader.target != AnchorReader::Target::None) anchor_reader_text(reader, xml_unescape(c.text));
  }
  if (auto w = anchor_reader_end(reader, e.name)) last = w;
}

std::optional<Wrap> replay_anchor(const XmlNode& anchor) {
  AnchorReader reader;
  std::optional<Wrap> last;
  replay_element(anchor, reader, last);
  return last;
}

}  // namespace

bool is_kept_picture_type(std::string_view type) {
  return type == "image/png" || type == "image/gif" || type == "image/jpeg" || type == "image/webp" ||
         type == "image/tiff" || type == "image/x-emf" || type == "image/x-wmf" || type == "image/svg+xml" ||
         type == "image/vnd.ms-photo";
}

std::string_view prefix_of(std::string_view name) {
  auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

bool is_relationship_attribute(std::string_view name, std::string_view rel_prefix) {
  if (name == "o:relid") return true;
  const std::string_view p = prefix_of(name);
  return !p.empty() && p == rel_prefix && p != "xml" && p != "xmlns";
}

std::optional<Wrap> anchor_placement(const XmlNode& anchor) { return replay_anchor(anchor); }

void mark_not_plain(const XmlNode& element, bool& plain) {
  const std::string_view n = element.name;
  if (n == "w:ins" || n == "w:del" || n == "w:numPr" || n == "w:moveTo" || n == "w:sectPr" || n == "w:moveFrom" ||
      n == "w:pPrChange" || n == "w:rPrChange")
    plain = false;
}

bool is_plain_box_text(const XmlNode& e, std::size_t depth) {
  if (depth >= 17) return false;
  const std::string_view n = e.name;
  if (n == "w:txbxContent" || n == "w:p" || n == "w:r" || n == "w:smartTag" || n == "w:customXml") {
    for (const auto& c : e.children)
      if (c.is_element() && !is_plain_box_text(c, depth + 1)) return false;
    return true;
  }
  // Spelling marks and Word's page-break hints come in nearly every saved file.
  if (n == "w:t" || n == "w:br" || n == "w:cr" || n == "w:tab" || n == "w:sym" || n == "w:proofErr" ||
      n == "w:softHyphen" || n == "w:noBreakHyphen" || n == "w:smartTagPr" || n == "w:customXmlPr" ||
      n == "w:lastRenderedPageBreak")
    return true;
  if (n == "w:pPr" || n == "w:rPr") {
    bool plain = true;
    visit_elements(e, [&](const XmlNode& x) { mark_not_plain(x, plain); });
    return plain;
  }
  return false;
}

// ---------------------------------------------------------------- fragments

std::optional<std::size_t> first_element_end(std::string_view text) {
  XmlReader reader(text);
  std::size_t depth = 0;
  for (;;) {
    const XmlEvent e = reader.next();
    switch (e.kind) {
      case XmlEventKind::Eof:
        return std::nullopt;
      case XmlEventKind::Start:
        ++depth;
        break;
      case XmlEventKind::End:
        if (depth == 0) return std::nullopt;
        if (depth == 1) return reader.position();
        --depth;
        break;
      case XmlEventKind::Empty:
        if (depth == 0) return reader.position();
        break;
      default:
        break;
    }
    if (reader.position() > kMaxKeptDrawingBytes) return std::nullopt;
  }
}

ShapeRels read_shape_rels(std::string_view rels_xml) {
  ShapeRels out;
  auto tree = parse_xml_tree(rels_xml);
  if (!tree) return out;
  for (const auto& c : tree->children) {
    if (!c.is_element() || c.name != "Relationship") continue;
    auto id = attr_text(c, "Id");
    auto target = attr_text(c, "Target");
    if (!id || !target) continue;
    ShapeRelTarget rel{attr_text(c, "Type").value_or(""), *target,
                       equals_ascii_ci(attr_text(c, "TargetMode").value_or(""), "External")};
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == *id; });
    if (it != out.end()) it->second = std::move(rel);
    else out.emplace_back(*id, std::move(rel));
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> read_theme_colours(std::optional<std::string_view> theme_xml) {
  ThemeColours out = default_theme_colours();
  if (!theme_xml) return out;
  auto tree = parse_xml_tree(*theme_xml);
  if (!tree) return out;
  const XmlNode* scheme = tree->name == "a:clrScheme" ? &*tree : find_descendant(*tree, "a:clrScheme");
  if (!scheme) return out;
  for (const auto& c : scheme->children) {
    if (!c.is_element()) continue;
    std::string_view key = c.name;
    while (key.starts_with("a:")) key.remove_prefix(2);
    for (const auto& v : c.children) {
      if (!v.is_element()) continue;
      std::optional<std::string> text;
      if (v.name == "a:srgbClr") text = attr_text(v, "val");
      else if (v.name == "a:sysClr") text = attr_text(v, "lastClr");
      auto colour = text ? parse_hex_colour(*text) : std::nullopt;
      if (!colour) continue;
      std::string hex = colour_text(*colour).substr(1);
      // The twelve slots and a few custom colours after them: a scheme of many other
      // children must not grow the list (each is looked up in it).
      auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == key; });
      if (it != out.end()) it->second = std::move(hex);
      else if (out.size() < kMaxSchemeColours) out.emplace_back(std::string(key), std::move(hex));
      break;
    }
  }
  return out;
}

Block drawing_block(ImportedDrawing drawing) {
  Block block = new_block();
  block.kind = "shape";
  block.shape = std::move(drawing.shape);
  block.wrap = std::move(drawing.wrap);
  block.pageBox = std::move(drawing.pageBox);
  block.widthPx = drawing.widthPx;
  block.heightPx = drawing.heightPx;
  return block;
}

// ---------------------------------------------------------------- writing

std::optional<std::string> rewrite_kept_drawing(std::string_view xml,
                                                const std::function<std::optional<std::string>(const std::string&)>& map_id,
                                                const std::function<std::uint64_t()>& next_object_id) {
  auto parsed = parse_xml_tree(xml);
  if (!parsed) return std::nullopt;
  XmlNode root = std::move(*parsed);
  if (root.name != "w:pict" && root.name != "w:drawing") return std::nullopt;
  std::string rel_prefix = "r";
  for (const auto& [name, value] : root.attrs)
    if (name.size() > 6 && name.starts_with("xmlns:") && xml_unescape(value) == kRelNs) {
      rel_prefix = name.substr(6);
      break;
    }
  bool failed = false;
  std::vector<XmlNode*> stack{&root};
  while (!stack.empty()) {
    XmlNode* e = stack.back();
    stack.pop_back();
    for (auto& [name, value] : e->attrs) {
      if (!name.starts_with("xmlns") && is_relationship_attribute(name, rel_prefix)) {
        if (value.empty()) continue;
        if (auto mapped = map_id(xml_unescape(value))) value = escape_xml_text(*mapped);
        else failed = true;
      } else if (e->name == "wp:docPr" && name == "id") {
        value = std::to_string(next_object_id());
      }
    }
    for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
      if (it->is_element()) stack.push_back(&*it);
  }
  if (failed) return std::nullopt;
  std::string out;
  write_xml_tree(root, out);
  return out;
}

}  // namespace quelt::docx
