// The one way XML leaves the program: the declaration, the escaping rule and a small
// writer of tags.
//
// Escaping drops what XML 1.0 cannot carry (characters below U+0020 other than tab,
// line feed and carriage return, and U+FFFE and U+FFFF) and replaces the markup
// characters by entities. A byte sequence that is not UTF-8 becomes U+FFFD, so that
// no text can make a written part unreadable.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quelt::docx {

// The declaration every XML part starts with.
inline constexpr std::string_view XML_DECLARATION =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// The export's rule: the five entities (& < > " '), for element text and attribute values.
std::string escape_xml_text(std::string_view text);
// The rule for vetted fragments carried from a Word file: the same, but the apostrophe
// stays as it is (fit for element text and double-quoted attribute values).
std::string xml_escape_text(std::string_view text);
// Both rules, appending to `out`.
void append_escaped(std::string& out, std::string_view text, bool escape_apostrophe = true);

// One attribute of a tag: its name as given, its value escaped when written.
struct XmlAttr {
  std::string_view name;
  std::string_view value;
};

// Appends tags to a text. Names are written as given: they are the program's own or
// names an XML reader has already checked.
class XmlWriter {
 public:
  explicit XmlWriter(std::string& out) : out_(out) {}

  void declaration() { out_.append(XML_DECLARATION); }
  // "<name"; attributes follow, then `close` or `close_empty`.
  void open(std::string_view name);
  // name="value" with the value escaped.
  void attr(std::string_view name, std::string_view value);
  // name="value" with a value already in escaped form (as an XML reader gave it);
  // only its double quotes are turned into "&quot;".
  void attr_raw(std::string_view name, std::string_view value);
  void close() { out_.push_back('>'); }
  void close_empty() { out_.append("/>"); }
  void end(std::string_view name);
  // <name a="v" ...> and <name a="v" .../>, the values escaped.
  void start(std::string_view name, std::initializer_list<XmlAttr> attrs = {});
  void empty(std::string_view name, std::initializer_list<XmlAttr> attrs = {});
  // Element text, escaped.
  void text(std::string_view text) { append_escaped(out_, text); }
  // A field instruction as w:instrText holds it: escaped, its double quotes left plain.
  void instruction(std::string_view text);
  // Text that already is well-formed XML (kept fragments, fixed templates).
  void raw(std::string_view xml) { out_.append(xml); }

  std::string& out() { return out_; }

 private:
  std::string& out_;
};

}  // namespace quelt::docx
