// Drawings of the body as the body reader meets them: a drawing offered whole becomes
// a "shape" block; the rest is read element by element: pictures become "image" blocks
// or picture runs, text boxes take their anchor's wrap, size and paint, and shapes the
// editor leaves out are counted for the import's notices.
#include "import/drawings.hpp"

#include <algorithm>
#include <cmath>

#include "import/body_state.hpp"
#include "import/charts.hpp"
#include "import/paragraph_blocks.hpp"
#include "import/record_filters.hpp"
#include "import/rels.hpp"
#include "import/state.hpp"
#include "model/values.hpp"
#include "ns/ns.hpp"
#include "preview/preview.hpp"
#include "quelt-container/src/ascii.hpp"
#include "quelt-container/src/base64.hpp"
#include "shape/kept.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

// Where the event being read stands. It picks the counter for shapes left out, and whether a
// picture becomes a run of the table's cell or an image block of the paragraph.
enum class Place : std::uint8_t { Body, Table, TextBox };

// The order of the tests decides nested cases: an open cell wins over a text box, and a table that
// is open without an open cell counts as Table only when no text box is open. Table is returned
// only while s.table is set, which the callers that reach into the table rely on.
Place place_of(const BodyState& s) {
  if (s.table && in_table_cell(s)) return Place::Table;
  if (s.textbox_depth > 0) return Place::TextBox;
  if (s.table) return Place::Table;
  return Place::Body;
}

// A positive delta adds one and any other takes one back, stopping at zero so the unsigned counter
// cannot wrap. Taking back finds the same counter only while place_of still gives the answer it
// gave when the shape was counted.
void count_left_out(BodyState& s, int delta) {
  std::uint64_t* counter = nullptr;
  switch (place_of(s)) {
    case Place::TextBox: counter = &s.counts.shapes_in_textbox; break;
    case Place::Table: counter = &s.counts.shapes_in_table; break;
    case Place::Body: counter = &s.counts.shapes_in_body; break;
  }
  if (delta > 0) ++*counter;
  else if (*counter > 0) --*counter;
}

// Both drawing_start and drawing_end go by this list, so a shape that sets the VML state at its
// start also clears it at its end. v:group is not in it: groups are only counted by depth.
bool is_vml_shape(std::string_view name) {
  return name == "v:shape" || name == "v:rect" || name == "v:roundrect" || name == "v:oval" || name == "v:line" ||
         name == "v:arc" || name == "v:curve" || name == "v:polyline";
}

// A size in CSS pixels from EMU attributes; none unless both are finite.
std::optional<std::pair<float, float>> extent_px(const XmlEvent& e) {
  // An absent, unreadable or non-finite attribute reads as 0 and does not fail the size, so a pair
  // of zeros is possible; picture() then falls back to a metafile's natural size. For example
  // cx="952500" gives 100 px.
  auto read = [&](std::string_view name) {
    auto v = attr_value(e, name);
    auto n = v ? parse_f64_text(*v) : std::nullopt;
    return n && std::isfinite(*n) ? static_cast<float>(*n / 9525.0) : 0.0f;
  };
  const float w = read("cx"), h = read("cy");
  if (!std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  return std::pair{w, h};
}

// Gives the part from the cache, or reads it and caches whatever came of it, failures included (as
// null), so a part used many times is unpacked and encoded at most once. A picture without data
// carries unread_size or too_many_pixels to tell picture() why.
std::shared_ptr<const ReadPicture> read_picture_part(BodyState& s, const std::string& part) {
  DrawingState& d = s.drawing;
  if (auto it = d.pictures.find(part); it != d.pictures.end()) return it->second;
  std::shared_ptr<const ReadPicture> read;
  // A relationship that names the document itself as a picture names no picture: its markup
  // would go to the page, and back to Word, as an image.
  if (container::equals_ignoring_ascii_case(part, s.in.main_part)) {
    // The refusal is cached as null, which picture() treats like a relationship that leads
    // nowhere.
    d.pictures.emplace(part, read);
    return read;
  }
  // Counted before it is read: a part whose directory gives more than the budget has left is
  // neither unpacked nor encoded (nor kept here), so that many large parts cost nothing.
  if (s.in.package) {
    // Stays 0 when the package has no entry for the part; the budget test below is then passed
    // over and the read itself decides.
    std::uint64_t declared = 0;
    if (auto index = s.in.package->find(part); index && *index)
      if (auto entry = s.in.package->entry(**index)) declared = entry->size;
    // Base64 writes four characters for every three bytes, rounded up: 10 declared bytes give 3 *
    // 4 + 4 = 16.
    const std::uint64_t encoded = declared / 3 * 4 + (declared % 3 ? 4 : 0);
    // picture_bytes is compared with the budget first because the subtraction is unsigned: were
    // more used than the budget holds, the difference would wrap to a huge allowance.
    if (declared > 0 && (d.picture_bytes > d.picture_budget || encoded > d.picture_budget - d.picture_bytes)) {
      note_part_read(part);
      auto picture = std::make_shared<ReadPicture>();
      picture->mime = image_content_type(part);
      picture->unread_size = encoded;
      read = std::move(picture);
      // Keeping this verdict for good is sound, since picture_bytes only grows here: a part that
      // does not fit now will not fit later.
      d.pictures.emplace(part, read);
      return read;
    }
  }
  if (s.in.package)
    if (auto bytes = read_part_limited(*s.in.package, part)) {
      auto picture = std::make_shared<ReadPicture>();
      picture->mime = image_content_type(part);
      // The test uses the pixel count the header declares, before any preview or base64 is made,
      // so an oversized picture costs only its unpacking.
      if (const auto pixels = declared_pixels(*bytes); pixels && *pixels > kMaxPicturePixels) {
        // Decoding it would take more than the page can give one picture.
        picture->too_many_pixels = true;
        read = std::move(picture);
        d.pictures.emplace(part, read);
        return read;
      }
      picture->natural = metafile_size_px(picture->mime, *bytes);
      // Metafiles and TIFF pictures get their preview once per part, however often it is used.
      if (auto preview = metafile_preview(picture->mime, *bytes, 0)) picture->preview = std::move(*preview);
      container::base64_encode(*bytes, picture->data);
      read = std::move(picture);
    }
  // Also reached with null, when there is no package or the part could not be read, so the failed
  // read is not tried again.
  d.pictures.emplace(part, read);
  return read;
}

// Where a crop or turn that follows a picture applies.
Picture* last_cell_picture(BodyState& s) {
  // Call it only where place_of gives Table, since s.table is dereferenced unchecked. The picture
  // must be in the last run: text pushed after it means there is nothing left to crop or turn.
  auto& runs = s.table->cell_runs;
  if (runs.empty() || !runs.back().picture) return nullptr;
  return &*runs.back().picture;
}
// Only the very last block counts, so a crop, turn or outline cannot reach back past another block
// to an older picture.
Block* last_image_block(BodyState& s) {
  if (s.paragraph_blocks.empty() || s.paragraph_blocks.back().kind != "image") return nullptr;
  return &s.paragraph_blocks.back();
}

// Handles a:blip (blip true) and v:imagedata (blip false). It uses up the size, alternative text
// and effect extent that earlier elements left pending, so those must have been read first, and it
// arms the flags that let a following a:srcRect, a:xfrm and pic:spPr change this picture.
void picture(BodyState& s, const XmlEvent& e, bool blip) {
  DrawingState& d = s.drawing;
  const bool vml_open = d.vml != DrawingState::Vml::None;
  // Runs on each way out, early returns included: a VML shape that named a picture is marked Used
  // even if the picture was dropped, so drawing_end does not count it again as a shape left out.
  struct Finally {
    DrawingState& d;
    bool vml_open;
    ~Finally() {
      if (vml_open) d.vml = DrawingState::Vml::Used;
    }
  } finally{d, vml_open};

  // a:blip names its relationship in r:embed and v:imagedata in r:id.
  auto id = attr_value(e, "r:embed");
  if (!id) id = attr_value(e, "r:id");
  std::shared_ptr<const ReadPicture> read;
  if (id && s.in.document_rels)
    if (auto it = s.in.document_rels->find(*id); it != s.in.document_rels->end())
      read = read_picture_part(s, resolve_rel_target(it->second));
  if (!read) {
    d.crop_ready = false;
    return;
  }
  // Each flag is good for one following element, which clears it. Turn and outline are armed for
  // DrawingML pictures only; a VML picture has its crop on the v:imagedata itself, read below.
  d.crop_ready = true;
  d.turn_ready = blip;
  d.line_ready = blip;
  // The budget is charged for each use, not each part, because the base64 is copied into every
  // picture made from it: a part of 1000 characters used three times costs 3000.
  if (read->too_many_pixels || read->unread_size || d.picture_bytes + read->data.size() > d.picture_budget) {
    // Past the budget the picture is left out; the crop and turn after it go nowhere.
    ++(read->too_many_pixels ? s.counts.pictures_too_many_pixels : s.counts.pictures_over_budget);
    d.crop_ready = d.turn_ready = d.line_ready = false;
    // What was pending belonged to the dropped picture; left in place, it would give the next
    // picture a wrong size, text or effect extent.
    d.pending_size.reset();
    d.pending_alt.reset();
    d.pending_effect.reset();
    return;
  }
  d.picture_bytes += read->data.size();

  Picture p;
  p.mime = read->mime;
  p.data = read->data;
  if (d.pending_size) {
    p.widthPx = d.pending_size->first;
    p.heightPx = d.pending_size->second;
  }
  // The natural size steps in only when neither side is positive. With one side known, the stated
  // pair stays as it is.
  if (!(p.widthPx > 0) && !(p.heightPx > 0) && read->natural) {
    p.widthPx = read->natural->first;
    p.heightPx = read->natural->second;
  }
  p.alt = d.pending_alt.value_or("");
  p.preview = read->preview;
  if (!blip)
    if (auto crop = read_vml_crop(e)) p.crop = std::array<std::int32_t, 4>{crop->left, crop->top, crop->right, crop->bottom};
  if (p.preview.empty() && (p.mime == "image/tiff" || p.mime == "image/x-emf" || p.mime == "image/x-wmf" ||
                            p.mime == "image/vnd.ms-photo"))
    ++s.counts.unshown_pictures;
  d.pending_size.reset();
  d.pending_alt.reset();
  p.effect = std::exchange(d.pending_effect, std::nullopt);

  const Place place = place_of(s);
  // In a table the picture goes straight into a run, with its effect extent, and needs no slot.
  // crop() and turn() then find it through last_cell_picture.
  if (place == Place::Table) {
    Run run = new_run();
    run.picture = std::move(p);
    push_run(s, std::move(run));
    return;
  }
  Block block = kind_block("image");
  block.mime = std::move(p.mime);
  block.data = std::move(p.data);
  block.widthPx = p.widthPx;
  block.heightPx = p.heightPx;
  block.alt = std::move(p.alt);
  block.crop = p.crop;
  if (place == Place::Body) {
    block.wrap = anchor_reader_finish(d.anchor);
    // A VML picture placed absolutely floats where its style says; its w10:wrap follows.
    if (!block.wrap && vml_open && d.vml_wrap) {
      block.wrap = d.vml_wrap;
      // The index is taken before the block is pushed, so it is the block's own place. A w10:wrap
      // read later uses it to set how text flows around this picture.
      d.vml_picture_at = s.paragraph_blocks.size();
    }
    // A picture without a wrap stands in the line. Its block waits in the paragraph's blocks,
    // while an empty Picture in the runs marks its position in the text; settle_line_pictures
    // later pairs the two through picture_slots. Slots and placeholders must therefore be added
    // together and in the same order.
    if (!block.wrap) {
      if (p.effect) d.slot_effects.emplace_back(s.paragraph_blocks.size(), *p.effect);
      s.picture_slots.push_back(s.paragraph_blocks.size());
      Run placeholder = new_run();
      placeholder.picture = Picture{};
      push_run(s, std::move(placeholder));
    }
  }
  count_record(s, sizeof(Block));
  s.paragraph_blocks.push_back(std::move(block));
}

// Applies an a:srcRect to the picture just made. The flag is cleared before the values are
// checked, and sides that valid_crop rejects leave the picture with no crop.
void crop(BodyState& s, const XmlEvent& e) {
  DrawingState& d = s.drawing;
  if (!d.crop_ready) return;
  d.crop_ready = false;
  auto value = valid_crop(attr_i64(e, "l"), attr_i64(e, "t"), attr_i64(e, "r"), attr_i64(e, "b"));
  std::optional<std::array<std::int32_t, 4>> c;
  if (value) c = std::array<std::int32_t, 4>{value->left, value->top, value->right, value->bottom};
  if (place_of(s) == Place::Table) {
    if (Picture* p = last_cell_picture(s)) p->crop = c;
  } else if (Block* b = last_image_block(s)) {
    b->crop = c;
  }
}

void turn(BodyState& s, const XmlEvent& e) {
  DrawingState& d = s.drawing;
  if (!d.turn_ready) return;
  d.turn_ready = false;
  auto rot_text = attr_value(e, "rot");
  std::int64_t rot = rot_text ? parse_decimal<std::int64_t>(*rot_text, true).value_or(0) : 0;
  // Angles are in 60000ths of a degree, so 21600000 is a full turn. The remainder keeps its sign
  // in C++, hence the added turn: -5400000 (a quarter turn back) becomes 16200000, which is 270
  // degrees. The result is below one full turn and fits the 32-bit field.
  rot %= 21600000;
  if (rot < 0) rot += 21600000;
  std::optional<Turn> t;
  const bool fh = attr_is_true(e, "flipH"), fv = attr_is_true(e, "flipV");
  // No rotation and no flip is stored as no turn at all, not as a Turn of zeros.
  if (rot != 0 || fh || fv) t = Turn{static_cast<std::int32_t>(rot), fh, fv};
  if (place_of(s) == Place::Table) {
    if (Picture* p = last_cell_picture(s)) p->turn = t;
  } else if (Block* b = last_image_block(s)) {
    b->turn = t;
  }
}

// ---- a text box's paint

std::string paint_hex(const std::optional<ShapeColour>& c);
std::optional<XmlNode> element_tree(const BodyState& s, const XmlEvent& e);
const ThemeColours& theme_of(const BodyState& s);

// A picture's pic:spPr: its outline, where an a:ln gives it a colour (no colour, a:noFill or a
// transparent one draws none). Word's line without a width is three quarters of a point.
void picture_line(BodyState& s, const XmlEvent& e) {
  // line_ready is set by the picture's a:blip, so the pic:spPr must come after it; the flag is
  // used up even if no outline is found.
  DrawingState& d = s.drawing;
  if (!d.line_ready) return;
  d.line_ready = false;
  auto tree = element_tree(s, e);
  if (!tree) return;
  const XmlNode* ln = find_child(*tree, "a:ln");
  if (!ln) return;
  bool coloured = false;
  // Only a solid fill counts as a colour here; a line with any other fill, or with none named,
  // leaves the picture without an outline.
  for (const auto& c : ln->children) coloured = coloured || c.name == "a:solidFill";
  if (!coloured) return;
  const ShapeStyle line = read_line_style(ln, std::nullopt, false, theme_of(s));
  const std::string hex = paint_hex(line.stroke);
  if (hex == "none") return;
  // read_line_style's width is used only if the a:ln states one; otherwise the line gets 9525 EMU,
  // one pixel. Widths of zero or below, and of 200 px and more, are dropped together with the
  // colour.
  const double px = attr_number(*ln, "w") ? line.width / kEmuPerPx : 9525 / kEmuPerPx;
  if (!(px > 0 && px < 200)) return;
  if (place_of(s) == Place::Table) {
    if (Picture* p = last_cell_picture(s)) {
      p->line = hex;
      p->lineWidth = static_cast<float>(px);
    }
  } else if (Block* b = last_image_block(s)) {
    // An image block keeps its outline in the box fields; settle_line_pictures copies them to the
    // run's picture if the block moves into the line.
    b->boxLine = hex;
    b->boxLineWidth = static_cast<float>(px);
  }
}

// Six upper-case hex digits of a colour, "none" for no colour or a transparent one.
std::string paint_hex(const std::optional<ShapeColour>& c) {
  if (!c || !(c->alpha > 0)) return "none";
  return ascii_upper(colour_text(*c).substr(1));
}

// The element that starts at the event, as a kept tree (none when it cannot be read).
std::optional<XmlNode> element_tree(const BodyState& s, const XmlEvent& e) {
  // Parses a copy of the element out of the part's text by the event's offset, without moving the
  // reader. The element's children therefore still arrive as events of their own, such as the
  // a:xfrm inside a pic:spPr.
  if (e.begin >= s.text.size() || s.text[e.begin] != '<') return std::nullopt;
  auto length = first_element_end(s.text.substr(e.begin));
  if (!length) return std::nullopt;
  return parse_xml_tree(s.text.substr(e.begin, *length));
}

// The default theme is built once and shared, so the reference returned stays valid in both cases.
const ThemeColours& theme_of(const BodyState& s) {
  static const ThemeColours fallback = default_theme_colours();
  return s.in.drawing ? s.in.drawing->theme : fallback;
}

// A Word 2010 shape's wps:spPr or wps:style: its fill and outline as Word draws them, the
// shape's own properties first, then the style's references (index 0 paints nothing).
void wsp_paint_part(BodyState& s, const XmlEvent& e, bool style) {
  // Called once for wps:spPr, which starts the paint afresh, and once for wps:style, which fills
  // only what is still empty. That order matters: a wps:spPr read second would wipe what the style
  // gave. Text inside a box, groups and open VML shapes are passed over, so only a lone shape sets
  // the paint.
  DrawingState& d = s.drawing;
  if (s.textbox_depth != 0 || d.drawing_group || d.vml != DrawingState::Vml::None) return;
  auto tree = element_tree(s, e);
  if (!tree) return;
  const ThemeColours& theme = theme_of(s);
  BoxPaint& p = d.wsp_paint;
  if (!style) {
    p = BoxPaint{};
    p.known = true;
    // An unstated fill leaves the string empty for the style to fill. Any stated fill that is not
    // a colour becomes "none", which the style does not override.
    const ShapeFill fill = resolve_shape_fill(tree->children, theme);
    if (fill.kind != ShapeFill::Kind::Unstated)
      p.fill = fill.kind == ShapeFill::Kind::Colour ? paint_hex(fill.colour) : "none";
    if (const XmlNode* ln = find_child(*tree, "a:ln")) {
      const ShapeStyle line = read_line_style(ln, std::nullopt, false, theme);
      // An a:ln that names no fill leaves the colour to the style.
      bool coloured = false;
      for (const auto& c : ln->children) coloured = coloured || c.name == "a:noFill" || c.name == "a:solidFill" || c.name == "a:gradFill";
      if (coloured) p.line = paint_hex(line.stroke);
      // A width is kept even if the a:ln names no fill, so the style can add the colour and leave
      // this width alone.
      if (attr_number(*ln, "w")) p.line_px = static_cast<float>(line.width / kEmuPerPx);
    }
    return;
  }
  // A shape may reach its style with no wps:spPr read; the paint then starts empty here.
  if (!p.known) {
    p = BoxPaint{};
    p.known = true;
  }
  auto ref_colour = [&](std::string_view name) -> std::optional<ShapeColour> {
    const XmlNode* ref = find_child(*tree, name);
    if (!ref || !(attr_number(*ref, "idx").value_or(0) > 0)) return std::nullopt;
    return resolve_scheme_colour(ref->children, theme);
  };
  if (p.fill.empty()) p.fill = paint_hex(ref_colour("a:fillRef"));
  if (p.line.empty()) {
    const XmlNode* ref = find_child(*tree, "a:lnRef");
    p.line = paint_hex(ref_colour("a:lnRef"));
    // The theme's three line widths: thin, medium and thick.
    const double idx = ref ? attr_number(*ref, "idx").value_or(0) : 0;
    // Applies only if wps:spPr gave no width. With 9525 EMU to the pixel, idx 1 gives about 0.67
    // px, idx 2 about 1.33 px and idx 3 or more 2 px.
    if (p.line != "none" && !(p.line_px > 0)) p.line_px = static_cast<float>((idx >= 3 ? 19050 : idx >= 2 ? 12700 : 6350) / kEmuPerPx);
  }
}

// A VML shape's fill and stroke from its attributes: VML fills in white and strokes in
// black, three quarters of a point wide, unless it says otherwise.
void vml_paint_start(BoxPaint& p, const XmlEvent& e) {
  // Starts from a clean paint so that nothing of an earlier shape remains; v:fill and v:stroke
  // children then adjust it through vml_paint_child.
  p = BoxPaint{};
  p.known = true;
  auto off = [&](std::string_view name) {
    auto v = attr_value(e, name);
    return v && (*v == "f" || *v == "false" || *v == "0");
  };
  // The default stands in both for an attribute that is absent and for one whose colour cannot be
  // read.
  auto colour = [&](std::string_view name, std::string_view unsaid) {
    auto v = attr_value(e, name);
    auto c = vml_colour(v ? std::string_view(*v) : unsaid);
    return c ? paint_hex(c) : paint_hex(vml_colour(unsaid));
  };
  p.fill = off("filled") ? "none" : colour("fillcolor", "white");
  p.line = off("stroked") ? "none" : colour("strokecolor", "black");
  auto weight = attr_value(e, "strokeweight");
  auto px = weight ? vml_length_px(*weight) : std::nullopt;
  // An unreadable or negative weight, or one of 200 px or more, falls back to 1 px, which is three
  // quarters of a point.
  p.line_px = p.line == "none" ? 0 : static_cast<float>(px && *px >= 0 && *px < 200 ? *px : 1.0);
  const std::string style = attr_value(e, "style").value_or("");
  if (style.find("v-text-anchor:middle") != std::string::npos) p.anchor = "ctr";
  else if (style.find("v-text-anchor:bottom") != std::string::npos) p.anchor = "b";
}

// A v:fill or v:stroke inside the shape: its colour, weight and whether it is on.
void vml_paint_child(BoxPaint& p, const XmlEvent& e, bool stroke) {
  // Each part changes only what it can read: an unreadable colour or a weight out of range leaves
  // the value the shape's own attributes gave.
  if (!p.known) return;
  std::string& target = stroke ? p.line : p.fill;
  auto on = attr_value(e, "on");
  if (on && (*on == "f" || *on == "false" || *on == "0")) {
    target = "none";
    if (stroke) p.line_px = 0;
    return;
  }
  if (auto v = attr_value(e, "color"))
    if (auto c = vml_colour(*v)) target = paint_hex(c);
  if (stroke)
    if (auto w = attr_value(e, "weight")) {
      // A bare number is EMU here, as Word and LibreOffice write it.
      auto n = parse_f64_text(*w);
      // So weight="19050" is 2 px, while a value with a unit goes through vml_length_px.
      auto px = n ? std::optional<double>(*n / kEmuPerPx) : vml_length_px(*w);
      if (px && *px >= 0 && *px < 200) p.line_px = static_cast<float>(*px);
    }
}

// A paint that was never read leaves the block as it is. One that was read but is silent about
// fill or line writes "none", and a visible line without a width gets 1 px.
void apply_paint(Block& box, const BoxPaint& p) {
  if (!p.known) return;
  box.boxFill = p.fill.empty() ? "none" : p.fill;
  box.boxLine = p.line.empty() ? "none" : p.line;
  if (box.boxLine != "none") box.boxLineWidth = p.line_px > 0 ? p.line_px : 1.0f;
  if (!p.anchor.empty()) box.boxAnchor = p.anchor;
}

void vml_shape(BodyState& s, const XmlEvent& e, bool empty) {
  DrawingState& d = s.drawing;
  // Only the outermost shape sets the state: one met while another is open would overwrite the
  // size, wrap and paint that the outer one's text box or picture still needs.
  if (d.vml != DrawingState::Vml::None) return;
  const std::string_view name = e.name;
  // A shape marked o:hr is a horizontal line. It becomes a "rule" block in the body and nothing
  // elsewhere.
  if ((name == "v:rect" || name == "v:shape") && attr_value(e, "o:hr") == std::optional<std::string>("t")) {
    if (place_of(s) == Place::Body) {
      count_record(s, sizeof(Block));
      s.paragraph_blocks.push_back(kind_block("rule"));
    }
    // Used keeps drawing_end from counting the line as a shape left out. An empty element has no
    // end event to clear the state, so for one the state is not touched.
    if (!empty) d.vml = DrawingState::Vml::Used;
    return;
  }
  {
    const std::string style = attr_value(e, "style").value_or("");
    auto w = css_style_value(style, "width");
    auto h = css_style_value(style, "height");
    // The style's lengths are in points: 72 becomes 96 px. Both sides must be readable, or an
    // earlier pending size stays.
    if (w && h && std::isfinite(*w) && std::isfinite(*h)) d.pending_size = std::pair{*w * 96 / 72, *h * 96 / 72};
    // Inside a group the position is in the group's own coordinates and says nothing about the
    // page, so no wrap is taken.
    d.vml_wrap = d.vml_groups == 0 ? vml_wrap(style) : std::nullopt;
    d.vml_look = BoxLook{};
    d.vml_look.no_wrap = style.find("mso-wrap-style:none") != std::string::npos;
    vml_paint_start(d.vml_paint, e);
  }
  // An empty element can hold neither text nor picture and brings no end event, so it is counted
  // here and the state stays None.
  if (empty) {
    count_left_out(s, 1);
    return;
  }
  d.vml = DrawingState::Vml::Open;
}

// A v:textbox: fitted to its text or not, its inner margins ("inset", Word's 0.1in and
// 0.05in where unsaid), and lines that do not wrap.
void vml_textbox(DrawingState& d, const XmlEvent& e) {
  // Stores the look until textbox_placement copies it to the block, since the box's block does not
  // exist yet. no_wrap may already be set from the shape's own style and is only ever added to
  // here.
  BoxLook& look = d.vml_look;
  look.known = true;
  const std::string style = attr_value(e, "style").value_or("");
  look.fit = style.find("mso-fit-shape-to-text:t") != std::string::npos ? "" : "fixed";
  if (style.find("mso-wrap-style:none") != std::string::npos) look.no_wrap = true;
  look.insets = {9.6f, 4.8f, 9.6f, 4.8f};
  const std::string inset = attr_value(e, "inset").value_or("");
  std::size_t from = 0;
  // Sides come as left, top, right, bottom, and those not given keep their defaults. With "0,0"
  // the second value ends at the string's end, from becomes 4, past the size of 3, and the loop
  // stops: right and bottom stay 9.6 and 4.8.
  for (std::size_t i = 0; i < 4 && from <= inset.size(); ++i) {
    const std::size_t comma = std::min(inset.find(',', from), inset.size());
    if (auto n = vml_length_px(std::string_view(inset).substr(from, comma - from)))
      look.insets[i] = static_cast<float>(*n);
    from = comma + 1;
  }
}

// Finds the open drawing's text box again by index, as a pointer would not survive growth of the
// vector. Gives null before the box is made, after drawing_closed and while text inside a box is
// read, so callers must test it.
Block* made_box(BodyState& s) {
  const auto at = s.drawing.box_at;
  if (!at || *at >= s.after_paragraph_blocks.size() || s.textbox_depth != 0) return nullptr;
  Block& b = s.after_paragraph_blocks[*at];
  return b.kind == "textbox" ? &b : nullptr;
}

// A DrawingML text box's wps:bodyPr: without an auto-fit child it keeps its size.
void body_properties(BodyState& s, const XmlEvent& e) {
  // wps:bodyPr follows the box's text, so the finished block is changed in place. A box from VML
  // already has its look, and in a group these values are not applied.
  Block* box = made_box(s);
  if (!box || s.drawing.box_from_vml || s.drawing.drawing_group) return;
  // Fixed is set first; an a:spAutoFit child, read as a later event, clears it again in
  // drawing_start.
  box->boxFit = "fixed";
  box->boxNoWrap = attr_value(e, "wrap") == std::optional<std::string>("none");
  std::vector<float> insets;
  for (auto [name, unsaid] : {std::pair{"lIns", 91440.0}, {"tIns", 45720.0}, {"rIns", 91440.0}, {"bIns", 45720.0}}) {
    auto v = attr_value(e, name);
    auto n = v ? parse_f64_text(*v) : std::nullopt;
    // Absent, unreadable and negative insets take the default: 91440 EMU is 9.6 px at the sides,
    // 45720 is 4.8 px at top and bottom.
    const double emu = n && std::isfinite(*n) && *n >= 0 ? *n : unsaid;
    insets.push_back(static_cast<float>(emu / kEmuPerPx));
  }
  box->boxInsets = std::move(insets);
  const std::string anchor = attr_value(e, "anchor").value_or("");
  if (anchor == "ctr" || anchor == "b") box->boxAnchor = anchor;
}

}  // namespace

// Passes the raw events on to the anchor reader, which gathers the position and wrap that
// picture() and textbox_opening later take with anchor_reader_finish.
void drawing_anchor_event(BodyState& s, const XmlEvent& e) {
  AnchorReader& a = s.drawing.anchor;
  switch (e.kind) {
    case XmlEventKind::Start:
      anchor_reader_start(a, e);
      break;
    // An empty element brings no end event, so both calls are made here to keep the reader's
    // nesting right.
    case XmlEventKind::Empty:
      anchor_reader_start(a, e);
      anchor_reader_end(a, e.name);
      break;
    case XmlEventKind::End:
      if (auto finished = anchor_reader_end(a, e.name)) {
        // The box took its place at its text; what the anchor says after the graphic (the
        // wp14 sizes) joins it here.
        if (Block* box = made_box(s); box && box->wrap && !s.drawing.box_from_vml) box->wrap->extra = finished->extra;
      }
      break;
    case XmlEventKind::Text:
      anchor_reader_text(a, e.body);
      break;
    default:
      break;
  }
}

bool drawing_start(BodyState& s, const XmlEvent& e, bool empty) {
  DrawingState& d = s.drawing;
  const std::string_view name = e.name;
  if (name == "w:object") {
    ++s.counts.objects_as_pictures;
  } else if (name == "wp:extent") {
    d.pending_size = extent_px(e);
  } else if (name == "wp:effectExtent") {
    // Cleared first, so an extent that is rejected or belongs to a floating drawing leaves nothing
    // from an earlier one.
    d.pending_effect.reset();
    if (!d.anchor.in_anchor) {
      std::array<std::int32_t, 4> v{};
      bool any = false, valid = true;
      const char* sides[] = {"l", "t", "r", "b"};
      for (std::size_t i = 0; i < 4; ++i) {
        const auto text = attr_value(e, sides[i]);
        const auto n = text ? parse_decimal<std::int64_t>(*text, true) : std::nullopt;
        // Word writes a few negative or absurd extents; they take no room.
        if (!n || *n < 0 || *n > 20000 * 9525) { valid = false; break; }
        v[i] = static_cast<std::int32_t>(*n);
        any = any || *n > 0;
      }
      if (valid && any) d.pending_effect = v;
    }
  } else if (name == "wp:docPr") {
    auto alt = attr_value(e, "descr");
    if (!alt) alt = attr_value(e, "title");
    d.pending_alt = alt && !is_blank(*alt) ? alt : std::nullopt;
    // A new drawing starts here: an a:xfrm read before its own picture must not turn the picture
    // of the drawing before.
    d.turn_ready = false;
  } else if (name == "a:graphicData") {
    if (attr_value(e, "uri").value_or("").ends_with("/diagram")) ++s.counts.diagrams_left_out;
  } else if (name == "c:chart") {
    read_chart_drawing(s, e);
  } else if (name == "a:blip" || name == "v:imagedata") {
    picture(s, e, name == "a:blip");
  } else if (name == "a:srcRect") {
    crop(s, e);
  } else if (name == "a:xfrm") {
    turn(s, e);
  } else if (name == "pic:spPr") {
    picture_line(s, e);
  } else if (name == "wps:wsp") {
    // Each shape is counted as left out at first, and a wps:txbx inside it takes the count back. A
    // group of two shapes, one with text, ends with a count of one.
    count_left_out(s, 1);
    if (s.textbox_depth == 0) d.wsp_paint = BoxPaint{};
  } else if (name == "wps:spPr" || name == "wps:style") {
    wsp_paint_part(s, e, name == "wps:style");
  } else if (name == "v:fill" || name == "v:stroke") {
    // Only while the shape is Open: once a text box or picture has made it Used, a later fill or
    // stroke changes nothing.
    if (s.textbox_depth == 0 && d.vml == DrawingState::Vml::Open && d.vml_groups == 0) vml_paint_child(d.vml_paint, e, name == "v:stroke");
  } else if (name == "wps:txbx") {
    count_left_out(s, -1);
  } else if (name == "v:textbox") {
    // A shape with a text box is not left out, so drawing_end must not find it still Open.
    if (d.vml != DrawingState::Vml::None) d.vml = DrawingState::Vml::Used;
    if (s.textbox_depth == 0) vml_textbox(d, e);
  } else if (name == "wps:bodyPr") {
    body_properties(s, e);
  } else if (name == "wpg:wgp" || name == "wpc:wpc") {
    if (s.textbox_depth == 0) d.drawing_group = true;
  } else if (name == "a:spAutoFit") {
    if (Block* box = made_box(s); box && !d.box_from_vml && !d.drawing_group) box->boxFit.clear();
  } else if (name == "w10:wrap") {
    // This element applies to VML only, so a DrawingML box is passed over. Without a VML box, the
    // picture noted in vml_picture_at takes the wrap type, provided its index is still in range.
    Block* placed = made_box(s);
    if (placed && !d.box_from_vml) placed = nullptr;
    if (!placed && d.vml_picture_at && *d.vml_picture_at < s.paragraph_blocks.size() && s.textbox_depth == 0)
      placed = &s.paragraph_blocks[*d.vml_picture_at];
    if (placed && placed->wrap)
      vml_wrap_type(*placed->wrap, attr_value(e, "type").value_or(""), attr_value(e, "side").value_or(""));
  } else if (is_vml_shape(name)) {
    vml_shape(s, e, empty);
  } else if (name == "v:group") {
    // An empty group has no end event to lower the depth again, so it is not counted.
    if (!empty && s.textbox_depth == 0) ++d.vml_groups;
  }
  return true;
}

void drawing_end(BodyState& s, std::string_view name) {
  DrawingState& d = s.drawing;
  if (name == "v:group") {
    if (s.textbox_depth == 0 && d.vml_groups > 0) --d.vml_groups;
    return;
  }
  if (!is_vml_shape(name)) return;
  // Still Open means that neither text, picture nor rule came of the shape, so it is counted as
  // left out.
  if (d.vml == DrawingState::Vml::Open) count_left_out(s, 1);
  d.vml = DrawingState::Vml::None;
}

void textbox_opening(BodyState& s) {
  // Only the outermost box takes the drawing's anchor and size; boxes nested in its text must not
  // disturb them.
  if (s.textbox_depth != 0) return;
  DrawingState& d = s.drawing;
  d.textbox_wrap = anchor_reader_finish(d.anchor);
  // The anchor has precedence: the VML wrap is used only if no anchor gave one and a VML shape is
  // open. This choice also decides which look and paint textbox_placement applies, and which later
  // elements may change the box.
  d.box_from_vml = !d.textbox_wrap && d.vml != DrawingState::Vml::None;
  if (d.box_from_vml) d.textbox_wrap = d.vml_wrap;
  d.textbox_size = d.pending_size.value_or(std::pair{0.0f, 0.0f});
  // Cleared so that a picture inside the box's text does not take the box's size.
  d.pending_size.reset();
}

void textbox_placement(BodyState& s, Block& box) {
  DrawingState& d = s.drawing;
  // Moved out, so the wrap goes to one block only. textbox_opening must have run first, as it sets
  // the wrap, the size and box_from_vml used here.
  box.wrap = std::exchange(d.textbox_wrap, std::nullopt);
  box.widthPx = d.textbox_size.first;
  box.heightPx = d.textbox_size.second;
  if (d.box_from_vml && d.vml_look.known && d.vml_groups == 0) {
    box.boxFit = d.vml_look.fit;
    box.boxNoWrap = d.vml_look.no_wrap;
    box.boxInsets = d.vml_look.insets;
    apply_paint(box, d.vml_paint);
  } else if (!d.box_from_vml && !d.drawing_group) {
    apply_paint(box, d.wsp_paint);
  }
}

// Kept as an index into after_paragraph_blocks for the elements that come after the text:
// wps:bodyPr, a:spAutoFit, w10:wrap and the end of the anchor.
void textbox_made(BodyState& s, std::size_t at) { s.drawing.box_at = at; }

void drawing_closed(BodyState& s) {
  if (s.textbox_depth != 0) return;  // a drawing inside the box's own text
  DrawingState& d = s.drawing;
  // Everything tied to the drawing is dropped together; a box_at left behind would let the next
  // drawing's wps:bodyPr or w10:wrap change this one's box.
  d.box_at.reset();
  d.box_from_vml = false;
  d.vml_wrap.reset();
  d.vml_look = BoxLook{};
  d.vml_paint = BoxPaint{};
  d.wsp_paint = BoxPaint{};
  d.vml_groups = 0;
  d.drawing_group = false;
  d.vml_picture_at.reset();
  d.pending_effect.reset();
  d.line_ready = false;
}

// Decides at the paragraph's end what its in-line pictures become. Beside other content they move
// from their blocks into the placeholder runs; in a caption, alone, or if the two lists do not
// match, they stay blocks and the placeholders go.
void settle_line_pictures(BodyState& s, bool caption) {
  auto& runs = s.paragraph.state.runs;
  auto& slots = s.picture_slots;
  const bool content = any_run_with_content(runs);
  std::size_t with_picture = 0;
  for (const Run& r : runs) with_picture += r.picture ? 1 : 0;
  const bool slots_fit =
      std::all_of(slots.begin(), slots.end(), [&](std::size_t at) { return at < s.paragraph_blocks.size(); });
  // The k-th run with a picture is paired with the k-th slot, so the counts must agree and each
  // slot must point at a block; otherwise pictures would land in the wrong runs or a read would go
  // out of range.
  if (content && !caption && !slots.empty() && with_picture == slots.size() && slots_fit) {
    std::size_t k = 0;
    for (Run& r : runs) {
      if (!r.picture) continue;
      Block& b = s.paragraph_blocks[slots[k++]];
      // A chart's picture taken into the line keeps only the picture.
      if (b.chartPart) ++s.counts.charts_as_pictures[static_cast<std::size_t>(ChartPictureReason::InLine)];
      b.chartPart.reset();
      Picture& p = *r.picture;
      p.mime = std::move(b.mime);
      p.data = std::move(b.data);
      p.alt = std::move(b.alt);
      p.preview = std::move(b.preview);
      p.crop = b.crop;
      p.turn = b.turn;
      p.line = b.boxLine;
      p.lineWidth = b.boxLineWidth;
      // k has already moved on, so slots[k - 1] is the block just taken; effects are matched by
      // that index, not by order.
      for (const auto& [at, effect] : s.drawing.slot_effects)
        if (at == slots[k - 1]) p.effect = effect;
      p.widthPx = b.widthPx;
      p.heightPx = b.heightPx;
    }
    // Blocks are erased from the highest index down, because each erasure shifts those after it:
    // with slots 0 and 2, erasing 0 first would make 2 point at the wrong block. Repeated indices
    // are removed so that no block is erased twice.
    std::vector<std::size_t> gone = slots;
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
      s.paragraph_blocks.erase(s.paragraph_blocks.begin() + static_cast<std::ptrdiff_t>(*it));
    slots.clear();
    s.drawing.slot_effects.clear();
    return;
  }
  if (content && s.textbox_depth == 0) s.counts.pictures_before_text += slots.size();
  // Pictures that stay blocks keep their place among the paragraph's page breaks.
  s.block_breaks.assign(s.paragraph_blocks.size(), std::nullopt);
  if (with_picture == slots.size() && slots_fit) {
    std::size_t k = 0, breaks = 0;
    for (const Run& r : runs) {
      // Each picture block records how many page breaks come before it: for a text run, a break, a
      // picture, a break and a picture, the values are 1 and 2.
      if (r.br && r.text == "\f") ++breaks;
      else if (r.picture) s.block_breaks[slots[k++]] = breaks;
    }
  }
  // Must follow the loop above, which needs the placeholders to place the blocks. They are known
  // by their empty mime and data, so a run that holds a real picture stays.
  std::erase_if(runs, [](const Run& r) { return r.picture && r.picture->mime.empty() && r.picture->data.empty(); });
  slots.clear();
  s.drawing.slot_effects.clear();
}


namespace {

DrawingContext& context_of(BodyState& s) {
  // Made at most once and then kept, so the scan for root namespaces is not repeated for each
  // drawing. The fallback has the default theme and no relationships.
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

// ---------------------------------------------------------------- the body's offer

bool offer_drawing(BodyState& s, const XmlEvent& e) {
  // Tries to take the whole drawing as one "shape" block. True means the reader has been moved
  // past the element and the caller must not read its content; false leaves it to be read element
  // by element. Drawings in tables and text boxes, or outside a paragraph, are not tried.
  DrawingState& d = s.drawing;
  if (d.whole_off || s.textbox_depth != 0 || s.table || !s.in_paragraph) return false;
  // Anything that ends inside a stretch already offered is refused at once, so after a failed
  // offer the elements nested in it are not parsed again one by one.
  if (e.end <= d.offered_end) return false;
  const std::size_t start = e.begin;
  if (start >= s.text.size() || s.text[start] != '<') {
    // If the event's offset does not point at a tag, or the element's end cannot be found, the
    // text cannot be cut into fragments reliably, and offers stop for the rest of this state's
    // life.
    d.whole_off = true;
    return false;
  }
  auto length = first_element_end(s.text.substr(start));
  if (!length) {
    d.whole_off = true;
    return false;
  }
  const std::string_view fragment = s.text.substr(start, *length);
  // The number is raised only once a drawing has been read, so a refused one does not use up an
  // id: the first one kept is "shape1".
  const std::string id = "shape" + std::to_string(s.shape_count + 1);
  const DrawingContext& ctx = context_of(s);
  PartReader reader = [&s](const std::string& path) -> std::optional<std::string> {
    // As in read_picture_part, a relationship that points at the main part itself yields nothing,
    // so the document's markup cannot end up inside a drawing.
    if (!s.in.package || container::equals_ignoring_ascii_case(path, s.in.main_part)) return std::nullopt;
    return read_part_limited(*s.in.package, path);
  };
  auto read = read_drawing(fragment, id, ctx.root_ns, ctx.rels, ctx.theme, d.drawing_budget, reader, false);
  // Set before the result is tested, so that a refusal is remembered as well.
  d.offered_end = start + *length;
  if (!read) return false;
  ++s.shape_count;
  if (s.reader.skip_element().kind != XmlEventKind::End) return false;
  Block block = drawing_block(std::move(*read));
  // The kept XML and SVG are counted with the block, as they can be far larger than the block
  // itself.
  count_record(s, sizeof(Block) + block.shape->xml.size() + block.shape->svg.size());
  s.paragraph_blocks.push_back(std::move(block));
  s.paragraph.holds_object = true;
  return true;
}

}  // namespace quelt::docx
