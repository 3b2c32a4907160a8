// The source package's body children as the reader counts them, and where its
// relationships point: what both the reader's collection and the save go by.
#include <algorithm>
#include <cctype>
#include <string>

#include "quelt-container/src/ascii.hpp"
#include "source/source.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

// "w:p" gives "p". The prefix is dropped without looking up its namespace, so elements are told
// apart by local name alone.
std::string_view source_local_name(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

namespace {

std::string_view local_name(std::string_view name) { return source_local_name(name); }

// Sets `SourceChild::content`. Other children, such as w:sectPr or bookmarks, may lie after the
// last block's range without breaking the cover.
bool is_content(std::string_view name) {
  const std::string_view local = local_name(name);
  return local == "p" || local == "tbl" || local == "sdt" || local == "customXml" || local == "altChunk" ||
         local == "AlternateContent";
}

}  // namespace

// The part a relationship's target names, from the folder of the part the relationships
// belong to; part names compare without case, as the package format has it.
std::string resolve_target(std::string_view rels_name, std::string_view target) {
  std::vector<std::string> segments;
  // A target with a leading slash counts from the package root, so it starts with no folder.
  if (!target.starts_with('/')) {
    // "word/_rels/document.xml.rels" belongs to "word/document.xml": its folder is "word".
    const std::size_t rels = rels_name.rfind("_rels/");
    // "word/_rels/document.xml.rels" gives "word/", while the package's own "_rels/.rels" gives an
    // empty folder, the root.
    const std::string_view folder = rels_name.substr(0, rels == std::string_view::npos ? 0 : rels);
    std::size_t at = 0;
    while (at < folder.size()) {
      const std::size_t slash = folder.find('/', at);
      const std::size_t end = slash == std::string_view::npos ? folder.size() : slash;
      if (end > at) segments.emplace_back(folder.substr(at, end - at));
      at = end + 1;
    }
  }
  std::size_t at = 0;
  // The last segment sets `at` to one past the size, which ends the loop. Empty segments from
  // doubled or trailing slashes are dropped.
  while (at <= target.size()) {
    const std::size_t slash = target.find('/', at);
    const std::size_t end = slash == std::string_view::npos ? target.size() : slash;
    const std::string_view seg = target.substr(at, end - at);
    if (seg == "..") {
      // From "word/", "../media/a.png" gives "media/a.png". At the root there is nothing left to
      // take off, so further steps up have no effect.
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.emplace_back(seg);
    }
    at = end + 1;
  }
  std::string out;
  for (const auto& seg : segments) out += (out.empty() ? "" : "/") + seg;
  std::string decoded_name;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // Decoded only after the path is split, so an escaped slash does not part segments.
    // "My%20Pic.png" ends as "my pic.png"; a percent sign without two hex digits stays as it is.
    if (out[i] == '%' && i + 2 < out.size() && hex(out[i + 1]) && hex(out[i + 2])) {
      decoded_name += static_cast<char>(std::stoi(out.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded_name += out[i];
    }
  }
  return container::ascii_lower(decoded_name);
}

std::optional<std::vector<SourceChild>> source_body_children(std::string_view main_text) {
  XmlReader reader(main_text);
  std::vector<SourceChild> out;
  // The depth of the body once found; 0 while still looking for it.
  std::size_t body = 0;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (body == 0) {
      // Only a body directly under the root counts, not a deeper element of the same local name.
      if (e.kind == XmlEventKind::Start && local_name(e.name) == "body" && reader.depth() == 2) body = reader.depth();
      continue;
    }
    if (e.kind == XmlEventKind::End) {
      // Children are skipped whole, so an end tag that brings the depth below the body's is the
      // body's own.
      if (reader.depth() < body) return out;
      continue;
    }
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    SourceChild child{e.begin, e.end, is_content(e.name)};
    if (e.kind == XmlEventKind::Start) {
      // Moves past everything inside the child, so nested elements are never listed and the range
      // runs to the end of its closing tag.
      const XmlEvent end = reader.skip_element();
      if (end.kind != XmlEventKind::End) return std::nullopt;
      child.end = end.end;
    }
    out.push_back(child);
  }
  // The text ended before the body closed, or had no open body. A body without children gives an
  // empty list instead.
  return std::nullopt;
}

bool is_bare_paragraph(std::string_view child) {
  XmlReader reader(child);
  XmlEvent e = reader.next();
  while (e.kind == XmlEventKind::Text) e = reader.next();
  if (local_name(e.name) != "p") return false;
  if (e.kind == XmlEventKind::Empty) return true;
  if (e.kind != XmlEventKind::Start) return false;
  const std::size_t depth = reader.depth();
  for (e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    // Child elements are skipped whole, so this end tag can only be the paragraph's own.
    if (e.kind == XmlEventKind::End) return reader.depth() < depth && reader.error() == XmlError::None;
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    // Marks the reader reads nothing of: proofing marks and Word's own last-edit bookmark.
    const std::string_view n = local_name(e.name);
    const bool mark = n == "proofErr" || n == "bookmarkEnd" || (n == "bookmarkStart" && attr_value(e, "w:name") == "_GoBack");
    // Even an empty run makes the paragraph more than bare.
    if (n != "pPr" && !mark) return false;
    if (e.kind == XmlEventKind::Start && reader.skip_element().kind != XmlEventKind::End) return false;
  }
  return false;
}

bool blocks_cover_source(const std::vector<Block>& blocks, const std::vector<SourceChild>& children) {
  // The child at which the next range must start; ranges of 0 to 1 and then 1 to 3 leave it at 3.
  std::uint32_t next = 0;
  for (std::size_t k = 0; k < blocks.size();) {
    const Block& first = blocks[k];
    if (first.sourceTo == 0 || is_source_edited(first) || first.sourceFrom != next || first.sourceTo <= first.sourceFrom)
      return false;
    // A block alone in its range carries a count of 0, since 1 marks an edited frame; both are
    // read here as one block.
    const std::size_t count = std::max<std::uint32_t>(first.sourceCount, 1);
    if (k + count > blocks.size()) return false;
    for (std::size_t j = k; j < k + count; ++j)
      if (is_source_edited(blocks[j]) || blocks[j].sourceFrom != first.sourceFrom || blocks[j].sourceTo != first.sourceTo ||
          std::max<std::uint32_t>(blocks[j].sourceCount, 1) != count)
        return false;
    // One more block with the same range than the count allows, such as a copied block, breaks the
    // cover.
    if (k + count < blocks.size() && blocks[k + count].sourceFrom == first.sourceFrom &&
        blocks[k + count].sourceTo == first.sourceTo)
      return false;
    next = first.sourceTo;
    k += count;
  }
  // Ranges may reach past the children actually there. This has to come before `begin() + next` is
  // formed.
  if (next > children.size()) return false;
  return std::none_of(children.begin() + next, children.end(), [](const SourceChild& c) { return c.content; });
}

}  // namespace quelt::docx
