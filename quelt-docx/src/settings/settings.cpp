/*
 * Takes the children of a settings root apart for keeping and puts them together again for a save.
 * read_settings_xml cuts each direct child out of the source text and passes it through
 * check_settings_child; write_settings_xml runs the stored text through the same check, so a
 * record from elsewhere meets the same rules. Both build the prefix table from the root's xmlns
 * attributes before any child is checked, as the check resolves prefixes through it. The reader
 * skips a child that fails, while the writer refuses the whole record. Protection and the odd/even
 * flag are stored as names with empty text, and the writer's arguments decide what appears there.
 */
#include "settings/settings.hpp"

#include <algorithm>
#include <array>

#include "ns/ns.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// The children of w:settings in schema order.
constexpr std::array<std::string_view, 98> kSchemaOrder = {
    "writeProtection", "view", "zoom", "removePersonalInformation", "removeDateAndTime", "doNotDisplayPageBoundaries",
    "displayBackgroundShape", "printPostScriptOverText", "printFractionalCharacterWidth", "printFormsData",
    "embedTrueTypeFonts", "embedSystemFonts", "saveSubsetFonts", "saveFormsData", "mirrorMargins",
    "alignBordersAndEdges", "bordersDoNotSurroundHeader", "bordersDoNotSurroundFooter", "gutterAtTop",
    "hideSpellingErrors", "hideGrammaticalErrors", "activeWritingStyle", "proofState", "formsDesign",
    "attachedTemplate", "linkStyles", "stylePaneFormatFilter", "stylePaneSortMethod", "documentType", "mailMerge",
    "revisionView", "trackRevisions", "doNotTrackMoves", "doNotTrackFormatting", "documentProtection",
    "autoFormatOverride", "styleLockTheme", "styleLockQFSet", "defaultTabStop", "autoHyphenation",
    "consecutiveHyphenLimit", "hyphenationZone", "doNotHyphenateCaps", "showEnvelope", "summaryLength",
    "clickAndTypeStyle", "defaultTableStyle", "evenAndOddHeaders", "bookFoldRevPrinting", "bookFoldPrinting",
    "bookFoldPrintingSheets", "drawingGridHorizontalSpacing", "drawingGridVerticalSpacing",
    "displayHorizontalDrawingGridEvery", "displayVerticalDrawingGridEvery", "doNotUseMarginsForDrawingGridOrigin",
    "drawingGridHorizontalOrigin", "drawingGridVerticalOrigin", "doNotShadeFormData", "noPunctuationKerning",
    "characterSpacingControl", "printTwoOnOne", "strictFirstAndLastChars", "noLineBreaksAfter", "noLineBreaksBefore",
    "savePreviewPicture", "doNotValidateAgainstSchema", "saveInvalidXml", "ignoreMixedContent",
    "alwaysShowPlaceholderText", "doNotDemarcateInvalidXml", "saveXmlDataOnly", "useXSLTWhenSaving",
    "saveThroughXslt", "showXMLTags", "alwaysMergeEmptyNamespace", "updateFields", "hdrShapeDefaults", "footnotePr",
    "endnotePr", "compat", "docVars", "rsids", "mathPr", "attachedSchema", "themeFontLang", "clrSchemeMapping",
    "doNotIncludeSubdocsInStats", "doNotAutoCompressPictures", "forceUpgrade", "captions", "readModeInkLockDown",
    "smartTagType", "schemaLibrary", "shapeDefaults", "doNotEmbedSmartTags", "decimalSymbol", "listSeparator"};

// Never carried: modelled elsewhere, a risk (templates, XSLT, fields updated on open) or
// carried under another prefix (mathPr).
constexpr std::array<std::string_view, 14> kNotKept = {
    "writeProtection", "attachedTemplate", "mailMerge", "documentProtection", "evenAndOddHeaders",
    "useXSLTWhenSaving", "saveThroughXslt", "updateFields", "hdrShapeDefaults", "mathPr", "attachedSchema",
    "smartTagType", "schemaLibrary", "shapeDefaults"};

// Indexes of documentProtection and evenAndOddHeaders in kSchemaOrder, counted from 0; a change to
// that table must be matched here and in the 83 returned for m:mathPr.
constexpr std::size_t kProtectionPosition = 34;
constexpr std::size_t kEvenOddPosition = 47;

// Narrower than XML allows: ASCII only, with a letter first. Names that pass can be written into
// markup without escaping.
bool is_name_part(std::string_view s) {
  if (s.empty() || !is_ascii_letter(s[0])) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '.' || c == '_'; });
}

// Requires exactly one colon: the part after the first may not hold another, so "a:b:c" fails.
bool is_qualified_name(std::string_view name) {
  const auto colon = name.find(':');
  return colon != std::string_view::npos && is_name_part(name.substr(0, colon)) && is_name_part(name.substr(colon + 1));
}

// Tab and line breaks count as well. Without the cast, UTF-8 bytes from 0x80 up would be negative
// where char is signed and would match.
bool has_c0(std::string_view v) {
  return std::any_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool is_ignorable_value(std::string_view v) {
  return std::all_of(v.begin(), v.end(), [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '-' ||
           c == '.' || c == '_';
  });
}

// The first declaration of a prefix wins. The view points into the table, so it holds only while
// the table is unchanged.
std::optional<std::string_view> lookup(const SettingsNamespaces& ns, std::string_view prefix) {
  for (const auto& [p, uri] : ns)
    if (p == prefix) return std::string_view(uri);
  return std::nullopt;
}

// Markup compatibility is not in this list, so an mc: element inside a child makes the check
// refuse that child.
bool is_known_namespace(std::string_view uri) {
  return uri == kMainNs || uri == kMathNs || uri == kW14Ns || uri == kW15Ns;
}

// The namespace table must bind w to the main namespace and mc, if at all, to markup compatibility.
bool table_is_sound(const SettingsNamespaces& ns) {
  const auto w = lookup(ns, "w");
  if (!w || *w != kMainNs) return false;
  const auto mc = lookup(ns, "mc");
  return !mc || *mc == kMcNs;
}

// mathPr is in both tables, so w:mathPr is refused here; m:mathPr is let through by its own branch
// in check_settings_child.
bool on_keep_list(std::string_view local) {
  return std::find(kSchemaOrder.begin(), kSchemaOrder.end(), local) != kSchemaOrder.end() &&
         std::find(kNotKept.begin(), kNotKept.end(), local) == kNotKept.end();
}

bool prefixed_name_resolves(const SettingsNamespaces& ns, std::string_view name) {
  const auto colon = name.find(':');
  if (colon == std::string_view::npos) return false;
  const auto uri = lookup(ns, name.substr(0, colon));
  return uri && is_known_namespace(*uri);
}

}  // namespace

std::optional<std::size_t> settings_schema_position(std::string_view name) {
  if (name == "m:mathPr") return 83;
  if (!name.starts_with("w:")) return std::nullopt;
  const auto it = std::find(kSchemaOrder.begin(), kSchemaOrder.end(), name.substr(2));
  // Names under other prefixes, such as the Word 2010 and 2012 ones, have no place and travel
  // without a position.
  if (it == kSchemaOrder.end()) return std::nullopt;
  return static_cast<std::size_t>(it - kSchemaOrder.begin());
}

// Nothing is sorted; entries without a position are stepped over. With positions 31, none, 83, a
// new 47 goes right before 83.
void insert_at_schema_position(std::vector<std::pair<std::optional<std::size_t>, std::string>>& entries,
                               std::size_t position, std::string text) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->first && *it->first > position) {
      // Inserting invalidates the iterators, so the loop must be left at once.
      entries.insert(it, {position, std::move(text)});
      return;
    }
  }
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->first) {
      // The base of a reverse iterator is the slot just after its element: adding 34 to 2, 31,
      // none puts it between 31 and the unplaced entry.
      entries.insert(it.base(), {position, std::move(text)});
      return;
    }
  }
  entries.emplace_back(position, std::move(text));
}

// Walks the whole fragment before judging its top element. The text is returned unchanged except
// for footnote and endnote properties, which are rebuilt.
std::optional<TextPair> check_settings_child(std::string_view child_xml, const SettingsNamespaces& namespaces) {
  XmlReader reader(child_xml);
  // `level` counts the open elements and `tops` the elements found outside any other.
  std::size_t level = 0, tops = 0;
  std::string top;
  std::vector<TextPair> note_children;
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) {
      // The reader also ends on an error, so the end alone does not prove the text well formed.
      if (reader.error() != XmlError::None) return std::nullopt;
      break;
    }
    switch (e.kind) {
      case XmlEventKind::Start:
      case XmlEventKind::Empty: {
        if (!is_qualified_name(e.name) || !prefixed_name_resolves(namespaces, e.name)) return std::nullopt;
        std::string val;
        XmlAttributes walk(e, true);
        XmlAttribute a;
        for (auto step = walk.next(a); step != XmlAttributes::Step::End; step = walk.next(a)) {
          if (step == XmlAttributes::Step::Malformed) return std::nullopt;
          // A declaration inside the child could rebind a prefix, and the root's table would then
          // give the wrong namespace for it.
          if (a.name == "xmlns" || a.name.starts_with("xmlns:")) return std::nullopt;
          // Attributes without a prefix are in no namespace and pass.
          if (a.name.find(':') != std::string_view::npos && !prefixed_name_resolves(namespaces, a.name))
            return std::nullopt;
          if (a.name == "w:val") val = xml_unescape(a.value);
        }
        if (level == 0) {
          top = std::string(e.name);
          ++tops;
        } else if (level == 1 && (top == "w:footnotePr" || top == "w:endnotePr")) {
          // Only direct children are collected, with their unescaped w:val, or an empty string if
          // they have none.
          note_children.emplace_back(std::string(e.name), std::move(val));
        }
        // An empty element has no End event, so it must not raise the level.
        if (e.kind == XmlEventKind::Start) ++level;
        break;
      }
      case XmlEventKind::End:
        if (level == 0) return std::nullopt;
        --level;
        break;
      case XmlEventKind::Text:
        // Outside the top element only white space may stand; text inside it is free.
        if (level == 0 && !std::all_of(e.body.begin(), e.body.end(), [](char c) {
              return c == ' ' || c == '\t' || c == '\n' || c == '\r';
            }))
          return std::nullopt;
        break;
      case XmlEventKind::Reference: break;
      default: return std::nullopt;
    }
  }
  // Exactly one element, and closed: an empty fragment or two siblings are refused.
  if (level != 0 || tops != 1) return std::nullopt;
  // The top name passed is_qualified_name, so the colon is there.
  const auto colon = top.find(':');
  const std::string_view prefix = std::string_view(top).substr(0, colon);
  const std::string_view local = std::string_view(top).substr(colon + 1);
  const auto uri = lookup(namespaces, prefix);
  if (!uri) return std::nullopt;
  if (*uri == kMainNs) {
    // The prefix itself is fixed too, because later code compares and writes names such as
    // "w:footnotePr" as plain text.
    if (prefix != "w" || !on_keep_list(local)) return std::nullopt;
  } else if (*uri == kMathNs) {
    if (prefix != "m" || local != "mathPr") return std::nullopt;
  } else if (*uri == kW14Ns) {
    if (local != "docId" && local != "discardImageEditingData" && local != "defaultImageDpi") return std::nullopt;
  } else if (*uri == kW15Ns) {
    if (local != "docId" && local != "chartTrackingRefBased") return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (top != "w:footnotePr" && top != "w:endnotePr") return TextPair{top, std::string(child_xml)};
  // Footnote and endnote properties travel as their four plain children only.
  std::string out = "<" + top + ">";
  // The output follows this list, not the source: numFmt before pos comes out as pos, numFmt. Only
  // the first of a repeated child is used, and other children are left out.
  for (std::string_view name : {"pos", "numFmt", "numStart", "numRestart"}) {
    const std::string qualified = "w:" + std::string(name);
    for (const auto& [child, value] : note_children) {
      if (child != qualified) continue;
      // The value is written without escaping, so only these characters may pass; one bad value
      // refuses the whole element. An empty value passes.
      if (!std::all_of(value.begin(), value.end(), [](char c) {
            return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '.' || c == '_';
          }))
        return std::nullopt;
      out += "<" + qualified + " w:val=\"" + value + "\"/>";
      break;
    }
  }
  out += "</" + top + ">";
  return TextPair{top, std::move(out)};
}

std::optional<KeptSettings> read_settings_xml(std::string_view settings_xml) {
  XmlReader reader(settings_xml);
  KeptSettings kept;
  SettingsNamespaces namespaces;
  bool root_seen = false, root_closed = false;
  std::vector<std::pair<std::string, std::string>> children;  // (name, text)
  std::size_t child_begin = 0;
  std::string_view child_name;
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) {
      if (reader.error() != XmlError::None || !root_seen) return std::nullopt;
      break;
    }
    if (e.kind == XmlEventKind::DocType) return std::nullopt;
    if (!root_seen) {
      // Declarations, comments and white space before the root are skipped. An empty root has no
      // children to keep and gives none.
      if (e.kind == XmlEventKind::Empty || e.kind == XmlEventKind::End) return std::nullopt;
      if (e.kind != XmlEventKind::Start) continue;
      if (e.name != "w:settings") return std::nullopt;
      root_seen = true;
      XmlAttributes walk(e, true);
      XmlAttribute a;
      for (auto step = walk.next(a); step != XmlAttributes::Step::End; step = walk.next(a)) {
        if (step == XmlAttributes::Step::Malformed) return std::nullopt;
        std::string value = xml_unescape(a.value);
        if (a.name.starts_with("xmlns:")) {
          const std::string_view prefix = a.name.substr(6);
          // A bad declaration fails the whole read, while a bad mc:Ignorable below is merely left
          // out.
          if (!is_name_part(prefix) || has_c0(value)) return std::nullopt;
          namespaces.emplace_back(std::string(prefix), value);
          kept.attrs.emplace_back(std::string(a.name), std::move(value));
        } else if (a.name == "mc:Ignorable" && is_ignorable_value(value)) {
          kept.attrs.emplace_back(std::string(a.name), std::move(value));
        }
      }
      // Tested after the last attribute, since declarations may come in any order.
      if (!table_is_sound(namespaces)) return std::nullopt;
      continue;
    }
    if (root_closed) {
      if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) return std::nullopt;
      continue;
    }
    // Depth as it stands after the event: a direct child opens at 2 and closes at 1, and an empty
    // one leaves it at 1. Deeper elements match no branch and stay inside the text cut from
    // child_begin to the closing tag.
    const std::size_t depth_after = reader.depth();
    if (e.kind == XmlEventKind::Start && depth_after == 2) {
      child_begin = e.begin;
      child_name = e.name;
    } else if (e.kind == XmlEventKind::Empty && depth_after == 1) {
      children.emplace_back(std::string(e.name), std::string(settings_xml.substr(e.begin, e.end - e.begin)));
    } else if (e.kind == XmlEventKind::End && depth_after == 1) {
      children.emplace_back(std::string(child_name),
                            std::string(settings_xml.substr(child_begin, e.end - child_begin)));
    } else if (e.kind == XmlEventKind::End && depth_after == 0) {
      root_closed = true;
    }
  }
  std::size_t total = 0;
  for (auto& [name, text] : children) {
    if (!is_qualified_name(name)) continue;
    // The writer refuses repeated names, so only the first kept one stays. If an earlier child of
    // that name failed the check, a later one can still take its place.
    if (std::any_of(kept.items.begin(), kept.items.end(), [&](const TextPair& p) { return p.first == name; })) continue;
    if (name == "w:documentProtection" || name == "w:evenAndOddHeaders") {
      // The empty text marks the place only and adds nothing to the byte total.
      kept.items.emplace_back(name, std::string());
      continue;
    }
    auto checked = check_settings_child(text, namespaces);
    if (!checked || checked->first != name) continue;
    // Counts the text to be carried, which for note properties is the rebuilt form.
    total += checked->second.size();
    kept.items.push_back(std::move(*checked));
  }
  // Going over a limit gives up all settings; the list is never cut short.
  if (kept.items.size() > kSettingsMaxItems || total > kSettingsMaxBytes) return std::nullopt;
  return kept;
}

std::optional<std::string> write_settings_xml(const KeptSettings& settings, std::optional<std::string_view> protection,
                                              bool even_and_odd) {
  if (settings.items.size() > kSettingsMaxItems) return std::nullopt;
  std::size_t total = 0;
  for (const auto& item : settings.items) total += item.second.size();
  if (total > kSettingsMaxBytes) return std::nullopt;
  SettingsNamespaces namespaces;
  for (const auto& [name, value] : settings.attrs) {
    if (name.starts_with("xmlns:")) {
      const std::string_view prefix = std::string_view(name).substr(6);
      if (!is_name_part(prefix) || has_c0(value)) return std::nullopt;
      namespaces.emplace_back(std::string(prefix), value);
    } else if (name != "mc:Ignorable" || !is_ignorable_value(value)) {
      // Stricter than the reader, which passes over other root attributes: here a single one
      // refuses the record.
      return std::nullopt;
    }
  }
  if (!table_is_sound(namespaces)) return std::nullopt;
  // Items keep their stored order; the positions serve only to place protection and the flag when
  // no marker was stored.
  std::vector<std::pair<std::optional<std::size_t>, std::string>> entries;
  std::vector<std::string_view> seen;
  bool protection_placed = false, flag_placed = false;
  for (const auto& [name, text] : settings.items) {
    if (!is_qualified_name(name) || std::find(seen.begin(), seen.end(), name) != seen.end()) return std::nullopt;
    seen.push_back(name);
    if (name == "w:evenAndOddHeaders") {
      // A marker with the flag off writes nothing; the flag without a marker is placed by schema
      // position after the loop. Protection works the same way.
      if (even_and_odd) {
        entries.emplace_back(kEvenOddPosition, "<w:evenAndOddHeaders/>");
        flag_placed = true;
      }
    } else if (name == "w:documentProtection") {
      if (protection) {
        // The protection text goes in as given, without check_settings_child, so the caller must
        // pass one complete element.
        entries.emplace_back(kProtectionPosition, std::string(*protection));
        protection_placed = true;
      }
    } else {
      auto checked = check_settings_child(text, namespaces);
      if (!checked || checked->first != name) return std::nullopt;
      entries.emplace_back(settings_schema_position(name), std::move(checked->second));
    }
  }
  if (protection && !protection_placed)
    insert_at_schema_position(entries, kProtectionPosition, std::string(*protection));
  if (even_and_odd && !flag_placed) insert_at_schema_position(entries, kEvenOddPosition, "<w:evenAndOddHeaders/>");
  // With no children to write there is no part at all, even if attributes were kept.
  if (entries.empty()) return std::nullopt;
  std::string out = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:settings)";
  // The reader stored these values unescaped, so they are escaped once here.
  for (const auto& [name, value] : settings.attrs) out += " " + name + "=\"" + escape_xml_text(value) + "\"";
  out += ">";
  for (const auto& entry : entries) out += entry.second;
  out += "</w:settings>";
  // Reads the finished text back to its end; a parse error, for instance from the protection text,
  // gives none instead of a broken part.
  XmlReader check(out);
  while (check.next().kind != XmlEventKind::Eof) {
  }
  if (check.error() != XmlError::None) return std::nullopt;
  return out;
}

}  // namespace quelt::docx
