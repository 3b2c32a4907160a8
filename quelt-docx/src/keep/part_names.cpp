// Part names of a Word package: a relationship's target resolved against its part's
// folder, a part's relationships part, content types by extension, and the names that
// never travel or are not safe. Both the reader and the writer name parts this way,
// and so do the kept parts' checks.
#include "keep/part_names.hpp"

#include <vector>

#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// An empty list gives "", and neither end of the result carries a "/".
std::string join_segments(const std::vector<std::string_view>& segments) {
  std::string out;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    if (k > 0) out.push_back('/');
    out.append(segments[k]);
  }
  return out;
}

// Works on the segments already in the list, so a second call goes on from where the first
// stopped. Starting from {"word"}, "../media/./a.png" pops "word", pushes "media", skips "." and
// pushes "a.png". The pushed views point into `target`, whose bytes must outlive the list until
// join_segments has copied them.
void walk_target(std::vector<std::string_view>& segments, std::string_view target) {
  std::size_t from = 0;
  // The test is `<=` so that a target ending in "/" still ends cleanly: its last piece is empty
  // and skipped, and `from` then stands at size + 1.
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

// Lower-cased so that "word/media/Image.PNG" gives "png"; a name without a dot comes back whole.
std::string extension_of(std::string_view part) {
  const std::size_t dot = part.rfind('.');
  return ascii_lower(dot == std::string_view::npos ? part : part.substr(dot + 1));
}

}  // namespace

std::string_view strip_leading_slashes(std::string_view s) {
  while (s.starts_with('/')) s.remove_prefix(1);
  return s;
}

// `base` is taken as a folder, each of its segments staying in the path, so pass "word/" and not
// "word/document.xml". With base "word/webextensions/", the target "../media/a.png" gives
// "word/media/a.png".
std::string resolve_part_path(std::string_view base, std::string_view target) {
  std::vector<std::string_view> segments;
  if (!target.starts_with('/')) walk_target(segments, base);
  walk_target(segments, strip_leading_slashes(target));
  return join_segments(segments);
}

std::string resolve_webextension_target(std::string_view target) {
  return resolve_part_path("word/webextensions/", target);
}

// Differs from resolve_part_path on absolute targets, which are not walked: "/word/../a.xml" gives
// "word/../a.xml" here and "a.xml" there. A relative "media/a.png" gives "word/media/a.png".
std::string resolve_rel_target(std::string_view target) {
  // Trimmed before the slash test, or " /word/a.xml" would be taken as relative and land under
  // "word".
  target = trim_white_space(target);
  if (target.starts_with('/')) return std::string(target.substr(1));
  std::vector<std::string_view> segments{"word"};
  walk_target(segments, target);
  return join_segments(segments);
}

std::string resolve_target_owned(std::string_view target) { return resolve_rel_target(target); }

// The folder keeps its final "/", so a part at the package root needs no special case: "a.xml"
// gives "_rels/a.xml.rels".
std::string part_rels_name(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
  const std::string_view leaf = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return std::string(folder) + "_rels/" + std::string(leaf) + ".rels";
}

std::string part_content_type(const std::unordered_map<std::string, std::string>& defaults,
                              const std::unordered_map<std::string, std::string>& overrides,
                              std::string_view part) {
  // The override is asked first because it speaks for this one part, while a default speaks for
  // every part of its extension.
  if (auto it = overrides.find(ascii_lower(part)); it != overrides.end()) return it->second;
  // The defaults have to be keyed by the lower-case extension without its dot, the form
  // extension_of gives.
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

// The name is lower-cased once and tested against lower-case patterns, so a new pattern must be
// lower-case too. The last test finds "/activex" in any folder, as in "custom/activeX1.xml".
bool is_activex_part(std::string_view name) {
  const std::string l = ascii_lower(name);
  return l.ends_with("vbaproject.bin") || l.ends_with("vbadata.xml") || l.starts_with("word/activex/") ||
         l.find("/activex") != std::string::npos;
}

bool is_safe_part_name(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.ends_with('/')) return false;
  // Spaces, "%", "\", ":" and bytes outside ASCII are refused here, and so are the brackets of
  // "[Content_Types].xml".
  for (char c : name)
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-' && c != '.' && c != '/' && c != '_') return false;
  std::size_t from = 0;
  while (from <= name.size()) {
    auto at = name.find('/', from);
    if (at == std::string_view::npos) at = name.size();
    const std::string_view seg = name.substr(from, at - from);
    // An empty segment also stands for a leading or doubled slash, so "/word/a.xml" and
    // "word//a.xml" both fail.
    if (seg.empty() || seg == "." || seg == "..") return false;
    from = at + 1;
  }
  return true;
}

// Takes each Relationship tag in the order written, at whatever depth, and leaves repeated ids for
// the caller to settle. A tag without an Id or a Target is passed over without ending the list.
std::vector<RelationshipEntry> read_relationship_list(std::string_view xml) {
  std::vector<RelationshipEntry> out;
  XmlReader reader(xml);
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) return out;
    if ((e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) || e.name != "Relationship") continue;
    auto id = attr_value(e, "Id");
    auto target = attr_value(e, "Target");
    if (!id || !target) continue;
    // Only "external", in any letter case, marks a target outside the package; a missing mode or
    // another word counts as internal.
    const auto mode = attr_value(e, "TargetMode");
    out.push_back({std::move(*id), std::move(*target), mode && mode->size() == 8 && ascii_lower(*mode) == "external",
                   attr_value(e, "Type").value_or("")});
  }
}

}  // namespace quelt::docx
