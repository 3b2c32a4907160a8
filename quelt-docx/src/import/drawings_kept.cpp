// Drawings of the body read whole: a w:drawing or w:pict the body reader offers is cut
// out of the part, made to stand alone with its namespaces, relationships and pictures,
// and kept as a "shape" block with its preview.
#include "import/drawings.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <unordered_set>

#include "anchor/anchor.hpp"
#include "import/body.hpp"
#include "import/rels.hpp"
#include "import/state.hpp"
#include "ns/ns.hpp"
#include "quelt-container/src/base64.hpp"
#include "shape/kept.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// ---- content survey

struct Survey {
  // The views hold as long as the tree does; read_drawing asks its last question of them before
  // declare_namespaces rewrites the root's attributes.
  std::unordered_set<std::string_view> names;  // views into the surveyed tree
  // Set when the tree holds something the shape block does not take over, such as a chart, an
  // embedded object or media; read_drawing then returns nothing.
  bool keep_unchanged = false;
  bool rule = false;
};

// One walk gathers the element names and the grounds for refusal, so the later questions are plain
// set lookups. `furniture` stands for a header or footer, where text boxes are let through.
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
    // The payload is also judged by its URI, so a chart or diagram is caught even when its own
    // element is not among the names above.
    if (n == "a:graphicData") {
      const std::string uri = attr_text(e, "uri").value_or("");
      if (uri.find("/chart") != std::string::npos || uri.find("/diagram") != std::string::npos ||
          uri.find("lockedCanvas") != std::string::npos)
        s.keep_unchanged = true;
    }
    // Outside headers and footers a text box passes only in a canvas or group, and only with
    // content is_plain_box_text accepts. A lone shape with text is therefore refused here and left
    // to the element by element reading.
    if (n == "w:txbxContent" && !furniture && !(canvas_or_group && is_plain_box_text(e))) s.keep_unchanged = true;
    if (attr_text(e, "o:hr") == std::optional<std::string>("t")) s.rule = true;
  });
  return s;
}

// ---- namespaces

void collect_used_prefixes(const XmlNode& root, std::vector<std::string>& used) {
  // Keeps each prefix once, in the order first met. Names without a prefix are passed over, and so
  // are xml and xmlns, which XML binds by itself.
  auto add = [&](std::string_view p) {
    if (p.empty() || p == "xml" || p == "xmlns") return;
    if (std::find(used.begin(), used.end(), p) == used.end()) used.emplace_back(p);
  };
  visit_elements(root, [&](const XmlNode& e) {
    add(prefix_of(e.name));
    for (const auto& [name, value] : e.attrs) {
      // A declaration is not a use: an inner xmlns:a14 alone does not make a14 a prefix the root
      // has to declare.
      if (name.starts_with("xmlns")) continue;
      add(prefix_of(name));
      // These attributes carry prefixes in their values, so a prefix can be needed although no
      // name uses it: Requires="wps wp14" adds both wps and wp14.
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

std::optional<std::string> lookup(const NamespaceMap& map, std::string_view prefix) {
  for (const auto& [p, n] : map)
    if (p == prefix) return n;
  return std::nullopt;
}

// Makes the fragment stand alone by declaring on its root each used prefix it lacks. When a prefix
// is bound nowhere the result is false, and the root is left as it was, since its attributes are
// replaced only at the end.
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
    // The part's root is asked first. A binding made deeper in the fragment is the fallback, and
    // it is then repeated on the root.
    auto ns = lookup(root_ns, prefix);
    if (!ns) ns = lookup(inner, prefix);
    if (!ns) return false;
    added.emplace_back("xmlns:" + prefix, escape_xml_text(*ns));
  }
  // Sorting makes the order of the new declarations independent of where each prefix was first
  // used; the root's own attributes follow in their old order.
  std::sort(added.begin(), added.end());
  added.insert(added.end(), root.attrs.begin(), root.attrs.end());
  root.attrs = std::move(added);
  return true;
}

std::string file_name_of(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Accepts 1 to 120 characters of letters, digits, dot, hyphen and underscore, so "image 1.png"
// with its space is refused. The cast matters because isalnum is undefined for negative char
// values.
bool plain_file_name(std::string_view name) {
  if (name.empty() || name.size() > 120) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
  });
}

// Settled at the first drawing and reused for the rest. Without a context from the caller, one is
// built from the part's own root namespaces and the default colours, and no relationships are
// filled in.
DrawingContext& context_of(BodyState& s) {
  if (!s.drawing.context) {
    if (s.in.drawing) {
      s.drawing.context = s.in.drawing;
    } else {
      auto ctx = std::make_shared<DrawingContext>();
      ctx->root_ns = root_namespaces(s.text);
      ctx->theme = default_theme_colours();
      s.drawing.context = std::move(ctx);
    }
  }
  return *s.drawing.context;
}

}  // namespace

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
  // A v:shape counts only when the tree has no v:imagedata, because VML also writes plain pictures
  // as a v:shape around one.
  if (pict)
    drawable = has("v:arc") || has("v:rect") || has("v:oval") || has("v:line") || has("v:curve") || has("v:group") ||
               has("v:polyline") || has("v:roundrect") || (has("v:shape") && !has("v:imagedata"));
  else
    drawable = has("wps:wsp") || has("wpg:wgp") || has("wpc:wpc");
  if (!drawable) return std::nullopt;
  if (!declare_namespaces(root, root_ns)) return std::nullopt;

  // The prefix is found through its namespace, as a part may bind relationships to a name other
  // than "r"; the first binding wins.
  std::string rel_prefix = "r";
  for (const auto& [p, n] : root_ns)
    if (n == kRelNs) {
      rel_prefix = p;
      break;
    }
  // Each id is listed once, in order of first use, so a picture named by two attributes gets one
  // relationship. An id missing from the part's relationships refuses the whole drawing below.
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
  for (const auto& rid : ids) {
    auto it = std::find_if(rels.begin(), rels.end(), [&](const auto& p) { return p.first == rid; });
    if (it == rels.end()) return std::nullopt;
    const ShapeRelTarget& rel = it->second;
    // An external target is kept by its address and nothing is read for it; a type other than
    // image or link refuses the drawing.
    if (rel.external) {
      if (rel.type != kImageType && rel.type != kLinkType) return std::nullopt;
      out.shape.rels.push_back(ShapeRel{rid, rel.type, rel.target, true});
      continue;
    }
    if (rel.type != kImageType) return std::nullopt;
    const std::string path = resolve_rel_target(rel.target);
    const std::string name = file_name_of(path);
    if (!plain_file_name(name)) return std::nullopt;
    const std::string type = image_content_type(name);
    if (!is_kept_picture_type(type)) return std::nullopt;
    // Two ids can lead to one picture: its bytes are then read, counted and encoded once, while
    // each id still gets its own relationship below.
    const bool have = std::any_of(out.shape.media.begin(), out.shape.media.end(),
                                  [&](const KeptPart& p) { return p.name == name; });
    if (!have) {
      auto bytes = read_part ? read_part(path) : std::nullopt;
      if (!bytes) return std::nullopt;
      read_bytes += bytes->size();
      // Checked after each picture against both the limit of one drawing and what the import has
      // left, so reading stops at the first picture that goes over.
      if (read_bytes > kMaxDrawingMediaBytes || read_bytes > budget) return std::nullopt;
      KeptPart part{name, type, {}};
      container::base64_encode(*bytes, part.data);
      out.shape.media.push_back(std::move(part));
    }
    out.shape.rels.push_back(ShapeRel{rid, std::string(kImageType), name, false});
  }
  // Charged once all pictures are in, so a drawing refused above leaves the budget untouched. The
  // loop has held read_bytes to at most the budget, so this cannot wrap below zero.
  budget -= read_bytes;

  double w = 0, h = 0;
  if (drawing) {
    const XmlNode* extent = find_descendant(root, "wp:extent");
    const double cx = extent ? attr_number(*extent, "cx").value_or(0) : 0;
    const double cy = extent ? attr_number(*extent, "cy").value_or(0) : 0;
    // wp:extent counts in EMU, 9525 to a pixel at 96 per inch: a cx of 952500 gives 100 pixels. A
    // negative value becomes 0 here and then 1 pixel below.
    w = std::clamp(cx, 0.0, 1e10) / 9525.0;
    h = std::clamp(cy, 0.0, 1e10) / 9525.0;
    if (const XmlNode* anchor = find_descendant(root, "wp:anchor")) out.wrap = anchor_placement(*anchor);
  } else {
    // Scaled from points to pixels, so 36 by 72 becomes 48 by 96.
    auto [pw, ph] = vml_turned_size(root);
    w = pw * 96 / 72;
    h = ph * 96 / 72;
    out.wrap = vml_wrap(root);
  }
  // A missing, zero or non-finite size becomes 1 pixel, so the preview below is not asked for an
  // empty area.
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

// ---------------------------------------------------------------- the body's offer

bool offer_drawing(BodyState& s, const XmlEvent& e) {
  DrawingState& d = s.drawing;
  // Taken whole only in a paragraph outside tables and text boxes; whole_off ends the offers for
  // the rest of this state.
  if (d.whole_off || s.textbox_depth != 0 || s.table || !s.in_paragraph) return false;
  // A refused drawing is read element by element, and a w:pict nested in it would come here again.
  // If the refused one reached up to 5000, a start tag ending at 3000 is passed over.
  if (e.end <= d.offered_end) return false;
  const std::size_t start = e.begin;
  // The event's offset must point at the tag itself. If it does not, offsets and text disagree,
  // and cutting by offset is given up for the later drawings too.
  if (start >= s.text.size() || s.text[start] != '<') {
    d.whole_off = true;
    return false;
  }
  auto length = first_element_end(s.text.substr(start));
  if (!length) {
    d.whole_off = true;
    return false;
  }
  const std::string_view fragment = s.text.substr(start, *length);
  // The number is taken on trial: shape_count rises only after a successful read, so a refused
  // drawing leaves no gap in the ids.
  const std::string id = "shape" + std::to_string(s.shape_count + 1);
  const DrawingContext& ctx = context_of(s);
  PartReader reader = [&s](const std::string& path) -> std::optional<std::string> {
    if (!s.in.package) return std::nullopt;
    return read_part_limited(*s.in.package, path);
  };
  auto read = read_drawing(fragment, id, ctx.root_ns, ctx.rels, ctx.theme, d.drawing_budget, reader, false);
  // Set before the result is looked at, because it is the refused drawings whose inner elements
  // must not be offered again.
  d.offered_end = start + *length;
  if (!read) return false;
  ++s.shape_count;
  // The reader still stands just after the start tag. Skipping to the end tag keeps the body loop
  // from reading the kept content a second time.
  if (s.reader.skip_element().kind != XmlEventKind::End) return false;
  Block block = drawing_block(std::move(*read));
  // The sizes have to be taken before the block is moved away on the next line.
  count_record(s, sizeof(Block) + block.shape->xml.size() + block.shape->svg.size());
  s.paragraph_blocks.push_back(std::move(block));
  s.paragraph.holds_object = true;
  return true;
}

}  // namespace quelt::docx
