/*
 * Checks the bytes of a package and reports the first problem met as a sentence, or success.
 * verify_docx_package starts from the outside, with the zip end record, the archive and the three
 * required parts, then walks the entries once, running each XML part through check_xml_well_formed
 * before the relationship ids and content types are read from it. The type of the main part is
 * judged last, after the walk has found it. The helpers share the XML reader and build their
 * messages with describe and at_byte.
 */
#include "export/verify.hpp"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "metadata/metadata.hpp"
#include "quelt-container/src/ascii.hpp"
#include "quelt-container/src/zip.hpp"
#include "quelt-container/src/zip_end.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The container's refusal without its own lead-in: the reason is given as "not a zip: ...".
std::string end_record_reason(const std::string& refusal) {
  constexpr std::string_view kLead = "not a readable zip package: ";
  return refusal.starts_with(kLead) ? refusal.substr(kLead.size()) : refusal;
}

// There is no default case: None and any value not listed fall out of the switch to the general
// wording at the end.
std::string_view describe(XmlError error) {
  switch (error) {
    case XmlError::UnexpectedEnd: return "the text ends inside markup";
    case XmlError::BadMarkup: return "a less-than sign that starts no markup";
    case XmlError::BadName: return "a name that is not an XML name";
    case XmlError::BadReference: return "an ampersand that starts no reference";
    case XmlError::EndTagMismatch: return "an end tag that does not close the element opened last";
    case XmlError::UnmatchedEndTag: return "an end tag with no element open";
    case XmlError::UnclosedElement: return "ends with an element still open";
    case XmlError::TooDeep: return "elements nested too deep";
    case XmlError::MisplacedDocType: return "a misplaced document type";
    case XmlError::None: break;
  }
  return "malformed XML";
}

std::string_view describe(XmlAttrError error) {
  switch (error) {
    case XmlAttrError::BadName: return "an attribute name that is not an XML name";
    case XmlAttrError::NoSpace: return "attributes not separated by white space";
    case XmlAttrError::NoEquals: return "an attribute without a value";
    case XmlAttrError::NoValue: return "an attribute without a value";
    case XmlAttrError::Unquoted: return "an unquoted attribute value";
    case XmlAttrError::Unterminated: return "an unclosed attribute value";
    case XmlAttrError::LessThan: return "a less-than sign in an attribute value";
    case XmlAttrError::Repeated: return "a repeated attribute";
    case XmlAttrError::None: break;
  }
  return "a malformed attribute";
}

// Returning std::unexpected rather than a full result lets a caller with any std::expected type
// that has a string error return it directly. Offsets count from zero.
std::unexpected<std::string> at_byte(std::string_view what, std::size_t at) {
  return std::unexpected(std::string(what) + " at byte " + std::to_string(at));
}

// A reference XML resolves without a document type: the five predefined entities
// and character references to characters XML allows.
bool is_predefined_reference(std::string_view name) {
  // The name comes without the ampersand and semicolon. Other entity names are refused even if
  // they are well formed, since only a document type could declare them.
  if (name == "amp" || name == "lt" || name == "gt" || name == "apos" || name == "quot") return true;
  return name.starts_with("#") && is_well_formed_reference(name);
}

// The references inside raw attribute bytes or text.
[[nodiscard]] std::expected<void, std::string> check_references(std::string_view raw, std::size_t offset) {
  for (std::size_t at = raw.find('&'); at != std::string_view::npos; at = raw.find('&', at + 1)) {
    // For "&amp;" at the start of the text, the ampersand is at 0 and the semicolon at 4, so the
    // three characters "amp" are tested. An ampersand with no semicolon after it is refused in the
    // same way as an unknown name.
    std::size_t semi = raw.find(';', at);
    if (semi == std::string_view::npos || !is_predefined_reference(raw.substr(at + 1, semi - at - 1)))
      return at_byte("a reference to an undeclared entity", offset + at);
  }
  return {};
}

// Characters XML 1.0 allows: tab, line feed, carriage return, U+0020 and up, without
// the surrogates (which valid UTF-8 cannot hold) and U+FFFE and U+FFFF.
[[nodiscard]] std::expected<void, std::string> check_characters(std::string_view text) {
  // This has to come first: the byte scan below relies on valid UTF-8, where 0xEF can only begin a
  // three-byte character.
  if (!is_valid_utf8(text)) return std::unexpected(std::string("text that is not UTF-8"));
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return at_byte("a character XML does not allow", i);
    // U+FFFE is EF BF BE in UTF-8 and U+FFFF is EF BF BF, so the first two bytes are shared and
    // the third decides.
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF))
      return at_byte("a character XML does not allow", i);
  }
  return {};
}

// The first Id that two relationships of one part share.
std::optional<std::string> repeated_relationship_id(std::string_view text) {
  // Meant for text that has passed check_xml_well_formed, because the loop stops at Eof without
  // looking at the reader's error. A relationship without an Id is passed over.
  std::unordered_set<std::string> ids;
  XmlReader reader(text);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if ((e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) || e.name != "Relationship") continue;
    if (auto id = attr_value(e, "Id"); id && !ids.insert(*id).second) return id;
  }
  return std::nullopt;
}

// The content type "[Content_Types].xml" gives word/document.xml: its override (the later of
// two), else the default for "xml"; part names and extensions compare without case.
std::string main_part_type(std::string_view types) {
  // Both kinds of entry are gathered over the whole text, since the default may stand before or
  // after the override. Each match overwrites the last one, and a default for "xml" counts only if
  // no override gave a type.
  std::string override_type, default_type;
  XmlReader reader(types);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Empty && e.kind != XmlEventKind::Start) continue;
    const auto type = attr_value(e, "ContentType");
    if (!type) continue;
    if (e.name == "Override") {
      const auto part = attr_value(e, "PartName");
      if (part && quelt::container::ascii_lower(*part) == "/word/document.xml") override_type = *type;
    } else if (e.name == "Default") {
      const auto ext = attr_value(e, "Extension");
      if (ext && quelt::container::ascii_lower(*ext) == "xml") default_type = *type;
    }
  }
  return override_type.empty() ? default_type : override_type;
}

}  // namespace

std::expected<void, std::string> verify_docx_package(std::string_view bytes) {
  // The end record is checked before the archive is opened, so a damaged end is reported with that
  // check's own reason.
  if (auto end = quelt::container::check_zip_end(bytes); !end)
    return std::unexpected("not a zip: " + end_record_reason(end.error()));
  auto opened = quelt::container::ZipArchive::open_bytes(bytes);
  if (!opened) return std::unexpected("not a zip: " + opened.error());
  const auto& archive = *opened;

  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "word/document.xml"}) {
    auto found = archive.find(name);
    // A lookup that fails and a part that is not there give the same message.
    if (!found || !*found) return std::unexpected(std::string(name) + " is missing");
  }

  // Part names compare without case: two entries that differ only in it are one name twice.
  std::unordered_map<std::string, std::string> lowered;
  std::string main_type;
  for (std::uint64_t i = 0; i < archive.entry_count(); ++i) {
    auto info = archive.entry(i);
    if (!info) return std::unexpected(info.error());
    const std::string& name = info->name;
    // The map keeps the first spelling under its lower-case form, so the message can name both:
    // "word/A.xml" and "word/a.xml" meet at one key.
    auto [seen, fresh] = lowered.emplace(quelt::container::ascii_lower(name), name);
    if (!fresh) return std::unexpected(seen->second + " and " + name + " are one part name written twice");
    // Other entries, such as images, get only the name check above and are not read here.
    if (!ends_with(name, ".xml") && !ends_with(name, ".rels")) continue;
    auto text = archive.read(i, info->size, info->size);
    if (!text) return std::unexpected(part_read_failure(name, text.error()));
    if (text->size() != info->size)
      return std::unexpected(part_read_failure(name, "the entry is shorter than its directory says"));
    // The label part is judged by check_label_metadata alone; the continue skips the general XML
    // checks below.
    if (name == "docMetadata/LabelInfo.xml") {
      if (auto label = check_label_metadata(*text); !label) return std::unexpected(name + ": " + label.error());
      continue;
    }
    // A kept part may come in UTF-16, or UTF-8 with byte-order marks; it is checked as its text.
    std::string decoded;
    // The three marks are UTF-16 little-endian, UTF-16 big-endian and UTF-8. Decoding comes before
    // the well-formedness check, which accepts only UTF-8, and the byte positions in later
    // messages then count in the decoded text.
    if (text->starts_with("\xFF\xFE") || text->starts_with("\xFE\xFF") || text->starts_with("\xEF\xBB\xBF")) {
      if (decode_xml_bytes(*text, decoded, false) != TextFault::None)
        return std::unexpected(name + " is not well-formed XML: text that is not UTF-8 or UTF-16");
      *text = std::move(decoded);
    }
    if (auto checked = check_xml_well_formed(*text); !checked) {
      // The comparison depends on the exact wording check_xml_well_formed returns for an unclosed
      // element, so the two texts must be changed together.
      if (checked.error() == "ends with an element still open") return std::unexpected(name + " ends with an element still open");
      return std::unexpected(name + " is not well-formed XML: " + checked.error());
    }
    if (ends_with(name, ".rels")) {
      // Ids need to differ only within one part, so each .rels entry is checked by itself.
      if (auto id = repeated_relationship_id(*text)) return std::unexpected(name + " holds the relationship id " + *id + " twice");
    }
    if (name == "[Content_Types].xml") main_type = main_part_type(*text);
  }
  // Word opens a body typed as anything but a main part as no document at all.
  if (!ends_with(main_type, "main+xml"))
    return std::unexpected("word/document.xml is typed " + (main_type.empty() ? std::string("as nothing") : main_type) +
                           ", not as a document's main part");
  return {};
}

std::string part_read_failure(std::string_view name, std::string_view error) {
  return std::string(name) + " cannot be read: " + std::string(error);
}

// The reader sees to the nesting of tags, while this loop adds the rules it checks itself: one
// root, nothing but white space as text outside it, well-formed attributes and no undeclared
// entities. A problem found in the loop is returned at once, ahead of any error the reader would
// meet later.
std::expected<void, std::string> check_xml_well_formed(std::string_view text) {
  if (auto characters = check_characters(text); !characters) return characters;
  XmlReader reader(text);
  bool root_seen = false;
  bool root_closed = false;
  for (;;) {
    XmlEvent event = reader.next();
    if (event.kind == XmlEventKind::Eof) break;
    switch (event.kind) {
      case XmlEventKind::Start:
      case XmlEventKind::Empty: {
        if (root_closed) return at_byte("a second root element", event.begin);
        root_seen = true;
        // An empty element leaves the depth as it was, so depth 0 here means that it is the root
        // itself and is already complete. A start tag closes the root only when its end tag brings
        // the depth back to 0.
        if (event.kind == XmlEventKind::Empty && reader.depth() == 0) root_closed = true;
        XmlAttributes attributes(event.body);
        XmlAttribute attribute;
        // The attributes are parsed from the tag's raw body, so they have to be walked to the end
        // to find a malformed or repeated one, even though their values are used only for the
        // reference check.
        for (;;) {
          auto step = attributes.next(attribute);
          if (step == XmlAttributes::Step::End) break;
          if (step == XmlAttributes::Step::Malformed) return at_byte(describe(attributes.error()), event.begin);
          if (auto refs = check_references(attribute.value, event.begin); !refs) return refs;
        }
        break;
      }
      case XmlEventKind::End:
        if (reader.depth() == 0) root_closed = true;
        break;
      case XmlEventKind::Text: {
        // Line breaks and blanks before and after the root are allowed; any other character there
        // is refused.
        if (reader.depth() == 0) {
          for (char c : event.body)
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return at_byte("text outside the root element", event.begin);
        }
        // XML forbids this sequence in plain text, where it could be taken for the end of a CDATA
        // section.
        if (event.body.find("]]>") != std::string_view::npos) return at_byte("\"]]>\" in text", event.begin);
        break;
      }
      case XmlEventKind::Reference:
        if (reader.depth() == 0) return at_byte("a reference outside the root element", event.begin);
        if (!is_predefined_reference(event.name)) return at_byte("a reference to an undeclared entity", event.begin);
        break;
      case XmlEventKind::CData:
        if (reader.depth() == 0) return at_byte("character data outside the root element", event.begin);
        break;
      // The remaining kinds of event need no check of their own here; errors in them show up in
      // reader.error() after the loop.
      default:
        break;
    }
  }
  // The reader also ends with Eof after an error, so the error must be read before the text is
  // accepted. An unclosed element is reported without a position, in the wording the caller
  // compares.
  if (reader.error() == XmlError::UnclosedElement) return std::unexpected(std::string("ends with an element still open"));
  if (reader.error() != XmlError::None) return at_byte(describe(reader.error()), reader.error_offset());
  // Reached by text the reader accepts but that holds no element, such as white space alone.
  if (!root_seen) return std::unexpected(std::string("no root element"));
  return {};
}

}  // namespace quelt::docx
