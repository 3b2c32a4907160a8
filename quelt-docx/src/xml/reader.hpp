// The XML pull reader of the DOCX code, and the rules that turn references into text.
//
// The reader walks one text once and hands out events that point into it: tags with
// their qualified names as written (prefixes kept, no namespace processing) and their
// attribute bytes still raw, character data as written (never trimmed), and every
// entity or character reference as an event of its own. `<x/>` is an Empty event,
// `<x></x>` a Start and an End. End tags must close the element opened last.
//
// Nothing outside the text is ever read: a DOCTYPE is reported as one event and
// skipped, its declarations are never looked at, and entities are never expanded.
// At the first error the reader stops: from then on `next` gives Eof, and `error`
// says what went wrong and at which byte. Events read before stay valid.
//
// Nothing is allocated but the stack of open element names, bounded by `max_depth`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "quelt-container/src/ascii.hpp"
#include "quelt-container/src/utf8.hpp"

namespace quelt::docx {

enum class XmlEventKind : std::uint8_t {
  Start,        // <name attributes>
  Empty,        // <name attributes/>
  End,          // </name>
  Text,         // character data as written
  Reference,    // &name;
  CData,        // <![CDATA[content]]>
  Comment,      // <!--content-->
  Declaration,  // <?xml ...?>
  Instruction,  // <?target ...?>
  DocType,      // <!DOCTYPE ...>, skipped unread
  Eof,          // the end of the text, or the reader stopped at an error
};

struct XmlEvent {
  XmlEventKind kind = XmlEventKind::Eof;
  // Start, Empty, End: the qualified name; Reference: the bytes between "&" and ";";
  // Declaration and Instruction: the target.
  std::string_view name;
  // Start and Empty: the raw attribute bytes after the name, up to ">" or "/>";
  // Text: the text; CData and Comment: what stands between the markers;
  // Declaration and Instruction: what follows the target, up to "?>";
  // DocType: what follows "<!DOCTYPE", up to its closing ">".
  std::string_view body;
  std::size_t begin = 0;  // offset of the event's first byte
  std::size_t end = 0;    // offset just after its last byte
};

enum class XmlError : std::uint8_t {
  None,
  UnexpectedEnd,     // the text ends inside markup or a reference
  BadMarkup,         // "<" not followed by a tag, comment, CDATA section, instruction or DOCTYPE
  BadName,           // a tag or instruction name that is not an XML name
  BadReference,      // "&" not followed by a name and ";"
  EndTagMismatch,    // an end tag that does not close the innermost open element
  UnmatchedEndTag,   // an end tag with no element open
  UnclosedElement,   // the text ends while elements are still open
  TooDeep,           // more than `max_depth` elements open at once
  MisplacedDocType,  // a DOCTYPE after the first element or after another DOCTYPE
};

struct XmlReaderOptions {
  std::size_t max_depth = 8192;  // most elements open at once
};

class XmlReader {
 public:
  explicit XmlReader(std::string_view text, XmlReaderOptions options = {});

  // The next event; Eof at the end of the text and after an error.
  XmlEvent next();

  XmlError error() const { return error_; }
  std::size_t error_offset() const { return error_offset_; }
  // Offset just after the last event handed out.
  std::size_t position() const { return pos_; }
  // Elements open now.
  std::size_t depth() const { return open_.size(); }
  std::string_view text() const { return text_; }

  // After a Start event: reads through the element's content to its end tag and gives
  // that End event (Eof when the reader stopped on the way).
  [[nodiscard]] XmlEvent skip_element();
  // What stopped the reader, for an error sentence ("" when nothing did).
  std::string error_text() const;

 private:
  XmlEvent fail(XmlError error, std::size_t at);
  XmlEvent read_markup();
  XmlEvent read_tag(std::size_t start);
  XmlEvent read_end_tag(std::size_t start);
  XmlEvent read_bang(std::size_t start);
  XmlEvent read_instruction(std::size_t start);
  XmlEvent read_doctype(std::size_t start);
  XmlEvent read_reference(std::size_t start);

  std::string_view text_;
  XmlReaderOptions options_;
  std::size_t pos_ = 0;
  std::vector<std::string_view> open_;
  bool seen_element_ = false;
  bool seen_doctype_ = false;
  XmlError error_ = XmlError::None;
  std::size_t error_offset_ = 0;
};

// ---- Attributes ------------------------------------------------------------------

enum class XmlAttrError : std::uint8_t {
  None,
  BadName,       // the name is not an XML name
  NoSpace,       // no white space before this attribute
  NoEquals,      // a name without "=" and a value
  NoValue,       // "=" with nothing after it
  Unquoted,      // a value not in quotes
  Unterminated,  // a quote that is never closed
  LessThan,      // "<" inside a value
  Repeated,      // a name that stood earlier in the same tag (only when checked)
};

struct XmlAttribute {
  std::string_view name;   // qualified name as written
  std::string_view value;  // the raw bytes between the quotes, references left in
  char quote = '"';
};

// Walks the raw attribute bytes of one tag in XML mode (values quoted with " or ').
class XmlAttributes {
 public:
  enum class Step : std::uint8_t { Attribute, Malformed, End };

  explicit XmlAttributes(std::string_view raw, bool check_repeats = true);
  explicit XmlAttributes(const XmlEvent& tag, bool check_repeats = true)
      : XmlAttributes(tag.body, check_repeats) {}

  // Attribute: `out` holds it. Malformed: `error()` says why; the bad attribute is
  // skipped so that the walk can go on after it (`out` holds what could be read).
  // End: no more attributes.
  Step next(XmlAttribute& out);
  XmlAttrError error() const { return error_; }

 private:
  // Notes the name; true when it was noted before.
  bool seen_before(std::string_view name);

  std::string_view raw_;
  std::size_t pos_ = 0;
  bool check_repeats_;
  bool need_space_ = false;
  XmlAttrError error_ = XmlAttrError::None;
  // The names so far: a few in place (left uninitialised, so a tag costs nothing to
  // start), many in a hash set.
  struct Seen {
    const char* data;
    std::size_t size;
  };
  Seen seen_[16];
  std::size_t seen_count_ = 0;
  std::unique_ptr<std::unordered_set<std::string_view>> seen_many_;
};

// ---- Names and references ------------------------------------------------------

// True when the bytes form an XML name (ASCII checked exactly; any byte above 0x7F
// is taken as a name character).
bool is_xml_name(std::string_view name);

// The character of a character reference as this reader resolves it: "#" and decimal
// digits, or "#x" (lower-case x only) and hexadecimal digits, no sign, a value that
// is not 0 and is a Unicode scalar value. Nothing for anything else.
std::optional<char32_t> resolve_char_ref(std::string_view name);

// True when a reference can stand in well-formed XML as written: an XML name, or a
// decimal or hexadecimal character reference to a character XML allows.
bool is_well_formed_reference(std::string_view name);

// The text one Reference event stands for in running text: its character when the
// reader resolves it, the character of one of the five predefined names, else empty.
std::string xml_reference_text(std::string_view name);

// Raw XML text (an attribute value, say) with its references replaced: the five
// predefined names and decimal or hexadecimal character references ("x" or "X",
// an optional "+"), taken only when the ";" is at most 10 bytes after the "&" and
// the value is a scalar value other than a control character (tab, LF, CR allowed).
// Anything else keeps its "&" as a literal character.
std::string xml_unescape(std::string_view text);
// The same rule under the name the field code uses.
std::string xml_unescape_b(std::string_view text);

// ---- Text rules shared with the other libraries ----------------------------------

// UTF-8 and White_Space (quelt-container/src/utf8.hpp) and ASCII case and trimming
// (quelt-container/src/ascii.hpp), one rule for every library.
using container::append_utf8;
using container::ascii_lower;
using container::ascii_upper;
using container::equals_ignoring_ascii_case;
using container::is_ascii_digit;
using container::is_ascii_hex_digit;
using container::is_ascii_letter;
using container::is_blank;
using container::is_valid_utf8;
using container::is_white_space;
using container::next_utf8;
using container::split_text;
using container::split_white_space;
using container::trim_ascii_space;
using container::trim_white_space;
using container::utf8_lossy;
using container::utf8_sequence_length;

}  // namespace quelt::docx
