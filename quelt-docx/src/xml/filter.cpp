/*
 * Copies one XML element event by event, with the caller's filter deciding which elements stay and
 * what their attributes become. The reader checks the nesting, while depth counts the kept
 * elements now open and skip counts the open elements of a dropped subtree. For a kept element the
 * filter is asked for element, then attributes, and an end tag later brings closed. The first
 * refusal ends the walk with nothing.
 */
#include "xml/filter.hpp"

#include "xml/writer.hpp"

namespace quelt::docx {

std::optional<std::string> filter_xml_element(std::string_view text, std::size_t max_bytes, XmlElementFilter& filter) {
  if (text.size() > max_bytes) return std::nullopt;
  XmlReader reader(text);
  bool root_seen = false;
  std::size_t depth = 0, skip = 0;
  std::string out;
  for (;;) {
    const XmlEvent e = reader.next();
    switch (e.kind) {
      case XmlEventKind::Eof:
        if (reader.error() != XmlError::None || !root_seen || depth != 0) return std::nullopt;
        return out;
      case XmlEventKind::Start:
      case XmlEventKind::Empty: {
        const bool empty = e.kind == XmlEventKind::Empty;
        // The filter is not asked about anything in a dropped subtree; a nested start raises the
        // count so that its end tag cannot end the skip early.
        if (skip > 0) {
          if (!empty) ++skip;
          break;
        }
        if (depth == 0 && root_seen) return std::nullopt;
        const XmlFilterStep step = filter.element(e, depth);
        if (step == XmlFilterStep::Refuse) return std::nullopt;
        if (step == XmlFilterStep::Skip) {
          if (!empty) skip = 1;
          break;
        }
        auto attrs = filter.attributes(e, depth);
        if (!attrs) return std::nullopt;
        root_seen = true;
        out += '<';
        out += e.name;
        out += *attrs;
        if (empty) {
          out += "/>";
        } else {
          out += '>';
          ++depth;
        }
        break;
      }
      case XmlEventKind::End:
        if (skip > 0) {
          --skip;
          break;
        }
        if (depth == 0) return std::nullopt;
        // Runs while depth still counts this element; a kept empty element gets no such call.
        filter.closed(e.name);
        out += "</";
        out += e.name;
        out += '>';
        --depth;
        break;
      case XmlEventKind::Text:
        // Applies inside skipped elements too; blank text is accepted but not copied.
        if (!is_blank(e.body)) return std::nullopt;
        break;
      default:
        return std::nullopt;  // CDATA, comments, declarations, references in text
    }
  }
}

bool is_plain_attribute_value(std::string_view value, std::size_t limit, bool count_bytes) {
  if (count_bytes && value.size() > limit) return false;
  std::size_t pos = 0, count = 0;
  while (pos < value.size()) {
    const char32_t c = next_utf8(value, pos);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    ++count;
  }
  // Three two-byte characters with a limit of 3 pass as characters but fail as 6 bytes.
  return count_bytes || count <= limit;
}

void append_attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += xml_escape_text(value);
  out += '"';
}

}  // namespace quelt::docx
