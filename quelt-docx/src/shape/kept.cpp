/*
 * Turns one w:drawing or w:pict into a shape that stands alone, and later rewrites its XML with
 * new ids. read_drawing passes the tree through a chain of checks (content, drawable shape,
 * namespaces, relationships, pictures) and gives none at the first that fails, so a drawing is
 * carried whole or not at all. Size, placement and preview are worked out after those checks. The
 * namespace declarations it puts on the root are what rewrite_kept_drawing searches for the
 * relationship prefix. Nothing is stored between calls; the picture budget belongs to the caller
 * and is lowered through a reference.
 */
#include "shape/kept.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <unordered_set>

#include "anchor/anchor.hpp"
#include "keep/part_names.hpp"
#include "ns/ns.hpp"
#include "quelt-container/src/base64.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {


// Splits at the first colon: "wp:docPr" gives "wp", and a name without a colon gives an empty
// view, which callers take as no prefix. The result points into the caller's text.
std::string_view prefix_of(std::string_view name) {
  auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// ---- content survey

struct Survey {
  std::unordered_set<std::string_view> names;  // views into the surveyed tree
  // Either flag makes read_drawing give none; `rule` marks a VML horizontal rule (o:hr="t").
  bool keep_unchanged = false;
  bool rule = false;
};

// One walk collects the element names for later lookups and both refusal flags. The names are
// views, so the tree must outlive the Survey and keep its element names; declare_namespaces
// changes only the root's attributes and leaves them valid.
Survey survey(const XmlNode& root, bool canvas_or_group, bool furniture) {
  Survey s;
  visit_elements(root, [&](const XmlNode& e) {
    s.names.insert(e.name);
    const std::string_view n = e.name;
    if (n == "c:chart" || n == "cx:chart" || n == "dgm:relIds" || n == "lc:lockedCanvas" || n == "o:OLEObject" ||
        n == "w:object" || n == "w14:contentPart" || n == "w:contentPart" || n == "wp:contentPart" || n == "wp14:contentPart" ||
        n == "a:videoFile" || n == "a:audioFile" || n == "a:quickTimeFile" || n == "wpg:graphicFrame")
      s.keep_unchanged = true;
    // Headers and footers read their text boxes themselves (a page number or nothing).
    if (n == "v:textbox" && !furniture) s.keep_unchanged = true;
    // The uri also catches charts and diagrams whose inner element is written with a prefix the
    // literal names above do not match: a uri ending in "/2006/chart" is enough.
    if (n == "a:graphicData") {
      const std::string uri = attr_text(e, "uri").value_or("");
      if (uri.find("/chart") != std::string::npos || uri.find("/diagram") != std::string::npos ||
          uri.find("lockedCanvas") != std::string::npos)
        s.keep_unchanged = true;
    }
    // Outside headers and footers, box text is accepted only in a DrawingML group or canvas, and
    // only when it is plain. For a w:pict `canvas_or_group` is false, so body text in one refuses
    // the drawing.
    if (n == "w:txbxContent" && !furniture && !(canvas_or_group && is_plain_box_text(e))) s.keep_unchanged = true;
    if (attr_text(e, "o:hr") == std::optional<std::string>("t")) s.rule = true;
  });
  return s;
}

// ---- namespaces

void collect_used_prefixes(const XmlNode& root, std::vector<std::string>& used) {
  // Keeps prefixes in the order first met, without duplicates. xml and xmlns are bound by the XML
  // standard itself and need no declaration.
  auto add = [&](std::string_view p) {
    if (p.empty() || p == "xml" || p == "xmlns") return;
    if (std::find(used.begin(), used.end(), p) == used.end()) used.emplace_back(p);
  };
  visit_elements(root, [&](const XmlNode& e) {
    add(prefix_of(e.name));
    for (const auto& [name, value] : e.attrs) {
      if (name.starts_with("xmlns")) continue;
      add(prefix_of(name));
      // These two attributes hold prefixes in their values, which must resolve as well:
      // mc:Ignorable="w14 wp14" adds w14 and wp14, even if no element or attribute uses them.
      if (name == "mc:Ignorable" || name == "Requires") {
        std::string v = xml_unescape(value);
        std::size_t i = 0;
        while (i < v.size()) {
          while (i < v.size() && std::isspace(static_cast<unsigned char>(v[i]))) ++i;
          std::size_t j = i;
          while (j < v.size() && !std::isspace(static_cast<unsigned char>(v[j]))) ++j;
          if (j > i) add(std::string_view(v).substr(i, j - i));
          i = j;
        }
      }
    }
  });
}

// The first entry wins when a prefix is listed twice, as NamespaceMap requires.
std::optional<std::string> lookup(const NamespaceMap& map, std::string_view prefix) {
  for (const auto& [p, n] : map)
    if (p == prefix) return n;
  return std::nullopt;
}

// Adds to the root each used prefix it does not declare yet. All lookups come before the change,
// so on false the root is as it was.
bool declare_namespaces(XmlNode& root, const NamespaceMap& root_ns) {
  std::set<std::string> declared;
  for (const auto& [name, value] : root.attrs)
    if (name.size() > 6 && name.starts_with("xmlns:")) declared.insert(name.substr(6));
  NamespaceMap inner;
  visit_elements(root, [&](const XmlNode& e) {
    for (const auto& [name, value] : e.attrs)
      if (name.size() > 6 && name.starts_with("xmlns:") && !lookup(inner, name.substr(6)))
        inner.emplace_back(name.substr(6), xml_unescape(value));
  });
  std::vector<std::string> used;
  collect_used_prefixes(root, used);
  std::vector<std::pair<std::string, std::string>> added;
  for (const auto& prefix : used) {
    if (declared.count(prefix)) continue;
    auto ns = lookup(root_ns, prefix);
    // The part's own root is asked first; a declaration deeper in the drawing serves only when the
    // part has none for that prefix.
    if (!ns) ns = lookup(inner, prefix);
    if (!ns) return false;
    added.emplace_back("xmlns:" + prefix, escape_xml_text(*ns));
  }
  // Sorting makes the order of the new declarations independent of where each prefix was first
  // used. The root's own attributes follow in their old order.
  std::sort(added.begin(), added.end());
  added.insert(added.end(), root.attrs.begin(), root.attrs.end());
  root.attrs = std::move(added);
  return true;
}

// With rel_prefix "r", r:embed, r:id and r:link all match. o:relid is tested by its full name
// because its prefix is not the relationship one.
bool is_relationship_attribute(std::string_view name, std::string_view rel_prefix) {
  if (name == "o:relid") return true;
  const std::string_view p = prefix_of(name);
  return !p.empty() && p == rel_prefix && p != "xml" && p != "xmlns";
}

std::string file_name_of(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Accepts 1 to 120 letters, digits, dots, hyphens and underscores: "image1.png" passes, "my
// image.png" fails on the space. The cast matters because isalnum is undefined for negative char
// values.
bool plain_file_name(std::string_view name) {
  if (name.empty() || name.size() > 120) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
  });
}

// Feeds a parsed subtree back through the streaming anchor reader, so trees and streams share one
// reading of placements. `last` ends up with the last placement reported at an element's end.
void replay_element(const XmlNode& e, AnchorReader& reader, std::optional<Wrap>& last) {
  // Only wp: elements start anything in the anchor reader: the shapes of the graphic are
  // walked for their text and nested anchors without making a tag for each.
  if (e.name.starts_with("wp:") || e.name.starts_with("wp14:")) {
    std::string tag = "<" + e.name;
    // Attribute values are still escaped in the tree, so they go into the tag as they are and the
    // reader can parse it again.
    for (const auto& [n, v] : e.attrs) tag += " " + n + "=\"" + v + "\"";
    tag += "/>";
    XmlReader r(tag);
    XmlEvent ev = r.next();
    // The self-closed tag reads as an Empty event, but the element's children and its end are
    // replayed separately, so it has to count as a Start.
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

std::optional<Wrap> anchor_placement(const XmlNode& anchor) { return replay_anchor(anchor); }

// Only ever clears the flag: the caller sets it to true first and can then run this over a whole
// subtree.
void mark_not_plain(const XmlNode& element, bool& plain) {
  const std::string_view n = element.name;
  if (n == "w:ins" || n == "w:del" || n == "w:numPr" || n == "w:moveTo" || n == "w:sectPr" || n == "w:moveFrom" ||
      n == "w:pPrChange" || n == "w:rPrChange")
    plain = false;
}

// Works as an allow list: an element not named here, such as a table or hyperlink, makes the whole
// box not plain. The depth counts from the content element, so in an ordinary box w:p is at 1, w:r
// at 2 and w:t at 3; reaching 17 refuses the box and bounds the recursion.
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
  // Depth counts open elements. In "<a><b/></a>x" the start of a gives 1, the empty b is passed
  // over at that depth, and the end of a returns 11, just past its tag. An end tag before any
  // start gives none.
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

// When an id occurs twice the later entry replaces the earlier one in place, so each id appears
// once in the list.
ShapeRels read_shape_rels(std::string_view rels_xml) {
  ShapeRels out;
  for (RelationshipEntry& entry : read_relationship_list(rels_xml)) {
    ShapeRelTarget rel{std::move(entry.type), std::move(entry.target), entry.external};
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == entry.id; });
    if (it != out.end()) it->second = std::move(rel);
    else out.emplace_back(std::move(entry.id), std::move(rel));
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> read_theme_colours(std::optional<std::string_view> theme_xml) {
  // Starts from the default colours and overwrites them slot by slot, so a missing theme,
  // unreadable XML or a partial scheme still leaves a full list.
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
      // A system colour's val is a name such as windowText; its lastClr holds the hex value that
      // was last used for it.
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
      // The first child with a readable colour settles the slot; children without one were skipped
      // above.
      break;
    }
  }
  return out;
}

// ---------------------------------------------------------------- reading a drawing

std::optional<ImportedDrawing> read_drawing(std::string_view xml, std::string_view id, const NamespaceMap& root_ns,
                                            const ShapeRels& rels, const ThemeColours& theme, std::uint64_t& budget,
                                            const PartReader& read_part, bool furniture) {
  auto parsed = parse_xml_tree(xml);
  if (!parsed) return std::nullopt;
  XmlNode root = std::move(*parsed);
  const bool drawing = root.name == "w:drawing", pict = root.name == "w:pict";
  if (!drawing && !pict) return std::nullopt;
  const bool canvas_or_group =
      drawing && (find_descendant(root, "wpc:wpc") != nullptr || find_descendant(root, "wpg:wgp") != nullptr);
  const Survey met = survey(root, canvas_or_group, furniture);
  if (met.keep_unchanged || met.rule) return std::nullopt;
  std::optional<PageBox> page_box;
  // A header's box of a page number alone is the page's own page number; a box of other
  // text is kept as it is and drawn with its text, which Word shows on every page.
  if (furniture && (met.names.count("v:textbox") || met.names.count("w:txbxContent"))) page_box = read_page_box(root);
  auto has = [&](std::string_view n) { return met.names.count(n) > 0; };
  bool drawable = false;
  if (pict)
    drawable = has("v:arc") || has("v:rect") || has("v:oval") || has("v:line") || has("v:curve") || has("v:group") ||
               has("v:polyline") || has("v:roundrect") || (has("v:shape") && !has("v:imagedata"));
  else
    drawable = has("wps:wsp") || has("wpg:wgp") || has("wpc:wpc");
  if (!drawable) return std::nullopt;
  // A prefix with no known namespace refuses the drawing here, before any picture is read.
  if (!declare_namespaces(root, root_ns)) return std::nullopt;

  std::string rel_prefix = "r";
  for (const auto& [p, n] : root_ns)
    if (n == kRelsNs) {
      rel_prefix = p;
      break;
    }
  // Distinct relationship ids in the order met. Empty values are skipped, as rewrite_kept_drawing
  // also does, so they need no entry in `rels`.
  std::vector<std::string> ids;
  visit_elements(root, [&](const XmlNode& e) {
    for (const auto& [name, value] : e.attrs) {
      if (name.starts_with("xmlns") || value.empty() || !is_relationship_attribute(name, rel_prefix)) continue;
      std::string v = xml_unescape(value);
      if (std::find(ids.begin(), ids.end(), v) == ids.end()) ids.push_back(std::move(v));
    }
  });

  ImportedDrawing out;
  std::uint64_t read_bytes = 0;
  // Each id must resolve. External targets may be pictures or hyperlinks and are kept as plain
  // targets; internal ones must be pictures of a kept type, whose bytes are carried along.
  for (const auto& rid : ids) {
    auto it = std::find_if(rels.begin(), rels.end(), [&](const auto& p) { return p.first == rid; });
    if (it == rels.end()) return std::nullopt;
    const ShapeRelTarget& rel = it->second;
    if (rel.external) {
      if (rel.type != kImageRelType && rel.type != kHyperlinkRelType) return std::nullopt;
      out.shape.rels.push_back(ShapeRel{rid, rel.type, rel.target, true});
      continue;
    }
    if (rel.type != kImageRelType) return std::nullopt;
    const std::string path = resolve_rel_target(rel.target);
    const std::string name = file_name_of(path);
    if (!plain_file_name(name)) return std::nullopt;
    const std::string type = image_content_type(name);
    if (!is_kept_picture_type(type)) return std::nullopt;
    // Two ids for one picture share a single media part, read and counted once, while each id
    // still gets its own ShapeRel.
    const bool have = std::any_of(out.shape.media.begin(), out.shape.media.end(),
                                  [&](const KeptPart& p) { return p.name == name; });
    if (!have) {
      auto bytes = read_part ? read_part(path) : std::nullopt;
      if (!bytes) return std::nullopt;
      read_bytes += bytes->size();
      // Checked after each picture and before encoding it. This also keeps the subtraction below
      // from wrapping under zero.
      if (read_bytes > kMaxDrawingMediaBytes || read_bytes > budget) return std::nullopt;
      KeptPart part{name, type, {}};
      container::base64_encode(*bytes, part.data);
      out.shape.media.push_back(std::move(part));
    }
    out.shape.rels.push_back(ShapeRel{rid, std::string(kImageRelType), name, false});
  }
  // Charged only now, when nothing further can refuse the drawing, so one that is turned down
  // costs the caller nothing.
  budget -= read_bytes;

  double w = 0, h = 0;
  if (drawing) {
    const XmlNode* extent = find_descendant(root, "wp:extent");
    const double cx = extent ? attr_number(*extent, "cx").value_or(0) : 0;
    const double cy = extent ? attr_number(*extent, "cy").value_or(0) : 0;
    // Extents are in EMU, 9525 to a pixel at 96 dpi: cx="952500" gives 100 px. The clamp turns
    // negative sizes into 0 and caps huge ones.
    w = std::clamp(cx, 0.0, 1e10) / 9525.0;
    h = std::clamp(cy, 0.0, 1e10) / 9525.0;
    if (const XmlNode* anchor = find_descendant(root, "wp:anchor")) out.wrap = replay_anchor(*anchor);
  } else {
    // VML sizes are in points, 72 to the inch against 96 pixels: 72 pt becomes 96 px.
    auto [pw, ph] = vml_turned_size(root);
    w = pw * 96 / 72;
    h = ph * 96 / 72;
    out.wrap = vml_wrap(root);
  }
  // A zero, missing or non-finite size becomes 1 px, so the preview and the block have a positive
  // width and height.
  out.widthPx = std::isfinite(w) && w > 0 ? static_cast<float>(w) : 1.0f;
  out.heightPx = std::isfinite(h) && h > 0 ? static_cast<float>(h) : 1.0f;

  // The page draws a page box's number itself: Word's last result in the picture would
  // stand under it, a second number.
  const std::string svg =
      drawing_preview_svg(root, out.shape.rels, out.shape.media, theme, out.widthPx, out.heightPx, !page_box);
  out.shape.svg = "data:image/svg+xml;base64,";
  container::base64_encode(svg, out.shape.svg);
  write_xml_tree(root, out.shape.xml);
  out.shape.id = std::string(id);
  if (furniture) out.pageBox = std::move(page_box);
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
  // Looks for the prefix on the drawing's own root, since the XML is read here without its former
  // part; "r" is the fallback.
  std::string rel_prefix = "r";
  for (const auto& [name, value] : root.attrs)
    if (name.size() > 6 && name.starts_with("xmlns:") && xml_unescape(value) == kRelsNs) {
      rel_prefix = name.substr(6);
      break;
    }
  bool failed = false;
  // Children are pushed in reverse so elements come off in document order, which is also the order
  // in which object ids are handed out. The pointers stay valid because only attributes change
  // during the walk.
  std::vector<XmlNode*> stack{&root};
  while (!stack.empty()) {
    XmlNode* e = stack.back();
    stack.pop_back();
    for (auto& [name, value] : e->attrs) {
      if (!name.starts_with("xmlns") && is_relationship_attribute(name, rel_prefix)) {
        if (value.empty()) continue;
        // Values are unescaped for the mapping and escaped again when stored. An id without a
        // mapping does not stop the walk: map_id and next_object_id are still called for the rest,
        // and the result is dropped at the end.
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
