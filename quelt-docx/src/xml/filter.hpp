// One element of a Word part checked against a fixed vocabulary and written again in
// a canonical form. The legacy form-field data and the content-control properties both
// travel from a Word file to the page and back through this one walk; each gives its
// own vocabulary.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "xml/reader.hpp"

namespace quelt::docx {

enum class XmlFilterStep { Keep, Skip, Refuse };

class XmlElementFilter {
 public:
  virtual ~XmlElementFilter() = default;
  // A start tag or an empty element at `depth` (0 for the root): kept, skipped with
  // everything in it, or refused (the whole element is then refused).
  virtual XmlFilterStep element(const XmlEvent& e, std::size_t depth) = 0;
  // What follows a kept element's name in its tag (" a=\"v\"..."), or none to refuse.
  virtual std::optional<std::string> attributes(const XmlEvent& e, std::size_t depth) = 0;
  // A kept element's end tag.
  virtual void closed(std::string_view) {}
};

// The filtered copy of `text`, or none when it is longer than `max_bytes`, does not
// read, holds more than one root, text other than white space, or anything but
// elements and text (comments, CDATA, references in text).
std::optional<std::string> filter_xml_element(std::string_view text, std::size_t max_bytes, XmlElementFilter& filter);

// An attribute value fit to carry: no C0 or C1 control character, and at most `limit`
// characters (`count_bytes`: bytes).
bool is_plain_attribute_value(std::string_view value, std::size_t limit, bool count_bytes);
// Appends ` name="value"` with the value escaped.
void append_attribute(std::string& out, std::string_view name, std::string_view value);

}  // namespace quelt::docx
