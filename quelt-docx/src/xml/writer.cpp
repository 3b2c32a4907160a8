/*
 * Turns text into escaped XML and appends tags to a string that the caller owns. append_escaped
 * does the escaping in one pass over the bytes, guided by a table, and the string-returning
 * functions and the writer's escaped attributes and instructions all go through it. Names are
 * copied as given, and attr_raw changes only double quotes. The writer keeps no record of open
 * elements, so the caller must order the calls and match each end tag to its start.
 */
#include "xml/writer.hpp"

#include <array>
#include <cstdint>

#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// 1: a byte that is copied as it is; 0: one that needs a look.
constexpr std::array<std::uint8_t, 256> make_plain() {
  std::array<std::uint8_t, 256> t{};
  // Bytes from 0x80 up stay 0 and so reach the UTF-8 checks, while 0x7F counts as plain.
  for (int c = 0x20; c < 0x80; ++c) t[c] = 1;
  t['\t'] = t['\n'] = t['\r'] = 1;
  for (unsigned char c : {'&', '<', '>', '"', '\''}) t[c] = 0;
  return t;
}
constexpr auto kPlain = make_plain();

}  // namespace

void append_escaped(std::string& out, std::string_view text, bool escape_apostrophe) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  out.reserve(out.size() + n);
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (kPlain[b]) {
      ++i;
      continue;
    }
    if (b < 0x80) {
      // The pending run goes out before the replacement. For "a<b", "a" is copied at i = 1, then
      // "&lt;", and run becomes 2, so the final append adds "b".
      out.append(text.substr(run, i - run));
      switch (b) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        case '\'':
          if (escape_apostrophe) out.append("&apos;");
          else out.push_back('\'');
          break;
        default: break;  // a control character: dropped
      }
      run = ++i;
      continue;
    }
    // Non-ASCII: whole sequences are copied, U+FFFE and U+FFFF dropped, and anything
    // that is not UTF-8 replaced.
    std::size_t bad = 0;
    const std::size_t len = utf8_sequence_length(text.substr(i), bad);
    if (len == 0) {
      out.append(text.substr(run, i - run));
      // One U+FFFD stands for all the bytes counted in `bad`, which are then skipped.
      out.append("\xEF\xBF\xBD");
      i += bad;
      run = i;
      continue;
    }
    // Reading p[i + 1] and p[i + 2] stays in range because len is 3 here.
    if (len == 3 && p[i] == 0xEF && p[i + 1] == 0xBF && (p[i + 2] == 0xBE || p[i + 2] == 0xBF)) {
      out.append(text.substr(run, i - run));
      i += 3;
      run = i;
      continue;
    }
    i += len;
  }
  out.append(text.substr(run, n - run));
}

std::string escape_xml_text(std::string_view text) {
  std::string out;
  append_escaped(out, text, true);
  return out;
}

std::string xml_escape_text(std::string_view text) {
  std::string out;
  append_escaped(out, text, false);
  return out;
}

void XmlWriter::open(std::string_view name) {
  out_.push_back('<');
  out_.append(name);
}

void XmlWriter::attr(std::string_view name, std::string_view value) {
  out_.push_back(' ');
  out_.append(name);
  out_.append("=\"");
  append_escaped(out_, value);
  out_.push_back('"');
}

void XmlWriter::attr_raw(std::string_view name, std::string_view value) {
  out_.push_back(' ');
  out_.append(name);
  out_.append("=\"");
  std::size_t from = 0;
  // A value that stood in single quotes may hold a plain double quote, which would end the
  // attribute early here.
  for (std::size_t q = value.find('"'); q != std::string_view::npos; q = value.find('"', from)) {
    out_.append(value.substr(from, q - from));
    out_.append("&quot;");
    from = q + 1;
  }
  out_.append(value.substr(from));
  out_.push_back('"');
}

void XmlWriter::start(std::string_view name, std::initializer_list<XmlAttr> attrs) {
  open(name);
  for (const XmlAttr& a : attrs) attr(a.name, a.value);
  close();
}

void XmlWriter::empty(std::string_view name, std::initializer_list<XmlAttr> attrs) {
  open(name);
  for (const XmlAttr& a : attrs) attr(a.name, a.value);
  close_empty();
}

void XmlWriter::instruction(std::string_view text) {
  const std::string escaped = escape_xml_text(text);
  out_.reserve(out_.size() + escaped.size());
  for (std::size_t i = 0; i < escaped.size();) {
    // A match can only come from a quote in the input: a literal "&quot;" there has already become
    // "&amp;quot;", which does not match.
    if (escaped.compare(i, 6, "&quot;") == 0) {
      out_.push_back('"');
      i += 6;
    } else {
      out_.push_back(escaped[i++]);
    }
  }
}

void XmlWriter::end(std::string_view name) {
  out_.append("</");
  out_.append(name);
  out_.push_back('>');
}

}  // namespace quelt::docx
