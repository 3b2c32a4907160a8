// Word's tracked changes kept as read: property changes, inserted and deleted rows and
// cells. Only WordprocessingML travels: an element with a name or attribute of another
// namespace (a relationship, say) would point at what the package no longer holds.
#include <algorithm>
#include <string>
#include <string_view>

#include "keep/keep.hpp"

namespace quelt::docx {

namespace {

bool word_only(const XmlNode& root) {
  bool ok = true;
  visit_elements(root, [&](const XmlNode& n) {
    if (!n.name.starts_with("w:")) ok = false;
    for (const auto& [name, value] : n.attrs)
      if (!name.starts_with("w:")) ok = false;
  });
  return ok;
}

}  // namespace

std::string kept_revisions(std::string_view text, std::span<const std::string_view> names) {
  if (text.empty() || text.size() > kKeptRevisionsMaxBytes) return {};
  std::string wrapped = "<k>";
  wrapped += text;
  wrapped += "</k>";
  const auto root = parse_xml_tree(wrapped);
  if (!root) return {};
  std::string out;
  for (const XmlNode& child : root->children) {
    if (!child.is_element() || std::find(names.begin(), names.end(), child.name) == names.end()) continue;
    if (word_only(child)) write_xml_tree(child, out);
  }
  return out;
}

}  // namespace quelt::docx
