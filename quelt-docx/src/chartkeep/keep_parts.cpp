// Keeping a Word chart's parts on import, the checks every kept chart passes before it
// is written back, and the import's byte budget for them.
#include <algorithm>
#include <set>

#include "chartkeep/chartkeep.hpp"
#include "keep/part_names.hpp"
#include "keep/keep.hpp"
#include "ns/ns.hpp"
#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/zip.hpp"
#include "quelt-container/src/zip_end.hpp"
#include "quelt-embed/src/cfb.hpp"
#include "shape/kept.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {
namespace {

constexpr std::uint64_t k16MiB = 0x1000000;
constexpr std::uint64_t k4MiB = 0x400000;
constexpr std::uint64_t k24MiB = 0x1800000;

std::string_view local_name(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool name_char_ok(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

bool is_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

template <typename F>
void each_attribute(const XmlEvent& e, F&& f) {
  XmlAttributes attrs(e, false);
  XmlAttribute a;
  for (;;) {
    const auto step = attrs.next(a);
    if (step == XmlAttributes::Step::End) return;
    if (step == XmlAttributes::Step::Attribute) f(a);
  }
}

// Standard base64 with canonical padding: what decodes must encode to the same text.
std::optional<std::string> strict_base64(std::string_view text) {
  std::string out;
  if (!container::base64_decode(text, out)) return std::nullopt;
  std::string again;
  container::base64_encode(out, again);
  if (again != text) return std::nullopt;
  return out;
}

std::uint64_t count_end_signatures(std::string_view bytes) {
  std::uint64_t n = 0;
  for (std::size_t at = bytes.find("PK\x05\x06"); at != std::string_view::npos; at = bytes.find("PK\x05\x06", at + 1))
    ++n;
  return n;
}

}  // namespace

const std::array<ChartPartKind, 6>& chart_part_kinds() {
  static const std::array<ChartPartKind, 6> kinds = {{
      {std::string(kPackageRelType), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "",
       "../embeddings/", "Microsoft_Excel_Worksheet"},
      {std::string(kOleObjectRelType), std::string(kOleObjectContentType), "", "../embeddings/", "oleObject"},
      {"http://schemas.microsoft.com/office/2011/relationships/chartStyle", "application/vnd.ms-office.chartstyle+xml",
       "chartStyle", "", "style"},
      {"http://schemas.microsoft.com/office/2011/relationships/chartColorStyle",
       "application/vnd.ms-office.chartcolorstyle+xml", "colorStyle", "", "colors"},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/themeOverride",
       "application/vnd.openxmlformats-officedocument.themeOverride+xml", "themeOverride", "../theme/",
       "themeOverride"},
      {std::string(kUserShapesRelType), "application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml",
       "userShapes", "../drawings/", "drawing"},
  }};
  return kinds;
}

// ---- Checks of workbooks, objects and outside links.

bool package_has_macros(std::string_view bytes) {
  if (count_end_signatures(bytes) > 16) return true;
  if (!container::check_zip_end(bytes)) return true;
  auto zip = container::ZipArchive::open_bytes(bytes);
  if (!zip) return true;
  const std::uint64_t count = zip->entry_count();
  if (count > 2000) return true;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto entry = zip->entry(i);
    if (!entry) return true;
    const std::string name = lower(entry->name);
    if (name.find("vbaproject") != std::string::npos || name.find("macrosheet") != std::string::npos) return true;
    if (name.ends_with(".bin") && name.find("vba") != std::string::npos) return true;
  }
  auto types = zip->find("[Content_Types].xml");
  if (!types || !*types) return true;
  auto text = zip->read(**types, 0x100000);
  if (!text) return true;
  const std::string low = lower(*text);
  return low.find("macroenabled") != std::string::npos || low.find("vbaproject") != std::string::npos ||
         low.find("macrosheet") != std::string::npos;
}

bool check_ole_object(std::string_view bytes) {
  if (bytes.size() > k16MiB) return false;
  if (embed::check_embedded_object(kOleObjectContentType, bytes, 2000) != embed::EmbeddedVerdict::Clean) return false;
  const auto clsid = embed::cfb_root_clsid(bytes);
  if (!clsid) return false;
  static const std::array<std::uint8_t, 15> tail = {0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,
                                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  const std::uint8_t first = (*clsid)[0];
  if (!(first == 0x20 || first == 0x21 || first == 0x30) || !std::equal(tail.begin(), tail.end(), clsid->begin() + 1))
    return false;
  const auto file = embed::read_cfb(bytes);
  if (!file) return false;
  for (const auto& entry : file->entries) {
    if (entry.type != 2 || entry.name.size() != 7 || lower(entry.name) != "package") continue;
    const auto stream = embed::read_cfb_stream(*file, "Package", k16MiB);
    if (!stream) return false;
    return !package_has_macros(*stream);
  }
  return true;
}

std::optional<std::string> external_data_relationship_id(std::string_view xml) {
  std::vector<std::string> prefixes;
  XmlReader reader(xml);
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) return std::nullopt;
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    std::optional<std::string> id;
    each_attribute(e, [&](const XmlAttribute& a) {
      if (a.name.starts_with("xmlns:")) {
        if (xml_unescape(a.value) == kRelsNs) prefixes.emplace_back(a.name.substr(6));
        return;
      }
      const auto colon = a.name.find(':');
      if (colon == std::string_view::npos || a.name.substr(colon + 1) != "id") return;
      if (std::find(prefixes.begin(), prefixes.end(), a.name.substr(0, colon)) != prefixes.end())
        id = xml_unescape(a.value);
    });
    if (local_name(e.name) == "externalData") return id;
  }
}

bool is_keepable_external_link(const ShapeRel& link, std::string_view xml) {
  if (link.type != kPackageRelType && link.type != kOleObjectRelType) return false;
  const auto named = external_data_relationship_id(xml);
  if (!named || *named != link.id) return false;
  const std::string& t = link.target;
  if (t.empty() || t.size() > 2048) return false;
  for (std::size_t at = 0; at < t.size();) {
    const char32_t c = next_utf8(t, at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF) return false;
  }
  if (t.find("&#") != std::string::npos) return false;
  const std::string low = lower(t);
  if (low.starts_with("http://") || low.starts_with("https://") || low.starts_with("file:")) return true;
  if (t.size() >= 3 && is_ascii_letter(t[0]) && t[1] == ':' && (t[2] == '/' || t[2] == '\\')) return true;
  if (t.starts_with("\\\\") || t.starts_with("/")) return true;
  const auto cut = t.find_first_of("/\\");
  return t.substr(0, cut).find(':') == std::string::npos;
}

// ---- Part kinds and the plan.

std::optional<std::string> root_local_name(std::string_view text) {
  if (text.size() > k4MiB || !is_valid_utf8(text)) return std::nullopt;
  XmlReader reader(text);
  std::optional<std::string> root;
  std::size_t depth = 0;
  for (;;) {
    const XmlEvent e = reader.next();
    switch (e.kind) {
      case XmlEventKind::Eof:
        if (reader.error() != XmlError::None || depth != 0) return std::nullopt;
        return root;
      case XmlEventKind::Start:
        if (!root) {
          root = std::string(local_name(e.name));
          depth = 1;
        } else if (depth == 0) {
          return std::nullopt;
        } else if (++depth > 256) {
          return std::nullopt;
        }
        break;
      case XmlEventKind::Empty:
        if (!root) root = std::string(local_name(e.name));
        else if (depth == 0) return std::nullopt;
        break;
      case XmlEventKind::End:
        if (depth == 0) return std::nullopt;
        --depth;
        break;
      case XmlEventKind::DocType:
        return std::nullopt;
      default:
        break;
    }
  }
}

std::vector<std::string> relationship_references(std::string_view xml) {
  std::set<std::string> prefixes;
  std::vector<std::pair<std::string, std::string>> noted;
  XmlReader reader(xml);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    each_attribute(e, [&](const XmlAttribute& a) {
      if (a.name.starts_with("xmlns:")) {
        if (xml_unescape(a.value) == kRelsNs) prefixes.emplace(a.name.substr(6));
        return;
      }
      noted.emplace_back(std::string(a.name), xml_unescape(a.value));
    });
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : noted) {
    const auto colon = name.find(':');
    if (colon == std::string::npos || !prefixes.contains(name.substr(0, colon))) continue;
    if (std::find(out.begin(), out.end(), value) == out.end()) out.push_back(value);
  }
  return out;
}

static std::optional<std::string> picture_extension(std::string_view content_type) {
  static const std::array<std::pair<std::string_view, std::string_view>, 6> table = {{{"image/png", "png"},
                                                                                       {"image/gif", "gif"},
                                                                                       {"image/jpeg", "jpeg"},
                                                                                       {"image/tiff", "tiff"},
                                                                                       {"image/x-emf", "emf"},
                                                                                       {"image/x-wmf", "wmf"}}};
  for (const auto& [type, ext] : table)
    if (type == content_type) return std::string(ext);
  return std::nullopt;
}

static bool is_kept_file_name(std::string_view name) {
  return !name.empty() && name.size() <= 100 && name[0] != '.' && std::all_of(name.begin(), name.end(), name_char_ok);
}

std::expected<ResolvedChartPart, ChartKeepRefusal> resolve_kept_chart_part(const ShapeRel& rel,
                                                                          const std::vector<KeptPart>& media) {
  using enum ChartKeepRefusal;
  const auto found = std::find_if(media.begin(), media.end(), [&](const KeptPart& p) { return p.name == rel.target; });
  if (found == media.end() || !is_kept_file_name(found->name)) return std::unexpected(UnkeptParts);
  auto bytes = strict_base64(found->data);
  if (!bytes) return std::unexpected(UnkeptParts);
  ResolvedChartPart out;
  out.contentType = found->contentType;
  if (rel.type == kImageRelType) {
    auto ext = picture_extension(found->contentType);
    if (!ext || bytes->size() > k16MiB) return std::unexpected(UnkeptParts);
    out.extension = std::move(*ext);
    out.bytes = std::move(*bytes);
    return out;
  }
  const auto& kinds = chart_part_kinds();
  const auto row = std::find_if(kinds.begin(), kinds.end(), [&](const ChartPartKind& k) { return k.relType == rel.type; });
  if (row == kinds.end()) return std::unexpected(UnkeptParts);
  if (found->contentType != row->contentType) {
    if (row == kinds.begin() && lower(found->contentType).find("macroenabled") != std::string::npos)
      return std::unexpected(Macros);
    return std::unexpected(UnkeptParts);
  }
  if (row->relType == kPackageRelType) {
    if (bytes->size() > k16MiB) return std::unexpected(UnkeptParts);
    if (package_has_macros(*bytes)) return std::unexpected(Macros);
    out.extension = "xlsx";
  } else if (row->relType == kOleObjectRelType) {
    if (!check_ole_object(*bytes)) return std::unexpected(UnkeptParts);
    out.extension = "bin";
  } else {
    if (root_local_name(*bytes) != std::optional<std::string>(row->rootElement)) return std::unexpected(UnkeptParts);
    if (row->relType == kUserShapesRelType && !relationship_references(*bytes).empty())
      return std::unexpected(UnkeptParts);
    out.extension = "xml";
  }
  out.bytes = std::move(*bytes);
  return out;
}

std::expected<std::vector<PlannedChartPart>, ChartKeepRefusal> plan_kept_chart_parts(const Shape& shape) {
  using enum ChartKeepRefusal;
  const auto id_ok = [](std::string_view id, bool dashes) {
    return !id.empty() && id.size() <= 64 &&
           std::all_of(id.begin(), id.end(), [&](char c) { return is_alnum(c) || (dashes && (c == '_' || c == '-')); });
  };
  if (!id_ok(shape.id, true)) return std::unexpected(UnkeptParts);
  if (root_local_name(shape.xml) != std::optional<std::string>("chartSpace")) return std::unexpected(UnkeptParts);
  if (shape.rels.size() > 32) return std::unexpected(UnkeptParts);
  std::vector<const ShapeRel*> external;
  for (const auto& rel : shape.rels)
    if (rel.external) external.push_back(&rel);
  if (external.size() > 1 || (external.size() == 1 && !is_keepable_external_link(*external[0], shape.xml)))
    return std::unexpected(LinkedData);
  std::set<std::string> ids;
  for (const auto& rel : shape.rels)
    if (!id_ok(rel.id, false) || !ids.insert(rel.id).second) return std::unexpected(UnkeptParts);
  for (const auto& ref : relationship_references(shape.xml))
    if (!ids.contains(ref)) return std::unexpected(UnkeptParts);
  std::uint64_t total = shape.xml.size();
  std::vector<PlannedChartPart> plan;
  for (const auto& rel : shape.rels) {
    if (rel.external) continue;
    auto part = resolve_kept_chart_part(rel, shape.media);
    if (!part) return std::unexpected(part.error());
    total += part->bytes.size();
    if (total > k24MiB) return std::unexpected(UnkeptParts);
    plan.push_back(PlannedChartPart{std::move(*part), rel});
  }
  return plan;
}

// ---- Reading a chart's parts on import.

bool requires_chartex(std::string_view requires_value) {
  std::size_t at = 0;
  while (at < requires_value.size()) {
    std::size_t start = at, next = at;
    // Pieces end at Unicode white space.
    while (next < requires_value.size()) {
      std::size_t probe = next;
      if (is_white_space(next_utf8(requires_value, probe))) break;
      next = probe;
    }
    const std::string_view piece = requires_value.substr(start, next - start);
    if (piece.size() >= 3 && piece.starts_with("cx") &&
        std::all_of(piece.begin() + 2, piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return true;
    at = next;
    if (at < requires_value.size()) next_utf8(requires_value, at);
  }
  return false;
}

std::optional<std::string> chart_reference(std::string_view fragment) {
  XmlReader reader(fragment);
  bool in_frame = false;
  std::optional<std::string> found;
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) return reader.error() == XmlError::None ? found : std::nullopt;
    const std::string_view local = local_name(e.name);
    if (e.kind == XmlEventKind::End) {
      if (local == "graphicData") in_frame = false;
      continue;
    }
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    if (local == "graphicData") {
      in_frame = false;
      each_attribute(e, [&](const XmlAttribute& a) {
        if (a.name == "uri") in_frame = utf8_lossy(a.value) == kChartExNamespace;
      });
      if (e.kind == XmlEventKind::Empty) in_frame = false;
    } else if (local == "chart" && in_frame) {
      std::optional<std::string> id;
      each_attribute(e, [&](const XmlAttribute& a) {
        if (!id && a.name.ends_with(":id")) id = xml_unescape(a.value);
      });
      if (!id || found) return std::nullopt;
      found = std::move(id);
    }
  }
}

bool is_chartex_part(std::string_view xml) {
  XmlReader reader(xml);
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) return false;
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const auto colon = e.name.find(':');
    const std::string wanted =
        colon == std::string_view::npos ? std::string("xmlns") : "xmlns:" + std::string(e.name.substr(0, colon));
    bool yes = false;
    each_attribute(e, [&](const XmlAttribute& a) {
      if (a.name == wanted && xml_unescape(a.value) == kChartExNamespace) yes = true;
    });
    return yes;
  }
}

std::optional<std::string> remove_external_data(std::string_view xml) {
  XmlReader reader(xml);
  std::string out;
  std::size_t copied = 0;
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) {
      if (reader.error() != XmlError::None) return std::nullopt;
      out.append(xml.substr(copied));
      return out;
    }
    if ((e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) || local_name(e.name) != "externalData")
      continue;
    out.append(xml.substr(copied, e.begin - copied));
    if (e.kind == XmlEventKind::Start) {
      const XmlEvent end = reader.skip_element();
      if (end.kind != XmlEventKind::End) return std::nullopt;
      copied = end.end;
    } else {
      copied = e.end;
    }
  }
}

std::expected<KeptChart, ChartKeepRefusal> keep_chart_parts(std::string_view id, std::string_view part_name,
                                                            std::string_view xml, const ChartPartReader& read_part,
                                                            const ChartContentType& content_type) {
  using enum ChartKeepRefusal;
  const auto slash = part_name.rfind('/');
  const std::string folder = slash == std::string_view::npos ? std::string() : std::string(part_name.substr(0, slash));
  const std::string file = std::string(slash == std::string_view::npos ? part_name : part_name.substr(slash + 1));
  const auto rels_name = [](const std::string& dir, const std::string& name) { return dir + "/_rels/" + name + ".rels"; };

  KeptChart kept;
  Shape& shape = kept.shape;
  shape.id = std::string(id);
  std::vector<ShapeRel> links;
  std::vector<std::string> objects_left_out;
  if (const auto rels_text = read_part(rels_name(folder, file))) {
    if (!is_valid_utf8(*rels_text)) return std::unexpected(UnkeptParts);
    for (const auto& rel : read_relationship_list(*rels_text)) {
      if (rel.external) {
        if (rel.type != kPackageRelType && rel.type != kOleObjectRelType) return std::unexpected(UnkeptParts);
        if (links.size() == 32) return std::unexpected(UnkeptParts);
        links.push_back(ShapeRel{rel.id, rel.type, rel.target, true});
        continue;
      }
      const std::string resolved = resolve_part_path(folder, rel.target);
      const auto cut = resolved.rfind('/');
      std::string name = cut == std::string::npos ? resolved : resolved.substr(cut + 1);
      if (!is_kept_file_name(name)) return std::unexpected(UnkeptParts);
      const auto taken = [&](const std::string& n) {
        return std::any_of(shape.media.begin(), shape.media.end(), [&](const KeptPart& p) { return p.name == n; });
      };
      if (taken(name)) {
        // A renamed name that is itself taken counts on to the next free one, so that every
        // kept name stays unique and within the name rule.
        std::string renamed;
        for (std::size_t k = shape.media.size() + 1;; ++k) {
          renamed = std::to_string(k) + "-" + name;
          if (!taken(renamed)) break;
        }
        if (!is_kept_file_name(renamed)) return std::unexpected(UnkeptParts);
        name = std::move(renamed);
      }
      auto bytes = read_part(resolved);
      if (!bytes) return std::unexpected(UnkeptParts);
      const std::string type = rel.type == kImageRelType ? image_content_type(name) : content_type(resolved);
      if (rel.type == kOleObjectRelType && (type != kOleObjectContentType || !check_ole_object(*bytes))) {
        objects_left_out.push_back(rel.id);
        continue;
      }
      if (rel.type == kUserShapesRelType) {
        const auto at = resolved.rfind('/');
        const std::string dir = at == std::string::npos ? std::string() : resolved.substr(0, at);
        const std::string leaf = at == std::string::npos ? resolved : resolved.substr(at + 1);
        if (read_part(rels_name(dir, leaf))) return std::unexpected(UnkeptParts);
      }
      KeptPart part;
      part.name = name;
      part.contentType = type;
      container::base64_encode(*bytes, part.data);
      shape.media.push_back(std::move(part));
      shape.rels.push_back(ShapeRel{rel.id, rel.type, std::move(name), false});
    }
  }
  shape.xml = std::string(xml);
  if (links.size() == 1 && is_keepable_external_link(links[0], shape.xml)) {
    shape.rels.push_back(std::move(links[0]));
  } else if (!links.empty()) {
    auto cut = remove_external_data(shape.xml);
    if (!cut) return std::unexpected(UnkeptParts);
    shape.xml = std::move(*cut);
    kept.link_dropped = true;
  }
  if (!objects_left_out.empty()) {
    const auto named = external_data_relationship_id(shape.xml);
    if (named && std::find(objects_left_out.begin(), objects_left_out.end(), *named) != objects_left_out.end()) {
      auto cut = remove_external_data(shape.xml);
      if (!cut) return std::unexpected(UnkeptParts);
      shape.xml = std::move(*cut);
    }
    kept.object_left_out = true;
  }
  if (auto plan = plan_kept_chart_parts(shape); !plan) return std::unexpected(plan.error());
  return kept;
}

// ---- The import's budget.

namespace {

[[nodiscard]] std::expected<Shape, ChartKeepRefusal> charge(KeptChartBudget& budget, KeptChartCandidate candidate) {
  std::uint64_t cost = candidate.shape.xml.size();
  for (const auto& part : candidate.shape.media) cost += part.data.size() * 3 / 4;
  if (budget.remaining < cost) return std::unexpected(ChartKeepRefusal::UnkeptParts);
  budget.remaining -= cost;
  if (candidate.link_dropped) ++budget.links_dropped;
  if (candidate.without_data) ++budget.without_data;
  return std::move(candidate.shape);
}

}  // namespace

std::expected<Shape, ChartKeepRefusal> charge_kept_budget(KeptChartBudget& budget, KeptChartCandidate candidate) {
  return charge(budget, std::move(candidate));
}

std::expected<Shape, ChartKeepRefusal> charge_chart_budget(KeptChartBudget& budget, KeptChartCandidate candidate) {
  if (!is_chartex_part(candidate.shape.xml)) return std::unexpected(ChartKeepRefusal::UnkeptParts);
  return charge(budget, std::move(candidate));
}

std::optional<std::string> drawing_xml_prefix(std::string_view text) {
  if (!text.starts_with('<')) return std::nullopt;
  const auto end = first_element_end(text);
  if (!end) return std::nullopt;
  return std::string(text.substr(0, *end));
}

}  // namespace quelt::docx
