// XML tree: read through the pull reader, written through the one writer.
#include "xml/tree.hpp"

#include <cmath>

#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

XmlNode XmlNode::element(std::string name) {
  XmlNode n;
  n.name = std::move(name);
  return n;
}

XmlNode XmlNode::text_node(std::string text) {
  XmlNode n;
  n.kind = Kind::Text;
  n.text = std::move(text);
  return n;
}

namespace {

// Characters XML 1.0 cannot carry even as references: a fragment holding them could
// not be written back as well-formed XML, so it is not kept.
bool has_forbidden_char(std::string_view text) {
  // Bytes below 0x80 are stepped over one at a time. For the rest, next_utf8 moves i past the
  // whole sequence, so the loop has no step of its own.
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return true;
      ++i;
      continue;
    }
    const char32_t c = next_utf8(text, i);
    if (c == 0xFFFE || c == 0xFFFF) return true;
  }
  return false;
}

// Every "&" of an escaped value must start a reference that can be written back.
bool references_well_formed(std::string_view value) {
  // A value without "&" passes. The reference runs to the nearest ";", so "a & b" fails for want
  // of one, and "&a&b;" fails because "a&b" is no XML name.
  for (std::size_t amp = value.find('&'); amp != std::string_view::npos; amp = value.find('&', amp + 1)) {
    const std::size_t semi = value.find(';', amp + 1);
    if (semi == std::string_view::npos || !is_well_formed_reference(value.substr(amp + 1, semi - amp - 1))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<XmlNode> read_xml_attributes(const XmlEvent& tag) {
  XmlNode node = XmlNode::element(utf8_lossy(tag.name));
  XmlAttributes attrs(tag, /*check_repeats=*/true);
  XmlAttribute a;
  for (;;) {
    const auto step = attrs.next(a);
    if (step == XmlAttributes::Step::End) return node;
    if (step == XmlAttributes::Step::Malformed) return std::nullopt;
    // Conversion comes before the checks, so what is checked is exactly what the node stores.
    std::string value = utf8_lossy(a.value);
    if (has_forbidden_char(value) || !references_well_formed(value)) return std::nullopt;
    node.attrs.emplace_back(utf8_lossy(a.name), std::move(value));
  }
}

std::optional<XmlNode> parse_xml_tree(std::string_view xml) {
  if (xml.size() > kXmlTreeMaxBytes) return std::nullopt;
  // The reader refuses a start tag while 128 are open; an empty tag may still stand there.
  XmlReader reader(xml, XmlReaderOptions{.max_depth = kXmlTreeMaxOpen});
  // Elements whose end tag has not come yet, outermost first. Each is owned here until it is
  // complete and then moved into its parent, so no pointer to a node may be kept while parsing.
  std::vector<XmlNode> open;
  std::optional<XmlNode> root;
  std::size_t elements = 0;

  auto attach = [&](XmlNode node) {
    if (open.empty()) root = std::move(node);
    else open.back().children.push_back(std::move(node));
  };

  for (;;) {
    const XmlEvent e = reader.next();
    switch (e.kind) {
      case XmlEventKind::Start:
      case XmlEventKind::Empty: {
        // The count includes the root: element 100,000 passes and the next is refused. `root` is
        // set only once the outermost element is complete, so for "<a/><b/>" the second tag finds
        // it set and the parse gives nothing.
        if (++elements > kXmlTreeMaxElements || root) return std::nullopt;
        auto node = read_xml_attributes(e);
        if (!node) return std::nullopt;
        // An Empty event has no End event to follow, so its node is complete at once.
        if (e.kind == XmlEventKind::Start) open.push_back(std::move(*node));
        else attach(std::move(*node));
        break;
      }
      case XmlEventKind::End: {
        // The reader has already matched the end tag with its start tag.
        XmlNode done = std::move(open.back());
        // The pop must come before attach, which takes open.back() as the parent; otherwise the
        // element would be attached to its own moved-from slot.
        open.pop_back();
        attach(std::move(done));
        break;
      }
      case XmlEventKind::Text: {
        // Character data outside the root, such as line breaks around it, is dropped and is no
        // error.
        if (open.empty()) break;
        std::string text = utf8_lossy(e.body);
        // XML forbids "]]>" in plain character data. The escaped form "]]&gt;" passes, since its
        // reference arrives as an event of its own.
        if (has_forbidden_char(text) || text.find("]]>") != std::string::npos) return std::nullopt;
        open.back().children.push_back(XmlNode::text_node(std::move(text)));
        break;
      }
      case XmlEventKind::Reference:
        if (open.empty()) break;
        if (!is_well_formed_reference(e.name)) return std::nullopt;
        // The event's name lacks the delimiters, so they are put back. "a&amp;b" thus becomes
        // three text nodes: "a", "&amp;" and "b".
        open.back().children.push_back(XmlNode::text_node("&" + utf8_lossy(e.name) + ";"));
        break;
      case XmlEventKind::CData: {
        if (open.empty()) break;
        std::string content = utf8_lossy(e.body);
        if (has_forbidden_char(content)) return std::nullopt;
        open.back().children.push_back(XmlNode::text_node("<![CDATA[" + content + "]]>"));
        break;
      }
      // None of these are kept, so "a<!--x-->b" gives two neighbouring text nodes, "a" and "b".
      case XmlEventKind::Comment:
      case XmlEventKind::Declaration:
      case XmlEventKind::Instruction:
      case XmlEventKind::DocType:
        break;
      case XmlEventKind::Eof:
        // Unclosed elements are a reader error, so nothing is open past this check. `root` is
        // still empty when the text held no element.
        if (reader.error() != XmlError::None) return std::nullopt;
        return root;
    }
  }
}

void write_xml_tree(const XmlNode& element, std::string& out) {
  XmlWriter w(out);
  // (node, index of the next child); a stack keeps hand-built deep trees off the call stack.
  std::vector<std::pair<const XmlNode*, std::size_t>> stack;
  auto open_element = [&](const XmlNode& node) {
    w.open(node.name);
    // Values are stored escaped; attr would escape them again and turn "&amp;" into "&amp;amp;".
    for (const auto& [name, value] : node.attrs) w.attr_raw(name, value);
    if (node.children.empty()) {
      w.close_empty();
    } else {
      w.close();
      stack.emplace_back(&node, 0);
    }
  };
  if (!element.is_element()) {
    out.append(element.text);
    return;
  }
  open_element(element);
  while (!stack.empty()) {
    // These names refer into the vector. `next` is advanced before open_element runs, because its
    // push may move the storage and leave both dangling.
    auto& [node, next] = stack.back();
    if (next == node->children.size()) {
      w.end(node->name);
      stack.pop_back();
      continue;
    }
    const XmlNode& child = node->children[next++];
    if (child.is_element()) open_element(child);
    else out.append(child.text);
  }
}

// Looks at direct children only. The pointer leads into the tree and lasts only as long as that
// part of the tree is left unchanged.
const XmlNode* find_child(const XmlNode& element, std::string_view name) {
  for (const auto& child : element.children) {
    if (child.is_element() && child.name == name) return &child;
  }
  return nullptr;
}

const XmlNode* find_descendant(const XmlNode& element, std::string_view name) {
  const XmlNode* found = nullptr;
  std::vector<const XmlNode*> stack;
  // Pushing in reverse puts the first child on top: with children a and b, a is popped first, and
  // its own children are tried before b.
  for (auto it = element.children.rbegin(); it != element.children.rend(); ++it) {
    if (it->is_element()) stack.push_back(&*it);
  }
  while (!stack.empty() && !found) {
    const XmlNode* node = stack.back();
    stack.pop_back();
    if (node->name == name) {
      found = node;
      break;
    }
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
      if (it->is_element()) stack.push_back(&*it);
    }
  }
  return found;
}

std::optional<std::string> attr_text(const XmlNode& element, std::string_view name) {
  for (const auto& [n, v] : element.attrs) {
    if (n == name) return xml_unescape(v);
  }
  return std::nullopt;
}

// A missing attribute and one that is not a finite number both give nothing, so callers cannot
// tell them apart.
std::optional<double> attr_number(const XmlNode& element, std::string_view name) {
  const auto text = attr_text(element, name);
  if (!text) return std::nullopt;
  const auto v = parse_f64_text(trim_white_space(*text));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Null is accepted, so the result of find_child can be passed straight in. The value is compared
// exactly, without trimming or case folding.
bool on_off_flag(const XmlNode* element) {
  if (!element) return false;
  const auto val = attr_text(*element, "w:val");
  return !val || (*val != "0" && *val != "off" && *val != "false");
}

}  // namespace quelt::docx
