// Pictures and drawings of header and footer parts, read while the header and footer
// reader walks a part.
#include <cmath>

#include "preview/preview.hpp"
#include "quelt-container/src/base64.hpp"
#include "shape/kept.hpp"
#include "shape/shape.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

float emu_px(const XmlEvent& e, std::string_view name) {
  auto v = attr_value(e, name);
  auto n = v ? parse_f64_text(*v) : std::nullopt;
  if (!n || !std::isfinite(*n)) return 0;
  const float px = static_cast<float>(*n / 9525.0);
  return std::isfinite(px) ? px : 0;
}

Block* picture_at(FurniturePictures& st, std::vector<Block>& pending) {
  if (!st.picture_index || *st.picture_index >= pending.size()) return nullptr;
  return &pending[*st.picture_index];
}

}  // namespace

bool furniture_picture_element(FurniturePictures& st, std::vector<Block>& pending, const XmlEvent& e,
                               const FurnitureMedia& media) {
  const std::string_view name = e.name;
  if (name == "wp:extent") {
    st.extent_w = emu_px(e, "cx");
    st.extent_h = emu_px(e, "cy");
    st.extent_seen = true;
    return true;
  }
  if (name == "wp:docPr") {
    auto descr = attr_value(e, "descr");
    if (!descr) descr = attr_value(e, "title");
    st.description = descr && !is_blank(*descr) ? descr : std::nullopt;
    st.rotation_may_follow = false;
    return true;
  }
  if (name == "a:blip" || name == "v:imagedata") {
    const bool blip = name == "a:blip";
    auto id = attr_value(e, "r:embed");
    if (!id) id = attr_value(e, "r:id");
    auto found = id && media ? media(*id) : std::nullopt;
    if (!found) {
      st.crop_may_follow = st.rotation_may_follow = false;
      return true;
    }
    Block b = new_block();
    b.kind = "image";
    b.mime = found->first;
    b.data = found->second;
    if (st.extent_seen) {
      b.widthPx = st.extent_w;
      b.heightPx = st.extent_h;
    }
    // Only metafiles and TIFF pictures need their bytes: for their size and preview.
    const bool drawn = b.mime == "image/x-emf" || b.mime == "image/x-wmf" || b.mime == "image/tiff";
    std::string bytes;
    const bool decoded = drawn && container::base64_decode(b.data, bytes);
    if (!(b.widthPx > 0) && !(b.heightPx > 0) && decoded)
      if (auto natural = metafile_size_px(b.mime, bytes)) {
        b.widthPx = natural->first;
        b.heightPx = natural->second;
      }
    if (decoded)
      if (auto preview = metafile_preview(b.mime, bytes, b.widthPx)) b.preview = std::move(*preview);
    if (!blip)
      if (auto c = read_vml_crop(e)) b.crop = std::array<std::int32_t, 4>{c->left, c->top, c->right, c->bottom};
    b.alt = st.description.value_or("");
    b.wrap = std::exchange(st.anchor_wrap, std::nullopt);
    pending.push_back(std::move(b));
    st.picture_index = pending.size() - 1;
    st.crop_may_follow = true;
    st.rotation_may_follow = blip;
    st.description.reset();
    st.extent_seen = false;
    return true;
  }
  if (name == "a:srcRect") {
    if (st.crop_may_follow)
      if (Block* b = picture_at(st, pending)) {
        auto c = valid_crop(attr_i64(e, "l"), attr_i64(e, "t"), attr_i64(e, "r"), attr_i64(e, "b"));
        b->crop = c ? std::optional(std::array<std::int32_t, 4>{c->left, c->top, c->right, c->bottom}) : std::nullopt;
      }
    st.crop_may_follow = false;
    return true;
  }
  if (name == "a:xfrm") {
    if (st.rotation_may_follow)
      if (Block* b = picture_at(st, pending)) {
        auto text = attr_value(e, "rot");
        std::int64_t rot = text ? parse_i64_trimmed_owned(*text).value_or(0) : 0;
        rot %= 21600000;
        if (rot < 0) rot += 21600000;
        const bool fh = attr_is_true(e, "flipH"), fv = attr_is_true(e, "flipV");
        b->turn = rot != 0 || fh || fv ? std::optional(Turn{static_cast<std::int32_t>(rot), fh, fv}) : std::nullopt;
      }
    st.rotation_may_follow = false;
    return true;
  }
  return false;
}

namespace {

// Past the end of the first element of `text`, however long; none when it does not close.
std::optional<std::size_t> whole_element_end(std::string_view text) {
  XmlReader reader(text);
  const XmlEvent first = reader.next();
  if (first.kind == XmlEventKind::Empty) return first.end;
  if (first.kind != XmlEventKind::Start) return std::nullopt;
  const XmlEvent closed = reader.skip_element();
  if (closed.kind != XmlEventKind::End) return std::nullopt;
  return closed.end;
}

}  // namespace

bool furniture_drawing_cut(FurniturePictures& st, std::vector<Block>& pending, XmlReader& reader, std::string_view text,
                           const XmlEvent& start, const FurnitureShape& shape) {
  st.anchor_wrap.reset();
  if (start.end <= st.scan_mark) return false;
  st.scan_mark = text.size();
  // The tag's own first byte: a start tag with attributes is cut whole too.
  const std::size_t from = start.begin;
  if (from >= text.size() || text[from] != '<') return false;
  auto length = first_element_end(text.substr(from));
  // Past what a kept fragment may hold (a text box of a hundred thousand paragraphs) it is
  // still offered whole: nobody keeps it, but whoever leaves it out says so.
  if (!length) length = whole_element_end(text.substr(from));
  if (!length) return false;
  st.scan_mark = from + *length;
  auto block = shape ? shape(text.substr(from, *length)) : std::nullopt;
  if (!block) {
    // Read for its pictures: a floating drawing's picture keeps where the drawing stands.
    if (auto tree = parse_xml_tree(text.substr(from, *length))) {
      if (tree->name == "w:pict") st.anchor_wrap = vml_wrap(*tree);
      else if (const XmlNode* anchor = find_descendant(*tree, "wp:anchor")) st.anchor_wrap = anchor_placement(*anchor);
    }
    return false;
  }
  // As in the body: a drawing the reader cannot pass over (it stopped inside) is not taken.
  if (reader.skip_element().kind != XmlEventKind::End) return false;
  pending.push_back(std::move(*block));
  return true;
}

}  // namespace quelt::docx
