// XML tree: a fragment of a part as a tree that writes back as it was read.
// Names keep their prefixes, attribute values and text keep their escaped form, each
// reference and CDATA section is a text node of its own, and namespace declarations
// are ordinary attributes. Read from at most 4 MiB with at most 100,000 elements, 128
// open at once and one root; a fragment beyond these or not well-formed gives nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/reader.hpp"

namespace quelt::docx {

struct XmlNode {
  enum class Kind : std::uint8_t { Element, Text };

  Kind kind = Kind::Element;
  std::string name;                                        // element: qualified name as written
  std::vector<std::pair<std::string, std::string>> attrs;  // element: (name, escaped value), in order
  std::vector<XmlNode> children;                           // element: in document order
  std::string text;                                        // text: as written, escaped

  static XmlNode element(std::string name);
  static XmlNode text_node(std::string text);
  bool is_element() const { return kind == Kind::Element; }
  bool operator==(const XmlNode&) const = default;
};

inline constexpr std::size_t kXmlTreeMaxBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kXmlTreeMaxElements = 100000;
inline constexpr std::size_t kXmlTreeMaxOpen = 128;

// The root element of a document or a one-root fragment, or nothing.
std::optional<XmlNode> parse_xml_tree(std::string_view xml);
// Appends the element: attributes double-quoted, childless elements as empty tags,
// no declaration, indentation or line breaks.
void write_xml_tree(const XmlNode& element, std::string& out);
// An element with the tag's name and attributes and no children; nothing when an
// attribute is malformed or repeated.
std::optional<XmlNode> read_xml_attributes(const XmlEvent& tag);

// Queries compare whole qualified names exactly and skip text nodes.
const XmlNode* find_child(const XmlNode& element, std::string_view name);
// The first descendant in depth-first pre-order, the element itself excluded.
const XmlNode* find_descendant(const XmlNode& element, std::string_view name);
// The element and every descendant element, depth-first pre-order.
template <typename Visitor>
void visit_elements(const XmlNode& element, Visitor&& visitor);
// The first attribute of that name, unescaped.
std::optional<std::string> attr_text(const XmlNode& element, std::string_view name);
// The trimmed attribute read as a finite decimal number.
std::optional<double> attr_number(const XmlNode& element, std::string_view name);
// A WordprocessingML on/off property element: absent is false, no w:val is true,
// w:val "0", "off" or "false" is false, anything else true.
bool on_off_flag(const XmlNode* element);

// ---- Template definitions ----------------------------------------------------------

template <typename Visitor>
void visit_elements(const XmlNode& element, Visitor&& visitor) {
  // An explicit stack: trees built by hand are not bound by the parser's nesting limit.
  std::vector<const XmlNode*> stack{&element};
  while (!stack.empty()) {
    const XmlNode* node = stack.back();
    stack.pop_back();
    visitor(*node);
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
      if (it->is_element()) stack.push_back(&*it);
    }
  }
}

}  // namespace quelt::docx
