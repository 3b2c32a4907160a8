#include "import/rels.hpp"

#include <vector>

#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// Calls `on_tag` for every Start and Empty tag until the end of the text or the
// first XML error.
template <typename F>
void for_each_tag(std::string_view xml, F&& on_tag) {
  XmlReader reader(xml);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) on_tag(e);
  }
}

std::string_view strip_leading_slashes(std::string_view s) {
  while (s.starts_with('/')) s.remove_prefix(1);
  return s;
}

std::string join_segments(const std::vector<std::string_view>& segments) {
  std::string out;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    if (k > 0) out.push_back('/');
    out.append(segments[k]);
  }
  return out;
}

void walk_target(std::vector<std::string_view>& segments, std::string_view target) {
  std::size_t from = 0;
  while (from <= target.size()) {
    std::size_t at = target.find('/', from);
    if (at == std::string_view::npos) at = target.size();
    const std::string_view piece = target.substr(from, at - from);
    if (piece == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!piece.empty() && piece != ".") {
      segments.push_back(piece);
    }
    from = at + 1;
  }
}

std::string extension_of(std::string_view part) {
  const std::size_t dot = part.rfind('.');
  return ascii_lower(dot == std::string_view::npos ? part : part.substr(dot + 1));
}

}  // namespace

// ---- Relationships --------------------------------------------------------------

RelTargets read_relationships(std::string_view xml) {
  RelTargets map;
  for_each_tag(xml, [&](const XmlEvent& tag) {
    if (tag.name != "Relationship") return;
    auto id = attr_value(tag, "Id");
    auto target = attr_value(tag, "Target");
    if (id && target) map.insert_or_assign(std::move(*id), std::move(*target));
  });
  return map;
}

RelTargets read_relationships_owned(std::string xml) { return read_relationships(xml); }

std::optional<std::string> lookup_owned_key(const RelTargets& map, std::string_view key) {
  const auto it = map.find(std::string(key));
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::string resolve_part_path(std::string_view base, std::string_view target) {
  std::vector<std::string_view> segments;
  if (!target.starts_with('/')) walk_target(segments, base);
  walk_target(segments, strip_leading_slashes(target));
  return join_segments(segments);
}

std::string resolve_webextension_target(std::string_view target) {
  return resolve_part_path("word/webextensions/", target);
}

std::string resolve_rel_target(std::string_view target) {
  target = trim_white_space(target);
  if (target.starts_with('/')) return std::string(target.substr(1));
  std::vector<std::string_view> segments{"word"};
  walk_target(segments, target);
  return join_segments(segments);
}

std::string resolve_target_owned(std::string_view target) { return resolve_rel_target(target); }

std::string main_part_name(std::optional<std::string_view> root_rels_xml) {
  std::string found;
  if (root_rels_xml) {
    for_each_tag(*root_rels_xml, [&](const XmlEvent& tag) {
      if (!found.empty() || tag.name != "Relationship") return;
      const auto type = attr_value(tag, "Type");
      const auto target = attr_value(tag, "Target");
      if (!type || !target || !type->ends_with("/officeDocument")) return;
      if (!is_internal_target_mode(attr_value(tag, "TargetMode"))) return;
      found = resolve_part_path("", trim_white_space(*target));
    });
  }
  return found.empty() ? std::string("word/document.xml") : found;
}

std::string part_rels_name(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
  const std::string_view leaf = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return std::string(folder) + "_rels/" + std::string(leaf) + ".rels";
}

bool is_internal_target_mode(const std::optional<std::string>& mode) {
  return !mode || ascii_lower(*mode) == "internal";
}

// ---- Content types --------------------------------------------------------------

ContentTypes read_content_types(std::string_view xml) {
  ContentTypes types;
  for_each_tag(xml, [&](const XmlEvent& tag) {
    if (tag.name == "Default") {
      auto ext = attr_value(tag, "Extension");
      auto type = attr_value(tag, "ContentType");
      if (ext && type) types.defaults.insert_or_assign(ascii_lower(*ext), std::move(*type));
    } else if (tag.name == "Override") {
      auto part = attr_value(tag, "PartName");
      auto type = attr_value(tag, "ContentType");
      if (part && type) types.overrides.insert_or_assign(std::string(strip_leading_slashes(*part)), std::move(*type));
    }
  });
  return types;
}

ContentTypes read_content_types_owned(std::string xml) { return read_content_types(xml); }

std::string part_content_type(const std::unordered_map<std::string, std::string>& defaults,
                              const std::unordered_map<std::string, std::string>& overrides,
                              std::string_view part) {
  if (auto it = overrides.find(std::string(part)); it != overrides.end()) return it->second;
  if (auto it = defaults.find(extension_of(part)); it != defaults.end()) return it->second;
  return {};
}

std::string image_content_type(std::string_view part) {
  const std::string ext = extension_of(part);
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "bmp") return "image/bmp";
  if (ext == "emf") return "image/x-emf";
  if (ext == "wmf") return "image/x-wmf";
  if (ext == "tif" || ext == "tiff") return "image/tiff";
  if (ext == "wdp" || ext == "hdp" || ext == "jxr") return "image/vnd.ms-photo";
  if (ext == "webp") return "image/webp";
  return "image/png";
}

}  // namespace quelt::docx
