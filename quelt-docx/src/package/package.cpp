// The tests a kept package part passes on the way in and again on the way out.
#include "package/package.hpp"

#include <algorithm>
#include <unordered_set>

#include "fields/fields.hpp"
#include "xml/attributes.hpp"
#include "keep/part_names.hpp"
#include "metadata/metadata.hpp"

namespace quelt::docx {

namespace {

constexpr std::string_view kO = "application/vnd.openxmlformats-officedocument.";
constexpr std::string_view kRelsType = "application/vnd.openxmlformats-package.relationships+xml";
constexpr std::string_view kWebExtensionRel = "http://schemas.microsoft.com/office/2011/relationships/webextension";
// Limits for the size of a word/fonts/ part in bytes, both inclusive; the upper one is 16 * 1024 *
// 1024.
constexpr std::size_t kFontMin = 12;
constexpr std::size_t kFontMax = 16777216;

std::string lower(std::string_view s) { return ascii_lower(s); }

// The text after the last "." of the last segment, lower-cased (the segment when it has none).
std::string extension_of(std::string_view name) {
  // The folder is cut off first so that a dot in a folder name does not count: "a.b/C" gives "c",
  // and "word/_rels/fontTable.xml.rels" gives "rels".
  const auto slash = name.rfind('/');
  const std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const auto dot = leaf.rfind('.');
  return lower(dot == std::string_view::npos ? leaf : leaf.substr(dot + 1));
}

// The font table, its relationships and the font files are one group, which check_kept_parts keeps
// or drops as a whole.
bool is_font_piece(std::string_view name) {
  return name == "word/fontTable.xml" || name == "word/_rels/fontTable.xml.rels" ||
         (name.starts_with("word/fonts/") && !name.ends_with('/') && name.find("..") == std::string_view::npos);
}

bool is_image_extension(std::string_view ext) {
  for (std::string_view e : {"png", "jpg", "gif", "emf", "wmf", "tif", "bmp", "jpeg", "tiff"})
    if (ext == e) return true;
  return false;
}

bool is_image_type(std::string_view type) { return type.size() >= 6 && type.size() <= 30 && type.starts_with("image/"); }

bool is_one(std::string_view v, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

bool filter_glossary_parts(std::string_view type) {
  if (!type.starts_with(kWordprocessingType) || !type.ends_with("+xml")) return false;
  // Cuts the common head and the four bytes of "+xml", so that a type ending in "styles+xml"
  // leaves "styles" to compare.
  const std::string_view mid = type.substr(kWordprocessingType.size(), type.size() - kWordprocessingType.size() - 4);
  return is_one(mid, {"document.glossary", "styles", "settings", "webSettings", "fontTable", "numbering", "header",
                      "footer", "footnotes", "endnotes", "comments"});
}

// The first branch that fits the name decides, so the narrow rules must stand before the general
// .xml and image rules. word/people.xml with type "text/xml" is refused by its own branch,
// although the general .xml rule would take it.
bool content_type_passes(std::string_view name, std::string_view type) {
  const std::string ext = extension_of(name);
  if (name == LABEL_PART) return is_one(type, {"application/vnd.ms-office.classificationlabels+xml", "application/xml"});
  // Stands before the folder rules because relationships parts lie inside those folders:
  // customXml/_rels/item1.xml.rels would fail the customXml rule, which asks for the extension
  // "xml". In the add-in folder only the task-pane relationships pass.
  if (ext == "rels")
    return type == kRelsType && (!name.starts_with(kAddins) || name == "word/webextensions/_rels/taskpanes.xml.rels");
  if (name == "docProps/custom.xml") return type == std::string(kO) + "custom-properties+xml";
  if (name.starts_with(kAddins)) {
    switch (is_addin_part_name(name)) {
      case AddinPartKind::TaskPanes: return type == "application/vnd.ms-office.webextensiontaskpanes+xml";
      case AddinPartKind::WebExtension: return type == "application/vnd.ms-office.webextension+xml";
      case AddinPartKind::Other: return false;
    }
  }
  if (is_one(name, {"word/people.xml", "word/commentsIds.xml", "word/commentsExtensible.xml"})) {
    if (ext != "xml") return false;
    // Drops "word/" (5) and ".xml" (4): "word/people.xml" has 15 bytes, so 6 are left, "people",
    // and the type must end in "people+xml".
    const std::string_view leaf = name.substr(5, name.size() - 9);
    return type == std::string(kWordprocessingType) + std::string(leaf) + "+xml";
  }
  if (name == "word/fontTable.xml") return type == std::string(kWordprocessingType) + "fontTable+xml";
  if (name.starts_with("word/fonts/")) {
    if (ext == "ttf" || ext == "otf")
      return is_one(type, {"font/ttf", "font/otf", "font/sfnt", "application/x-font-ttf", "application/x-fontdata",
                           "application/vnd.ms-opentype"});
    if (ext == "odttf") return type == std::string(kO) + "obfuscatedFont";
    return false;
  }
  if (name.starts_with("customXml/"))
    return ext == "xml" && (is_one(type, {"text/xml", "application/xml"}) || type == std::string(kO) + "customXmlProperties+xml");
  if (name.starts_with("word/charts/"))
    return ext == "xml" && (is_one(type, {"text/xml", "application/xml", "application/vnd.ms-office.chartstyle+xml",
                                          "application/vnd.ms-office.chartcolorstyle+xml"}) ||
                            type == std::string(kO) + "drawingml.chart+xml");
  if (name.starts_with("word/media/")) return is_image_extension(ext) && is_image_type(type);
  // Of the names check_kept_parts admits, the theme and the glossary's .xml parts get this far.
  if (ext == "xml")
    return is_one(type, {"text/xml", "application/xml"}) || type == std::string(kO) + "theme+xml" ||
           filter_glossary_parts(type);
  if (is_image_extension(ext)) return is_image_type(type);
  return false;
}

bool refused_instruction(std::string_view instruction) {
  return check_field_instruction(instruction).verdict == FieldCheck::Verdict::Refused;
}

// Well-formed, with an element, no document type; the glossary also without embedded
// objects and refused fields.
bool passes_xml_test(std::string_view bytes, bool glossary) {
  std::string text;
  if (decode_xml_bytes(bytes, text, false) != TextFault::None) return false;
  XmlReader reader(text);
  std::size_t depth = 0;
  bool element = false;
  // Holds a value only while a w:instrText element of the glossary is open. Text and references
  // come as separate events, so the pieces are joined here and the instruction is tested whole at
  // the end tag.
  std::optional<std::string> instr;
  for (;;) {
    const XmlEvent e = reader.next();
    switch (e.kind) {
      case XmlEventKind::Eof: return reader.error() == XmlError::None && element && depth == 0;
      case XmlEventKind::DocType: return false;
      case XmlEventKind::Start:
      case XmlEventKind::Empty:
        element = true;
        if (e.kind == XmlEventKind::Start) ++depth;
        if (!glossary) break;
        if (is_one(e.name, {"w:object", "w:control", "w:binData", "w:altChunk", "o:OLEObject"})) return false;
        if (e.name == "w:fldSimple") {
          // A field without a w:instr attribute is tested as an empty instruction.
          std::string instruction;
          XmlAttributes walk(e, true);
          XmlAttribute a;
          for (auto step = walk.next(a); step != XmlAttributes::Step::End; step = walk.next(a)) {
            if (step == XmlAttributes::Step::Attribute && a.name == "w:instr") {
              instruction = xml_unescape_b(a.value);
              break;
            }
          }
          if (refused_instruction(instruction)) return false;
        } else if (e.name == "w:instrText") {
          instr = std::string();
          // An empty element brings no end event, so its empty instruction is tested here and
          // instr is closed again; otherwise later text would be added to it.
          if (e.kind == XmlEventKind::Empty) {
            if (refused_instruction(*instr)) return false;
            instr.reset();
          }
        }
        break;
      case XmlEventKind::End:
        // Tested before the decrement, since depth is unsigned and would wrap around.
        if (depth == 0) return false;
        --depth;
        if (glossary && e.name == "w:instrText" && instr) {
          if (refused_instruction(*instr)) return false;
          instr.reset();
        }
        break;
      case XmlEventKind::Text:
        if (instr) *instr += xml_unescape_b(e.body);
        break;
      case XmlEventKind::Reference:
        if (instr) *instr += xml_reference_text(e.name);
        break;
      default: break;
    }
  }
}

// The base folder of a relationships part: up to its first "/_rels/", with "/".
std::string rels_base(std::string_view name) {
  // "word/_rels/fontTable.xml.rels" gives "word/". "_rels/.rels" has no slash before "_rels" and
  // gives the empty base, the package root.
  const auto at = name.find("/_rels/");
  return at == std::string_view::npos ? std::string() : std::string(name.substr(0, at)) + "/";
}

bool has_bad_target_char(std::string_view target) {
  std::size_t i = 0;
  while (i < target.size()) {
    // Refuses control characters of C0 and C1, DEL, the colon, which a scheme such as "http:"
    // needs, and the backslash.
    const char32_t c = next_utf8(target, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == ':' || c == '\\') return true;
  }
  return false;
}

// Checks a relationships part against accepted, the names of the parts that passed their own
// tests. One relationship that does not fit refuses the whole part, as there is no step that
// removes single entries from the bytes.
bool passes_rels_test(const KeptPartBytes& part, const std::unordered_set<std::string>& accepted) {
  if (!is_valid_utf8(part.bytes)) return false;
  const std::string base = rels_base(part.name);
  const bool taskpanes = part.name == "word/webextensions/_rels/taskpanes.xml.rels";
  const bool fonts = part.name == "word/_rels/fontTable.xml.rels";
  XmlReader reader(part.bytes);
  bool root = false;
  std::size_t count = 0;
  for (;;) {
    const XmlEvent e = reader.next();
    switch (e.kind) {
      case XmlEventKind::Eof: return reader.error() == XmlError::None && root;
      case XmlEventKind::Start:
      case XmlEventKind::Empty: {
        // The first element must be the root. The branch leaves before attributes are read, so the
        // root may carry its xmlns declaration, while a Relationship may have only the four
        // attributes below.
        if (!root) {
          if (e.name != "Relationships") return false;
          root = true;
          break;
        }
        // The count rises only for Relationship elements: the 200th still passes and the 201st
        // refuses the part.
        if (e.name != "Relationship" || ++count > 200) return false;
        std::optional<std::string> id, type, target, mode;
        XmlAttributes walk(e, true);
        XmlAttribute a;
        for (auto step = walk.next(a); step != XmlAttributes::Step::End; step = walk.next(a)) {
          if (step == XmlAttributes::Step::Malformed) return false;
          std::optional<std::string>* slot = a.name == "Id"           ? &id
                                             : a.name == "Type"       ? &type
                                             : a.name == "Target"     ? &target
                                             : a.name == "TargetMode" ? &mode
                                                                      : nullptr;
          if (!slot) return false;
          *slot = xml_unescape(a.value);
        }
        // A missing mode counts as internal; a given one must say so, in either case of letters.
        // "External" is refused.
        if (mode && !(mode->size() == 8 && lower(*mode) == "internal")) return false;
        if (!id || !type || !target) return false;
        // Targets are relative to the folder of the part that owns the relationships, so they are
        // resolved before they are compared with part names.
        const std::string resolved = resolve_part_path(base, *target);
        // The task-pane relationships may lead only to numbered web extension parts. Other
        // relationships parts need a type under the common base, and some kinds below it are
        // refused, among them embedded objects and attached templates.
        if (taskpanes) {
          if (*type != kWebExtensionRel || is_addin_part_name(resolved) != AddinPartKind::WebExtension) return false;
        } else if (!type->starts_with(kRelTypeBase) || type->find("oleObject") != std::string::npos ||
                   type->ends_with("/package") || type->ends_with("/attachedTemplate") || type->ends_with("/frame")) {
          return false;
        }
        if (id->empty() || id->size() > 40) return false;
        if (has_bad_target_char(*target)) return false;
        if (fonts && (*type != std::string(kRelTypeBase) + "font" || !resolved.starts_with("word/fonts/"))) return false;
        // A target that is not among the accepted parts would leave a relationship that leads
        // nowhere.
        if (!accepted.contains(resolved)) return false;
        break;
      }
      case XmlEventKind::End:
      case XmlEventKind::Declaration: break;
      // Only white space may stand between the elements.
      case XmlEventKind::Text:
        for (char c : e.body)
          if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
        break;
      // Comments, CDATA, references, instructions and a document type all end here and refuse the
      // part.
      default: return false;
    }
  }
}

// Every Target="..." of the font-table relationships, resolved; none when a quote is missing.
std::optional<std::unordered_set<std::string>> font_targets(std::string_view text) {
  std::unordered_set<std::string> out;
  std::size_t at = 0;
  // The quote is part of the search text, so TargetMode="Internal" is not taken for a target. A
  // target "fonts/font1.ttf" is resolved against "word/" to "word/fonts/font1.ttf".
  while ((at = text.find("Target=\"", at)) != std::string_view::npos) {
    at += 8;
    const auto close = text.find('"', at);
    if (close == std::string_view::npos) return std::nullopt;
    out.insert(resolve_part_path("word/", text.substr(at, close - at)));
    at = close + 1;
  }
  return out;
}

// Checks the font group in both directions: each target must be a font part in the list, and each
// font part in the list must be a target. The table and its relationships must both be there, with
// at least one target.
bool font_group_holds(const std::vector<KeptPartBytes>& list) {
  const KeptPartBytes* rels = nullptr;
  bool table = false;
  std::unordered_set<std::string> names;
  for (const auto& p : list) {
    names.insert(p.name);
    if (p.name == "word/fontTable.xml") table = true;
    if (p.name == "word/_rels/fontTable.xml.rels") rels = &p;
  }
  // The relationships can be missing because passes_rels_test has refused them earlier; the group
  // then fails as a whole.
  if (!table || !rels || !is_valid_utf8(rels->bytes)) return false;
  const auto targets = font_targets(rels->bytes);
  if (!targets || targets->empty()) return false;
  for (const auto& t : *targets)
    if (!t.starts_with("word/fonts/") || !names.contains(t)) return false;
  for (const auto& p : list)
    if (p.name.starts_with("word/fonts/") && !targets->contains(p.name)) return false;
  return true;
}

bool is_id_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; }

}  // namespace

bool is_theme_part_name(std::string_view name) {
  if (!name.starts_with("word/theme/theme") || !name.ends_with(".xml")) return false;
  // The head has 16 bytes and ".xml" 4: "word/theme/theme12.xml" has 22, so two are left, "12".
  // One to three digits pass, and "word/theme/theme.xml" fails on the empty number.
  const std::string_view number = name.substr(16, name.size() - 20);
  return !number.empty() && number.size() <= 3 && std::all_of(number.begin(), number.end(), is_ascii_digit);
}

// Fonts, charts and media are not covered here; check_kept_parts admits those names with tests of
// their own.
bool is_kept_part_name(std::string_view name) {
  return name.starts_with("customXml/") || is_theme_part_name(name) || name.starts_with("word/glossary/") || name.starts_with(kAddins) ||
         is_one(name, {"docProps/custom.xml", "word/people.xml", "word/commentsIds.xml", "word/commentsExtensible.xml",
                       LABEL_PART});
}

bool is_font_part(std::string_view name) { return is_font_piece(name); }

// Sorts a name inside the add-in folder: the task-pane list, a web extension with a number of one
// to six digits, or neither. "word/webextensions/webextension1.xml" is a WebExtension, and the
// same name without the digit is Other.
AddinPartKind is_addin_part_name(std::string_view name) {
  if (name == "word/webextensions/taskpanes.xml") return AddinPartKind::TaskPanes;
  constexpr std::string_view head = "word/webextensions/webextension";
  if (name.starts_with(head) && name.ends_with(".xml")) {
    const std::string_view digits = name.substr(head.size(), name.size() - head.size() - 4);
    if (!digits.empty() && digits.size() <= 6 && std::all_of(digits.begin(), digits.end(), is_ascii_digit))
      return AddinPartKind::WebExtension;
  }
  return AddinPartKind::Other;
}

// Gives the reason for a refusal, or nothing when the part passes, so a caller reads an empty
// result as success.
std::optional<std::string> check_addin_part(std::string_view name, std::string_view bytes) {
  if (bytes.size() > kKeptBudget) return "add-in XML exceeds the 24 MB package-preservation budget";
  if (!is_valid_utf8(bytes)) return "add-in XML is not valid UTF-8";
  enum class Mode { Rels, TaskPanes, WebExtension } mode;
  std::string_view root_name;
  if (name.ends_with(".rels")) {
    if (name != "word/webextensions/_rels/taskpanes.xml.rels") return "this add-in relationships part is not supported";
    mode = Mode::Rels;
    root_name = "Relationships";
  } else if (name == "word/webextensions/taskpanes.xml") {
    mode = Mode::TaskPanes;
    root_name = "taskpanes";
  } else {
    // Any name that is not one of the two above is read as a web extension. check_kept_parts has
    // already turned away other names in the add-in folder through content_type_passes.
    mode = Mode::WebExtension;
    root_name = "webextension";
  }
  // Elements are matched without their prefix, since the part may bind any prefix to its
  // namespace.
  const auto local = [](std::string_view n) {
    const auto colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
  };
  XmlReader reader(bytes);
  std::size_t depth = 0, references = 0;
  bool root_seen = false;
  // It equals depth while the snapshot is open: one found at depth 1 stores 2, its start tag
  // raises depth to 2, and its end tag lowers it to 1, which is below 2 and clears the value.
  std::optional<std::size_t> snapshot;  // depth of an open non-empty snapshot
  for (;;) {
    const XmlEvent e = reader.next();
    switch (e.kind) {
      case XmlEventKind::Eof:
        if (reader.error() != XmlError::None) return "add-in XML is not well formed";
        // A web extension needs at least one reference element; the other two kinds pass without
        // one.
        if (!root_seen || depth != 0 || (mode == Mode::WebExtension && references == 0))
          return "add-in XML is incomplete or has no store reference";
        return std::nullopt;
      case XmlEventKind::CData:
      case XmlEventKind::Instruction:
      case XmlEventKind::DocType: return "add-in XML contains a doctype, CDATA or processing instruction";
      case XmlEventKind::Comment:
      case XmlEventKind::Declaration: break;
      case XmlEventKind::Text:
        // Outside the root and inside a snapshot only white space is allowed; elsewhere text
        // passes.
        if (depth == 0 || snapshot) {
          for (char c : e.body)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
              return "add-in XML contains unexpected text or a non-empty snapshot";
        }
        break;
      case XmlEventKind::Reference:
        // Refused whatever it stands for, so even a reference to a space does not pass here.
        if (depth == 0 || snapshot) return "add-in XML contains unexpected entity content";
        break;
      case XmlEventKind::End:
        // Tested first because depth is unsigned and must not go below zero.
        if (depth == 0) return "add-in XML has an unmatched closing element";
        --depth;
        if (snapshot && depth < *snapshot) snapshot.reset();
        break;
      case XmlEventKind::Start:
      case XmlEventKind::Empty: {
        const std::string_view l = local(e.name);
        // The order of these branches matters: the root is settled first, then a second root and
        // content in a snapshot are refused, and only then do the rules of the mode apply. The
        // root itself is therefore not held to those rules.
        if (!root_seen) {
          if (l != root_name) return "add-in XML has an unexpected root element";
          root_seen = true;
        } else if (depth == 0) {
          return "add-in XML has more than one root element";
        } else if (snapshot) {
          return "a snapshot with child content cannot be preserved";
        } else if (mode == Mode::WebExtension) {
          if (l == "snapshot") {
            XmlAttributes walk(e, true);
            XmlAttribute a;
            // A snapshot may carry namespace declarations and nothing else, as any other attribute
            // could name a picture.
            for (auto step = walk.next(a); step != XmlAttributes::Step::End; step = walk.next(a))
              if (step == XmlAttributes::Step::Malformed || !(a.name == "xmlns" || a.name.starts_with("xmlns:")))
                return "a snapshot that names a picture cannot be preserved";
            // Only a start tag opens the state; an empty snapshot has no end event that would
            // clear it.
            if (e.kind == XmlEventKind::Start) snapshot = depth + 1;
          } else if (l == "reference") {
            ++references;
            std::optional<std::string> store;
            XmlAttributes walk(e, true);
            XmlAttribute a;
            for (auto step = walk.next(a); step != XmlAttributes::Step::End; step = walk.next(a)) {
              if (step == XmlAttributes::Step::Malformed) return "the add-in reference has malformed attributes";
              if (a.name == "storeType") store = xml_unescape(a.value);
            }
            // Each reference is held to this, so one with another store type, or with none,
            // refuses the part even if a second one fits.
            if (!store || (*store != "OMEX" && *store != "EXCatalog"))
              return "the add-in reference must name the Office store (OMEX) or Exchange catalogue (EXCatalog)";
          }
        } else if (mode == Mode::Rels) {
          if (l != "Relationship") return "the task-pane relationships contain an unsupported element";
          std::optional<std::string> type, target, target_mode;
          XmlAttributes walk(e, true);
          XmlAttribute a;
          for (auto step = walk.next(a); step != XmlAttributes::Step::End; step = walk.next(a)) {
            if (step == XmlAttributes::Step::Malformed) return "the task-pane relationship has malformed attributes";
            if (!is_one(a.name, {"Id", "Type", "Target", "TargetMode"}))
              return "the task-pane relationship has an unsupported attribute";
            std::string v = xml_unescape(a.value);
            if (a.name == "Type") type = std::move(v);
            else if (a.name == "Target") target = std::move(v);
            else if (a.name == "TargetMode") target_mode = std::move(v);
          }
          // As in passes_rels_test, a missing mode means internal.
          const bool internal = !target_mode || (target_mode->size() == 8 && lower(*target_mode) == "internal");
          if (!type || *type != kWebExtensionRel || !internal || !target ||
              is_addin_part_name(resolve_part_path(kAddins, *target)) != AddinPartKind::WebExtension)
            return "the task-pane relationship must point internally to an add-in part";
        }
        // Raised after the tests above, so during them depth still counts only the elements around
        // this one.
        if (e.kind == XmlEventKind::Start) ++depth;
        break;
      }
    }
  }
}

void drop_label_relationships(std::vector<KeptRel>& rels) {
  std::erase_if(rels, [](const KeptRel& r) { return r.type == LABEL_REL_TYPE; });
}

// Decides whether a relationship goes back, given the names of the parts that do. Its source, its
// type and its resolved target must fit together as one of the known pairs, and the target must be
// among those names.
bool keeps_kept_relationship(const std::vector<std::string>& written, const KeptRel& rel) {
  const auto has = [&](std::string_view n) { return std::find(written.begin(), written.end(), n) != written.end(); };
  // Label relationships follow their own test and skip the rules for source, id and target below.
  if (rel.type == LABEL_REL_TYPE) return is_label_relationship(rel) && has(LABEL_PART);
  if (rel.from != "package" && rel.from != "document") return false;
  // A package relationship resolves from the root, a document one from "word/": the target
  // "theme/theme1.xml" of the document becomes "word/theme/theme1.xml".
  const std::string resolved = resolve_part_path(rel.from == "package" ? "" : "word/", rel.target);
  const std::string R(kRelTypeBase);
  bool fits = false;
  if (rel.from == "package") {
    fits = (rel.type == "http://schemas.microsoft.com/office/2011/relationships/webextensiontaskpanes" &&
            resolved == "word/webextensions/taskpanes.xml") ||
           (rel.type == R + "custom-properties" && resolved == "docProps/custom.xml");
  } else {
    // The extension test keeps a relationship from leading to a .rels part inside customXml/.
    fits = (rel.type == R + "customXml" && resolved.starts_with("customXml/") && extension_of(resolved) == "xml") ||
           (rel.type == R + "glossaryDocument" && resolved == "word/glossary/document.xml") ||
           (rel.type == "http://schemas.microsoft.com/office/2011/relationships/people" && resolved == "word/people.xml") ||
           (rel.type == "http://schemas.microsoft.com/office/2018/08/relationships/commentsExtensible" &&
            resolved == "word/commentsExtensible.xml") ||
           (rel.type == "http://schemas.microsoft.com/office/2016/09/relationships/commentsIds" &&
            resolved == "word/commentsIds.xml") ||
           (rel.type == R + "fontTable" && resolved == "word/fontTable.xml") ||
           (rel.type == R + "theme" && is_theme_part_name(resolved));
  }
  if (!fits || !has(resolved)) return false;
  // An id has 1 to 20 letters, digits or underscores; one that is empty or longer drops the
  // relationship.
  if (rel.id.empty() || rel.id.size() > 20 || !std::all_of(rel.id.begin(), rel.id.end(), is_id_char)) return false;
  return !has_bad_target_char(rel.target);
}

// Filters in stages that depend on their order: each part on its own, then the relationships parts
// against the parts that passed, then the font, add-in and label groups as wholes. The package and
// document relationships are matched against the names left after the font and add-in groups are
// settled.
KeptPartsChecked check_kept_parts(std::vector<KeptPartBytes> parts, const std::vector<KeptRel>& rels) {
  KeptPartsChecked out;
  // One refused part of the add-in folder costs the whole folder. The removal waits until all
  // parts have been looked at, since the refused part may come last.
  bool addin_dropped = false;
  std::vector<KeptPartBytes> list;
  std::unordered_set<std::string> lowered;  // names that differ only in case would meet on many disks
  for (auto& p : parts) {
    const bool addin = p.name.starts_with(kAddins);
    const std::string ext = extension_of(p.name);
    const bool named = (is_kept_part_name(p.name) || is_font_piece(p.name) || p.name.starts_with("word/charts/") ||
                        p.name.starts_with("word/media/")) &&
                       is_safe_part_name(p.name);
    // The order matters: a name is entered in lowered only after the name tests, so a name refused
    // there does not block a later one. Of two names that differ only in case, the first takes the
    // place. check_addin_part must return nothing, which is why its result is negated.
    const bool pass = named && !is_activex_part(p.name) && lowered.insert(lower(p.name)).second &&
                      content_type_passes(p.name, p.contentType) && p.decoded &&
                      (p.name != LABEL_PART || check_label_metadata(p.bytes)) &&
                      (ext != "xml" || passes_xml_test(p.bytes, p.name.starts_with("word/glossary/"))) &&
                      (!addin || !check_addin_part(p.name, p.bytes)) &&
                      (!p.name.starts_with("word/fonts/") || (p.bytes.size() >= kFontMin && p.bytes.size() <= kFontMax));
    if (pass) list.push_back(std::move(p));
    else if (addin) addin_dropped = true;
  }
  // Relationships parts must point only at parts that go back.
  std::unordered_set<std::string> accepted;
  // Built in full before any relationships part is tested, because such a part may stand ahead of
  // its targets in the list.
  for (const auto& p : list) accepted.insert(p.name);
  std::vector<KeptPartBytes> second;
  for (auto& p : list) {
    if (extension_of(p.name) == "rels" && !passes_rels_test(p, accepted)) {
      if (p.name.starts_with(kAddins)) addin_dropped = true;
      continue;
    }
    // Copied before the part is moved into second; afterwards p.bytes could no longer be relied
    // on.
    if (p.name == "docProps/custom.xml" && is_valid_utf8(p.bytes)) out.customProperties = p.bytes;
    second.push_back(std::move(p));
  }
  // Runs after the relationships test, so a refused font relationships part takes the table and
  // the font files with it.
  if (std::any_of(second.begin(), second.end(), [](const KeptPartBytes& p) { return is_font_piece(p.name); }) &&
      !font_group_holds(second))
    std::erase_if(second, [](const KeptPartBytes& p) { return is_font_piece(p.name); });
  if (addin_dropped) std::erase_if(second, [](const KeptPartBytes& p) { return p.name.starts_with(kAddins); });
  // Collected after the group removals, so that a relationship to a dropped font table or task
  // pane finds no name and is dropped too.
  std::vector<std::string> names;
  for (const auto& p : second) names.push_back(p.name);
  for (const auto& r : rels)
    if (keeps_kept_relationship(names, r)) out.rels.push_back(r);
  const auto labels = std::count_if(out.rels.begin(), out.rels.end(), [](const KeptRel& r) { return r.type == LABEL_REL_TYPE; });
  // The label part needs exactly one relationship. With none nothing would lead to it, and with
  // two the choice would be open, so in both cases the part and its label relationships go.
  if (labels != 1) {
    std::erase_if(second, [](const KeptPartBytes& p) { return p.name == LABEL_PART; });
    drop_label_relationships(out.rels);
  }
  // The copy of the custom properties is handed out only together with the part it was taken from.
  if (std::none_of(second.begin(), second.end(), [](const KeptPartBytes& p) { return p.name == "docProps/custom.xml"; }))
    out.customProperties.reset();
  out.parts = std::move(second);
  return out;
}

}  // namespace quelt::docx
