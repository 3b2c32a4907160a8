/*
 * Turns pictures into DrawingML runs: base64 data is decoded, stored as a media part, linked by a
 * relationship and shown by markup built as strings. The inline and the floating writer both start
 * with prepare, which settles number, size and link, then add the outline and put the same pic:pic
 * into their own frame. The export state, the relationship list and the media list are shared and
 * grow along the way, so the order of calls decides drawing numbers, part names and ids. Picture
 * bullets go another way: their definitions are spliced as text into a finished numbering part,
 * and the relationships for it are returned beside it.
 */
#include "export/pictures.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "anchor/anchor.hpp"
#include "colour/colour.hpp"
#include "export/root_xml.hpp"
#include "export/state.hpp"
#include "preview/preview.hpp"
#include "preview/records.hpp"
#include "quelt-container/src/base64.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// What a picture's first bytes show; empty when they show nothing known.
std::string sniffed_extension(std::string_view b) {
  if (b.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "png";
  if (b.starts_with("\xFF\xD8\xFF")) return "jpeg";
  if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return "gif";
  if (b.size() >= 14 && b.starts_with("BM")) return "bmp";
  // RIFF is a container that sound and video files use too, so the form name at byte 8 has to say
  // WEBP.
  if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return "webp";
  // The lengths are given because these signatures hold a zero byte: as plain C strings they would
  // end there, and "MM" alone would match a lot of ordinary data.
  if (b.starts_with(std::string_view("II*\0", 4)) || b.starts_with(std::string_view("MM\0*", 4))) return "tiff";
  if (b.size() >= 44 && preview::u32_or0(b, 0) == 1 && preview::u32_or0(b, 40) == 0x464D4520) return "emf";
  if (b.size() >= 4 && preview::u32_or0(b, 0) == 0x9AC6CDD7) return "wmf";
  return {};
}

// Crop as a:srcRect when it leaves some of the picture.
std::string crop_element(const std::optional<std::array<std::int32_t, 4>>& crop) {
  if (!crop) return {};
  // Widened to 64 bits so that the sums below cannot overflow on extreme 32-bit values.
  const std::int64_t l = (*crop)[0], t = (*crop)[1], r = (*crop)[2], b = (*crop)[3];
  if (l == 0 && t == 0 && r == 0 && b == 0) return {};
  // The sides are in thousandths of a percent, so opposite sides may take at most 98999 of 100000.
  // Left 50000 with right 48999 passes; with right 49000 the whole crop is dropped and the picture
  // shows uncropped. Negative sides are allowed down to -999999.
  if (l < -999999 || r < -999999 || t < -999999 || b < -999999 || l + r > 98999 || t + b > 98999) return {};
  return "<a:srcRect l=\"" + std::to_string(l) + "\" t=\"" + std::to_string(t) + "\" r=\"" + std::to_string(r) +
         "\" b=\"" + std::to_string(b) + "\"/>";
}

// Brings a turn in 60000ths of a degree into 0 to 21599999. The remainder keeps the sign of its
// input, hence the second step: -5400000 (a quarter turn back) becomes 16200000 (270 degrees).
std::int32_t normalised_rotation(std::int32_t rot) {
  std::int64_t r = static_cast<std::int64_t>(rot) % 21600000;
  if (r < 0) r += 21600000;
  return static_cast<std::int32_t>(r);
}

// Pixels to EMU at 9525 each, so 100 px gives 952500. The cast to float drops extra precision a
// platform may keep in the product, before the value is rounded.
std::int64_t emu_of(float px) { return round_to_i64(static_cast<double>(static_cast<float>(px * 9525.0f))); }

// The facts the inline and the floating writer share.
struct Prepared {
  std::uint64_t n = 0;
  std::int64_t cx = 0, cy = 0;
  // These go into the markup as they stand: name and descr are already escaped, and crop, turn and
  // line are finished fragments or empty. prepare leaves line empty; the caller fills it before
  // pic_element runs.
  std::string name, rel, descr, crop, turn, line;
};

// A picture's outline as its a:ln: a solid line of the colour, its width in EMU.
std::string line_element(const std::string& hex, const std::optional<float>& width_px) {
  // The colour is pasted into an attribute without escaping, so anything that fails this test
  // gives no outline at all.
  if (!is_hex_colour(hex)) return {};
  // A width that is absent, zero, negative, NaN or 200 px and more falls back to 1 px, which is
  // 9525 EMU.
  const float px = width_px && *width_px > 0 && *width_px < 200 ? *width_px : 1.0f;
  return "<a:ln w=\"" + std::to_string(emu_of(px)) + "\"><a:solidFill><a:srgbClr val=\"" + hex + "\"/></a:solidFill></a:ln>";
}

// Does the work common to both writers, in an order that matters: the data is decoded first, so a
// refused picture uses up no drawing number and leaves the lists untouched. Without a text_width
// the size is not limited.
std::optional<Prepared> prepare(DocxExportState& state, const std::string& mime, const std::string& data, float width_px, float height_px,
                                const std::string& alt, const std::optional<std::array<std::int32_t, 4>>& crop,
                                const std::optional<Turn>& turn, std::optional<std::int64_t> text_width,
                                ExportRels& rels, MediaList& media) {
  if (data.empty()) return std::nullopt;
  std::string bytes;
  if (!container::base64_decode(data, bytes)) return std::nullopt;
  Prepared p;
  p.n = ++state.drawingCounter;
  std::optional<std::pair<float, float>> natural;
  // The metafile's own size is asked for only when neither side is given; the negated tests also
  // catch NaN. With one side given, the other takes its default: width 200 and height 0 become 200
  // by 320 px.
  if (!(width_px > 0) && !(height_px > 0)) natural = metafile_size_px(mime, bytes);
  auto [name, rel] = add_media_part_linked(bytes, mime, rels, media);
  const float w = width_px > 0 ? width_px : natural ? natural->first : 480.0f;
  const float h = height_px > 0 ? height_px : natural ? natural->second : 320.0f;
  p.cx = emu_of(w);
  p.cy = emu_of(h);
  const std::int64_t limit = text_width ? std::max(*text_width, kMinTextWidthTwips) * kEmuPerTwip : 0;
  if (text_width && p.cx > limit) {
    // The height must be scaled before the width is overwritten, since the ratio needs the old
    // width. For 7620000 by 3810000 and a limit of 3810000, the height becomes 1905000 and the
    // proportions hold.
    p.cy = round_to_i64(static_cast<double>(limit) / static_cast<double>(p.cx) * static_cast<double>(p.cy));
    p.cx = limit;
  }
  p.name = escape_xml_text(name);
  p.rel = std::move(rel);
  p.descr = escape_xml_text(alt);
  p.crop = crop_element(crop);
  p.turn = turn_attributes(turn);
  return p;
}

// The order of the children is fixed by the DrawingML schema: the crop stands between a:blip and
// a:stretch, and the outline follows the geometry. An empty crop, turn or line simply leaves no
// trace.
std::string pic_element(const Prepared& p) {
  const std::string n = std::to_string(p.n);
  return "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" + n + "\" name=\"" + p.name + "\" descr=\"" + p.descr +
         "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + p.rel + "\"/>" + p.crop +
         "<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm" + p.turn +
         "><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + std::to_string(p.cx) + "\" cy=\"" + std::to_string(p.cy) +
         "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>" + p.line + "</pic:spPr></pic:pic>";
}

constexpr std::string_view kPictureUri = "http://schemas.openxmlformats.org/drawingml/2006/picture";

}  // namespace

// A type found in the table wins without a look at the bytes. Other types go by the signature, so
// "image/jpg" with JPEG bytes gives "jpeg"; png is the last resort.
std::string media_extension(std::string_view mime, std::string_view bytes) {
  static constexpr std::pair<std::string_view, std::string_view> kKnown[] = {
      {"image/gif", "gif"},   {"image/jpeg", "jpeg"}, {"image/webp", "webp"},         {"image/tiff", "tiff"},
      {"image/x-emf", "emf"}, {"image/x-wmf", "wmf"}, {"image/svg+xml", "svg"},       {"image/vnd.ms-photo", "wdp"},
      {"image/png", "png"},   {"image/bmp", "bmp"},
  };
  for (const auto& [type, ext] : kKnown)
    if (mime == type) return std::string(ext);
  std::string sniffed = sniffed_extension(bytes);
  return sniffed.empty() ? std::string("png") : sniffed;
}

// Expects the extension in lower case and without a dot. There is a row for each extension
// media_extension can return, and write_content_types has its own table of the same pairs, so a
// new format has to be added in all of these places.
std::string_view media_content_type(std::string_view extension) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"png", "image/png"},   {"jpeg", "image/jpeg"},   {"jpg", "image/jpeg"},   {"gif", "image/gif"},
      {"webp", "image/webp"}, {"svg", "image/svg+xml"}, {"emf", "image/x-emf"}, {"wmf", "image/x-wmf"},
      {"tiff", "image/tiff"}, {"wdp", "image/vnd.ms-photo"}, {"bmp", "image/bmp"},
  };
  for (const auto& [ext, type] : kTypes)
    if (extension == ext) return type;
  return {};
}

std::pair<std::string, std::string> add_media_part_linked(std::string_view bytes, std::string_view mime,
                                                          ExportRels& rels, MediaList& media) {
  const std::string ext = media_extension(mime, bytes);
  const std::string suffix = "." + ext;
  std::string name;
  // Bytes alone are not enough for a match: the same bytes under another extension get a part of
  // their own, because the content type is declared by extension.
  for (const auto& entry : media)
    if (entry.name.ends_with(suffix) && entry.bytes == bytes) {
      name = entry.name;
      break;
    }
  if (name.empty()) {
    // The number counts the whole list whatever the extension, so a png followed by a gif gives
    // image1.png and image2.gif. Names stay distinct only while entries are appended and not
    // removed.
    name = "image" + std::to_string(media.size() + 1) + suffix;
    media.push_back(MediaEntry{name, std::string(bytes)});
  }
  const std::string target = "media/" + name;
  // Searched apart from the media list because relationships belong to one part: a picture used in
  // the body and in a header is one media entry but needs a relationship in each list.
  for (const auto& entry : rels.entries)
    if (entry.target == target && !entry.external) return {name, entry.id};
  return {name, add_document_relationship(rels, kImageRelType, target, false)};
}

// The relationship is made or reused here as well, even though its id is not handed back.
std::optional<std::string> add_media_part(std::string_view bytes, std::string_view mime, ExportRels& rels,
                                          MediaList& media) {
  return add_media_part_linked(bytes, mime, rels, media).first;
}

// Each attribute brings its own leading space, so the result can follow "<a:xfrm" directly. A full
// turn of 21600000 without flips counts as no turn and gives nothing.
std::string turn_attributes(const std::optional<Turn>& turn) {
  if (!turn) return {};
  const std::int32_t r = normalised_rotation(turn->rot);
  if (r == 0 && !turn->flipH && !turn->flipV) return {};
  std::string out;
  if (r != 0) out += " rot=\"" + std::to_string(r) + "\"";
  if (turn->flipH) out += " flipH=\"1\"";
  if (turn->flipV) out += " flipV=\"1\"";
  return out;
}

// The effect extent is not set here.
Picture picture_of_block(const Block& block) {
  Picture picture;
  picture.mime = block.mime;
  picture.data = block.data;
  picture.widthPx = block.widthPx;
  picture.heightPx = block.heightPx;
  picture.alt = block.alt;
  picture.crop = block.crop;
  picture.turn = block.turn;
  picture.line = block.boxLine;
  picture.lineWidth = block.boxLineWidth;
  return picture;
}

std::string write_inline_picture(DocxExportState& state, const Picture& picture, std::int64_t width, ExportRels& rels, MediaList& media) {
  auto p = prepare(state, picture.mime, picture.data, picture.widthPx, picture.heightPx, picture.alt, picture.crop,
                   picture.turn, width, rels, media);
  if (!p) return {};
  // Has to be set before pic_element is called below, which copies it into the shape properties.
  p->line = line_element(picture.line, picture.lineWidth);
  std::string effect = "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>";
  // The file's own extent (a shadow, a glow, a turn) where it gave one.
  if (picture.effect) {
    const auto& e = *picture.effect;
    effect = "<wp:effectExtent l=\"" + std::to_string(e[0]) + "\" t=\"" + std::to_string(e[1]) + "\" r=\"" +
             std::to_string(e[2]) + "\" b=\"" + std::to_string(e[3]) + "\"/>";
  } else if (picture.turn) {
    const std::int32_t rot = normalised_rotation(picture.turn->rot);
    if (rot != 0) {
      const double a = rot / 60000.0 * std::numbers::pi / 180.0;
      const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
      const double cx = static_cast<double>(p->cx), cy = static_cast<double>(p->cy);
      // The turned picture needs a larger box than wp:extent states, and half of the growth goes
      // on each side. For 200 by 100 turned by 90 degrees, the width would shrink, so ex is held
      // at 0, while ey is (200 - 100) / 2 = 50.
      const std::int64_t ex = round_to_i64(std::max((c * cx + s * cy - cx) * 0.5, 0.0));
      const std::int64_t ey = round_to_i64(std::max((s * cx + c * cy - cy) * 0.5, 0.0));
      effect = "<wp:effectExtent l=\"" + std::to_string(ex) + "\" t=\"" + std::to_string(ey) + "\" r=\"" +
               std::to_string(ex) + "\" b=\"" + std::to_string(ey) + "\"/>";
    }
  }
  const std::string n = std::to_string(p->n);
  return "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"" +
         std::to_string(p->cx) + "\" cy=\"" + std::to_string(p->cy) + "\"/>" + effect + "<wp:docPr id=\"" + n +
         "\" name=\"Picture " + n + "\" descr=\"" + p->descr + "\"/><a:graphic><a:graphicData uri=\"" +
         std::string(kPictureUri) + "\">" + pic_element(*p) +
         "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

std::string write_block_picture(DocxExportState& state, const Block& block, const Wrap& wrap, std::int64_t width, ExportRels& rels,
                                MediaList& media) {
  // A floating picture may stand beyond the text (a cover page's picture fills the page):
  // it keeps the size it has on the page.
  (void)width;
  auto p = prepare(state, block.mime, block.data, block.widthPx, block.heightPx, block.alt, block.crop, block.turn,
                   std::nullopt, rels, media);
  if (!p) return {};
  p->line = line_element(block.boxLine, block.boxLineWidth);
  const std::string n = std::to_string(p->n);
  const std::string doc_pr = "<wp:docPr id=\"" + n + "\" name=\"Picture " + n + "\" descr=\"" + p->descr + "\"/>";
  const std::string graphic =
      "<a:graphic><a:graphicData uri=\"" + std::string(kPictureUri) + "\">" + pic_element(*p) + "</a:graphicData></a:graphic>";
  // prepare works in EMU, while the anchor writer is given pixels, so the sizes are divided back.
  const std::string anchor = write_anchor_xml(wrap, static_cast<double>(p->cx) / kEmuPerPx,
                                              static_cast<double>(p->cy) / kEmuPerPx, doc_pr, graphic);
  return "<w:r><w:drawing>" + anchor + "</w:drawing></w:r>";
}

// The nine levels share one picture: p must equal the numPicBulletId written for it. Only the
// indent changes, by 720 twips a level, from 720 at level 0 to 6480 at level 8.
std::string write_picture_bullet_levels(std::uint32_t p) {
  std::string out;
  for (std::uint32_t ilvl = 0; ilvl < 9; ++ilvl) {
    out += "<w:lvl w:ilvl=\"" + std::to_string(ilvl) +
           "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"&#61623;\"/><w:lvlPicBulletId w:val=\"" +
           std::to_string(p) + "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" + std::to_string(720 * (ilvl + 1)) +
           "\" w:hanging=\"360\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr></w:lvl>";
  }
  return out;
}

std::pair<std::string, std::string> write_picture_bullet_numbering(std::string numbering,
                                                                    const std::vector<std::string>& names,
                                                                    const MediaList&) {
  if (names.empty()) return {std::move(numbering), std::string()};
  std::string rels = std::string(kXmlDeclaration) +
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::string bullets, abstracts, nums;
  for (std::uint32_t p = 0; p < names.size(); ++p) {
    // One id serves as both abstractNumId and numId, so the base must keep clear of the ids
    // already in the numbering part.
    const std::string id = std::to_string(kPictureBulletBase + p);
    // Three counters run from p here. For p = 2 the bullet id is 2, the shape is _x0000_i1027 and
    // the picture is rId3, which must be the id of the same picture in the relationships text.
    bullets += "<w:numPicBullet w:numPicBulletId=\"" + std::to_string(p) + "\"><w:pict><v:shape id=\"_x0000_i" +
               std::to_string(1025 + p) +
               "\" type=\"#_x0000_t75\" style=\"width:9pt;height:9pt\" o:bullet=\"t\"><v:imagedata r:id=\"rId" +
               std::to_string(p + 1) + "\" o:title=\"\"/></v:shape></w:pict></w:numPicBullet>";
    abstracts += "<w:abstractNum w:abstractNumId=\"" + id + "\"><w:multiLevelType w:val=\"hybridMultilevel\"/>" +
                 write_picture_bullet_levels(p) + "</w:abstractNum>";
    nums += "<w:num w:numId=\"" + id + "\"><w:abstractNumId w:val=\"" + id + "\"/></w:num>";
    rels += "<Relationship Id=\"rId" + std::to_string(p + 1) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/" +
            escape_xml_text(names[p]) + "\"/>";
  }
  rels += "</Relationships>";
  // The VML shapes of the bullets need their two namespaces on the root. A part without
  // the places to insert them goes back as it came.
  const std::string given = numbering;
  // 13 is the length of the searched text with its trailing space, so the root's existing
  // attributes stay behind the two new ones.
  if (auto at = numbering.find("<w:numbering "); at != std::string::npos)
    numbering.replace(at, 13, "<w:numbering xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" ");
  // The numbering schema wants picture bullets first, then abstract definitions, then w:num
  // entries, so each group is inserted at its own place.
  std::size_t at = numbering.find("<w:abstractNum ");
  if (at == std::string::npos) return {given, std::string()};
  numbering.insert(at, bullets);
  // Moves past the inserted bullets, so the next search starts at the old abstract definitions.
  // The space in "<w:num " keeps it from stopping at w:numFmt.
  at += bullets.size();
  at = numbering.find("<w:num ", at);
  if (at == std::string::npos) return {given, std::string()};
  numbering.insert(at, abstracts);
  at = numbering.rfind("</w:numbering>");
  if (at == std::string::npos) return {given, std::string()};
  numbering.insert(at, nums);
  return {std::move(numbering), std::move(rels)};
}

}  // namespace quelt::docx
