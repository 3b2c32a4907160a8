#include "keep/keep.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "colour/colour.hpp"
#include "model/value_texts.hpp"
#include "ns/ns.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

// ---- Kept tokens: the table ----------------------------------------------------------

namespace {

using Words = std::span<const std::string_view>;

constexpr std::string_view kEm[] = {"none", "dot", "comma", "circle", "underDot"};
constexpr std::string_view kEffect[] = {"none", "lights", "blinkBackground", "sparkle", "antsBlack", "antsRed",
                                        "shimmer"};
constexpr std::string_view kLigatures[] = {"none",
                                           "standard",
                                           "contextual",
                                           "historical",
                                           "discretional",
                                           "standardContextual",
                                           "standardHistorical",
                                           "contextualHistorical",
                                           "standardDiscretional",
                                           "contextualDiscretional",
                                           "historicalDiscretional",
                                           "standardContextualHistorical",
                                           "standardContextualDiscretional",
                                           "standardHistoricalDiscretional",
                                           "contextualHistoricalDiscretional",
                                           "all"};
constexpr std::string_view kNumForm[] = {"default", "lining", "oldStyle"};
constexpr std::string_view kNumSpacing[] = {"default", "proportional", "tabular"};
constexpr std::string_view kTextAlignment[] = {"top", "center", "baseline", "bottom", "auto"};
// A table's place between the margins, which the editor does not draw.
constexpr std::string_view kTableJc[] = {"center", "right", "left", "start", "end"};
constexpr std::string_view kInk[] = {"auto", "000000"};

constexpr std::string_view kBorderStyles[] = {
    "nil", "none", "single", "thick", "double", "dotted", "dashed", "dotDash", "dotDotDash", "triple",
    "thinThickSmallGap", "thickThinSmallGap", "thinThickThinSmallGap", "thinThickMediumGap",
    "thickThinMediumGap", "thinThickThinMediumGap", "thinThickLargeGap", "thickThinLargeGap",
    "thinThickThinLargeGap", "wave", "doubleWave", "dashSmallGap", "dashDotStroked", "threeDEmboss",
    "threeDEngrave", "outset", "inset"};
constexpr KeptAttrSpec kBdr[] = {
    {"val", KeptAttrKind::Choice, 0, kBorderStyles},
    {"sz", KeptAttrKind::Signed, 96},
    {"space", KeptAttrKind::Signed, 31},
    {"color", KeptAttrKind::Colour},
    {"shadow", KeptAttrKind::OnOff},
    {"frame", KeptAttrKind::OnOff},
};

constexpr std::string_view kHRule[] = {"auto", "exact", "atLeast"};
constexpr std::string_view kWrap[] = {"auto", "notBeside", "around", "tight", "through", "none"};
constexpr std::string_view kAnchor[] = {"text", "margin", "page"};
constexpr std::string_view kXAlign[] = {"left", "center", "right", "inside", "outside"};
constexpr std::string_view kYAlign[] = {"inline", "top", "center", "bottom", "inside", "outside"};
constexpr std::string_view kDropCap[] = {"none", "drop", "margin"};
constexpr KeptAttrSpec kFramePr[] = {
    {"w", KeptAttrKind::Unsigned, 1000000},
    {"h", KeptAttrKind::Unsigned, 1000000},
    {"hRule", KeptAttrKind::Choice, 0, kHRule},
    {"hSpace", KeptAttrKind::Unsigned, 1000000},
    {"vSpace", KeptAttrKind::Unsigned, 1000000},
    {"wrap", KeptAttrKind::Choice, 0, kWrap},
    {"hAnchor", KeptAttrKind::Choice, 0, kAnchor},
    {"vAnchor", KeptAttrKind::Choice, 0, kAnchor},
    {"x", KeptAttrKind::Signed, 1000000},
    {"xAlign", KeptAttrKind::Choice, 0, kXAlign},
    {"y", KeptAttrKind::Signed, 1000000},
    {"yAlign", KeptAttrKind::Choice, 0, kYAlign},
    {"dropCap", KeptAttrKind::Choice, 0, kDropCap},
    {"lines", KeptAttrKind::Unsigned, 10},
    {"anchorLock", KeptAttrKind::OnOff},
};

constexpr std::string_view kSpacingType[] = {"dxa", "nil", "pct", "auto"};
constexpr KeptAttrSpec kTblCellSpacing[] = {
    {"w", KeptAttrKind::Signed, 31680},
    {"type", KeptAttrKind::Choice, 0, kSpacingType},
};

constexpr KeptAttrSpec kCnfStyle[] = {
    {"val", KeptAttrKind::Bits, 12},
    {"firstRow", KeptAttrKind::OnOff},
    {"lastRow", KeptAttrKind::OnOff},
    {"firstColumn", KeptAttrKind::OnOff},
    {"lastColumn", KeptAttrKind::OnOff},
    {"oddVBand", KeptAttrKind::OnOff},
    {"evenVBand", KeptAttrKind::OnOff},
    {"oddHBand", KeptAttrKind::OnOff},
    {"evenHBand", KeptAttrKind::OnOff},
    {"firstRowFirstColumn", KeptAttrKind::OnOff},
    {"firstRowLastColumn", KeptAttrKind::OnOff},
    {"lastRowFirstColumn", KeptAttrKind::OnOff},
    {"lastRowLastColumn", KeptAttrKind::OnOff},
};

constexpr KeptAttrSpec kPaperSrc[] = {
    {"first", KeptAttrKind::Unsigned, 65535},
    {"other", KeptAttrKind::Unsigned, 65535},
};

constexpr std::string_view kGridType[] = {"default", "lines", "linesAndChars", "snapToChars"};
constexpr KeptAttrSpec kDocGrid[] = {
    {"type", KeptAttrKind::Choice, 0, kGridType},
    {"linePitch", KeptAttrKind::Signed, 1000000},
    {"charSpace", KeptAttrKind::Signed, 100000000},
};

// The scripts' own fonts and languages beside the ones the editor models (w:ascii, w:hAnsi
// and w:val): Word picks them for East Asian and complex-script text.
constexpr std::string_view kFontHint[] = {"default", "eastAsia", "cs"};
constexpr std::string_view kThemeFonts[] = {"majorEastAsia", "majorBidi", "majorAscii", "majorHAnsi",
                                            "minorEastAsia", "minorBidi", "minorAscii", "minorHAnsi"};
constexpr KeptAttrSpec kFonts[] = {
    {"hint", KeptAttrKind::Choice, 0, kFontHint},
    {"eastAsia", KeptAttrKind::FontName},
    {"eastAsiaTheme", KeptAttrKind::Choice, 0, kThemeFonts},
    {"cs", KeptAttrKind::FontName},
    {"cstheme", KeptAttrKind::Choice, 0, kThemeFonts},
};
// The faces of an empty paragraph's mark, which set its line.
constexpr KeptAttrSpec kMarkFonts[] = {
    {"ascii", KeptAttrKind::FontName},
    {"hAnsi", KeptAttrKind::FontName},
    {"cs", KeptAttrKind::FontName},
};
// A list level's own colour for its number; a run's colour the run reader takes itself.
constexpr KeptAttrSpec kLevelColour[] = {
    {"val", KeptAttrKind::Colour},
};
// A list item's shading, which the editor does not draw on items.
constexpr KeptAttrSpec kItemShade[] = {
    {"fill", KeptAttrKind::Colour},
};
constexpr KeptAttrSpec kLanguages[] = {
    {"eastAsia", KeptAttrKind::Language},
    {"bidi", KeptAttrKind::Language},
};

// The distances of the header and footer from the page's edge and the gutter: the
// editor places them by the margins alone. The margins in twips too: the page holds them
// in tenths of a millimetre, which turn Word's 1800 into 1803.
constexpr KeptAttrSpec kPageMargins[] = {
    {"top", KeptAttrKind::Signed, 31680},
    {"right", KeptAttrKind::Unsigned, 31680},
    {"bottom", KeptAttrKind::Signed, 31680},
    {"left", KeptAttrKind::Unsigned, 31680},
    {"header", KeptAttrKind::Unsigned, 31680},
    {"footer", KeptAttrKind::Unsigned, 31680},
    {"gutter", KeptAttrKind::Unsigned, 31680},
};

// The gap of a section of one column: Word keeps it for the day the text is set in columns.
constexpr KeptAttrSpec kOneColumn[] = {
    {"space", KeptAttrKind::Unsigned, 31680},
};

constexpr KeptPlaces kRun{.run = true};
constexpr KeptPlaces kPara{.paragraph = true};
constexpr KeptPlaces kSection{.section = true};

constexpr KeptPropertySpec kTable[] = {
    {"dstrike", "w:dstrike", kRun, KeptValueKind::OnOff},
    {"position", "w:position", kRun, KeptValueKind::Signed, 100000},
    {"bdr", "w:bdr", kRun, KeptValueKind::Attributes, 0, {}, kBdr},
    {"outline", "w:outline", kRun, KeptValueKind::OnOff},
    {"shadow", "w:shadow", kRun, KeptValueKind::OnOff},
    {"emboss", "w:emboss", kRun, KeptValueKind::OnOff},
    {"imprint", "w:imprint", kRun, KeptValueKind::OnOff},
    {"specVanish", "w:specVanish", kRun, KeptValueKind::OnOff},
    {"em", "w:em", kRun, KeptValueKind::Choice, 0, kEm},
    {"effect", "w:effect", kRun, KeptValueKind::Choice, 0, kEffect},
    {"oMath", "w:oMath", kRun, KeptValueKind::OnOff},
    {"suppressAutoHyphens", "w:suppressAutoHyphens", kPara, KeptValueKind::OnOff},
    {"framePr", "w:framePr", kPara, KeptValueKind::Attributes, 0, {}, kFramePr},
    {"tblCellSpacing", "w:tblCellSpacing", KeptPlaces{.table = true, .row = true}, KeptValueKind::Attributes, 0, {},
     kTblCellSpacing},
    {"jc", "w:jc", KeptPlaces{.table = true}, KeptValueKind::Choice, 0, kTableJc},
    {"bCs", "w:bCs", kRun, KeptValueKind::OnOff},
    // Only turned off: a run's own "not bold" or "not italic" under a style that is.
    {"b", "w:b", kRun, KeptValueKind::OnOff, 0, {}, {}, true},
    {"i", "w:i", kRun, KeptValueKind::OnOff, 0, {}, {}, true},
    {"iCs", "w:iCs", kRun, KeptValueKind::OnOff},
    {"webHidden", "w:webHidden", kRun, KeptValueKind::OnOff},
    {"snapToGrid", "w:snapToGrid", KeptPlaces{.run = true, .paragraph = true}, KeptValueKind::OnOff},
    {"kern", "w:kern", kRun, KeptValueKind::Unsigned, 100000},
    // A list level's own size for its number (half-points): the run readers take a run's
    // size themselves, so only a level's run properties keep it here.
    {"sz", "w:sz", kRun, KeptValueKind::Unsigned, 3276},
    {"color", "w:color", kRun, KeptValueKind::Attributes, 0, {}, kLevelColour},
    // No element: the reader sets it, naming a tracked change of the look it keeps.
    {"rev", "", KeptPlaces{.run = true, .paragraph = true}, KeptValueKind::Unsigned, 1000000},
    // No element either: a line height in points is Word's exact one, not its "at least".
    {"lineExact", "", kPara, KeptValueKind::OnOff},
    // A line height in points the reader worked out from the text's size under Word's
    // multiple (w:line in 240ths) or "at least" (in twips): the save gives Word that line.
    {"lineAuto", "", kPara, KeptValueKind::Unsigned, 1200},
    {"lineLeast", "", kPara, KeptValueKind::Unsigned, 31680},
    // The size of an empty paragraph's mark (half-points), which sets its line in Word.
    {"markSz", "", kPara, KeptValueKind::Unsigned, 3276},
    // And the faces it names itself.
    {"markFonts", "", kPara, KeptValueKind::Attributes, 0, {}, kMarkFonts},
    // No element either: a list item's shading and side rules, which the save gives back.
    {"itemShd", "", kPara, KeptValueKind::Attributes, 0, {}, kItemShade},
    {"itemLeft", "", kPara, KeptValueKind::Attributes, 0, {}, kBdr},
    {"itemRight", "", kPara, KeptValueKind::Attributes, 0, {}, kBdr},
    // A run's background is Word's highlighter (w:highlight), not its shading.
    {"hl", "", kRun, KeptValueKind::OnOff},
    // No element either: the run's own colour was Word's automatic one or black, which the
    // editor draws as it draws no colour; the save says it again.
    {"ink", "", kRun, KeptValueKind::Choice, 0, kInk},
    {"w14:ligatures", "w14:ligatures", kRun, KeptValueKind::Choice, 0, kLigatures},
    {"w14:numForm", "w14:numForm", kRun, KeptValueKind::Choice, 0, kNumForm},
    {"w14:numSpacing", "w14:numSpacing", kRun, KeptValueKind::Choice, 0, kNumSpacing},
    {"w14:stylisticSets", "w14:stylisticSets", kRun, KeptValueKind::StylisticSets},
    {"w14:cntxtAlts", "w14:cntxtAlts", kRun, KeptValueKind::OnOff},
    {"kinsoku", "w:kinsoku", kPara, KeptValueKind::OnOff},
    {"wordWrap", "w:wordWrap", kPara, KeptValueKind::OnOff},
    {"overflowPunct", "w:overflowPunct", kPara, KeptValueKind::OnOff},
    {"topLinePunct", "w:topLinePunct", kPara, KeptValueKind::OnOff},
    {"autoSpaceDE", "w:autoSpaceDE", kPara, KeptValueKind::OnOff},
    {"autoSpaceDN", "w:autoSpaceDN", kPara, KeptValueKind::OnOff},
    {"adjustRightInd", "w:adjustRightInd", kPara, KeptValueKind::OnOff},
    // Both read into the model too; kept so the save states them where the file did (a
    // paragraph's own widow control over a style that turns it off, contextual spacing the
    // reader has already taken out of its spacing).
    {"widowControl", "w:widowControl", kPara, KeptValueKind::OnOff},
    {"contextualSpacing", "w:contextualSpacing", kPara, KeptValueKind::OnOff},
    {"mirrorIndents", "w:mirrorIndents", kPara, KeptValueKind::OnOff},
    {"textAlignment", "w:textAlignment", kPara, KeptValueKind::Choice, 0, kTextAlignment},
    {"cnfStyle", "w:cnfStyle", KeptPlaces{.paragraph = true, .cell = true}, KeptValueKind::Attributes, 0, {},
     kCnfStyle},
    {"formProt", "w:formProt", kSection, KeptValueKind::OnOff},
    {"noEndnote", "w:noEndnote", kSection, KeptValueKind::OnOff},
    {"paperSrc", "w:paperSrc", kSection, KeptValueKind::Attributes, 0, {}, kPaperSrc},
    {"docGrid", "w:docGrid", kSection, KeptValueKind::Attributes, 0, {}, kDocGrid},
    {"spacing", "w:spacing", kRun, KeptValueKind::Signed, 31680},
    {"w", "w:w", kRun, KeptValueKind::Unsigned, 600},
    {"rFonts", "w:rFonts", kRun, KeptValueKind::Attributes, 0, {}, kFonts},
    {"lang", "w:lang", kRun, KeptValueKind::Attributes, 0, {}, kLanguages},
    {"pgMar", "w:pgMar", kSection, KeptValueKind::Attributes, 0, {}, kPageMargins},
    {"cols", "w:cols", kSection, KeptValueKind::Attributes, 0, {}, kOneColumn},
    // No element: the Word style a paragraph had where the editor shows it as body text;
    // the save names it again when the document keeps that style.
    {"pStyle", "", kPara, KeptValueKind::StyleId},
    // No element either: a caption's own label, the name its Word number counts by
    // ("Abbildung", "Fig."), where it is not the kind's English word.
    {"captionLabel", "", kPara, KeptValueKind::StyleId},
    // No element: that style is not the one the body look was read from.
    {"bodyLook", "", kPara, KeptValueKind::OnOff},
};
static_assert(std::size(kTable) == 65);

// Row properties also take what cell properties take (cnfStyle in w:trPr).
bool admits(const KeptPropertySpec& spec, KeptPlace place) {
  const KeptPlaces& p = spec.places;
  switch (place) {
    case KeptPlace::Run: return p.run;
    case KeptPlace::Paragraph: return p.paragraph;
    case KeptPlace::Cell: return p.cell;
    case KeptPlace::Section: return p.section;
    case KeptPlace::Row: return p.row || p.cell;
    case KeptPlace::Table: return p.table;
  }
  return false;
}

const KeptPropertySpec* spec_by_element(std::string_view element, KeptPlace place) {
  for (const auto& spec : kTable) {
    if (spec.element == element && admits(spec, place)) return &spec;
  }
  return nullptr;
}

const KeptPropertySpec* spec_by_name(std::string_view name, KeptPlace place) {
  for (const auto& spec : kTable) {
    if (spec.name == name && admits(spec, place)) return &spec;
  }
  return nullptr;
}

std::string_view entry_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The value after the first "=", or nothing.
std::optional<std::string_view> entry_value(std::string_view entry) {
  const std::size_t eq = entry.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return entry.substr(eq + 1);
}

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool unsigned_ok(std::string_view v, std::uint32_t bound) {
  if (!is_digits(v)) return false;
  const auto n = parse_u32_owned(v);
  return n && *n <= bound;
}

bool signed_ok(std::string_view v, std::uint32_t bound) {
  const std::string_view digits = v.starts_with('-') ? v.substr(1) : v;
  if (!is_digits(digits)) return false;
  const auto n = parse_i32_owned(v);
  return n && static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(*n))) <= bound;
}

bool choice_ok(std::string_view v, Words choices) {
  return std::find(choices.begin(), choices.end(), v) != choices.end();
}

// A font name that needs no escaping and none of the separators of a kept text. East Asian
// fonts are often named in their own script (宋体, ＭＳ 明朝), so letters beyond ASCII count.
bool is_kept_font_name(std::string_view v) {
  if (v.empty() || v.size() > 64 || v.front() == ' ' || v.back() == ' ' || !is_valid_utf8(v)) return false;
  for (std::size_t i = 0; i < v.size();) {
    const unsigned char c = static_cast<unsigned char>(v[i]);
    if (c >= 0x80) {
      const char32_t u = next_utf8(v, i);
      if (u < 0xA0 || u == 0xFEFF || (u >= 0xFFF0 && u <= 0xFFFF)) return false;
      continue;
    }
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '.' ||
          c == '_' || c == '-'))
      return false;
    ++i;
  }
  return true;
}

bool attr_value_ok(const KeptAttrSpec& attr, std::string_view v) {
  switch (attr.kind) {
    case KeptAttrKind::OnOff: return v == "0" || v == "1";
    case KeptAttrKind::Bits:
      return v.size() == attr.bound && std::all_of(v.begin(), v.end(), [](char c) { return c == '0' || c == '1'; });
    case KeptAttrKind::Choice: return choice_ok(v, attr.choices);
    case KeptAttrKind::Signed: return signed_ok(v, attr.bound);
    case KeptAttrKind::Unsigned: return unsigned_ok(v, attr.bound);
    case KeptAttrKind::Language: return is_language_tag(v);
    case KeptAttrKind::FontName: return is_kept_font_name(v);
    case KeptAttrKind::Colour:
      return v == "auto" || is_hex_colour(v);
  }
  return false;
}

bool style_set_id_ok(std::string_view id) { return unsigned_ok(id, 255); }

std::string join(const std::vector<std::string>& pieces, char sep) {
  std::string out;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (k > 0) out.push_back(sep);
    out += pieces[k];
  }
  return out;
}

std::string_view value_attribute(const KeptPropertySpec& spec) {
  return spec.element.starts_with("w14:") ? "w14:val" : "w:val";
}

}  // namespace

const std::span<const KeptPropertySpec> KEPT_PROPERTIES{kTable};

// ---- Kept tokens: checks and list operations -----------------------------------------

KeptOnOff parse_kept_on_off(const std::optional<std::string>& value) {
  if (!value || *value == "1" || *value == "on" || *value == "true") return KeptOnOff::On;
  if (*value == "0" || *value == "off" || *value == "false") return KeptOnOff::Off;
  return KeptOnOff::Invalid;
}

bool check_kept_value(const KeptPropertySpec& spec, std::string_view value) {
  switch (spec.kind) {
    case KeptValueKind::OnOff: return value == "0";
    case KeptValueKind::Unsigned: return unsigned_ok(value, spec.bound);
    case KeptValueKind::Signed: return signed_ok(value, spec.bound);
    case KeptValueKind::Choice: return choice_ok(value, spec.choices);
    case KeptValueKind::Attributes: {
      if (value.empty()) return false;
      std::vector<std::string_view> seen;
      for (std::string_view piece : split_text(value, ',')) {
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos) return false;
        const std::string_view name = piece.substr(0, colon);
        const auto attr = std::find_if(spec.attributes.begin(), spec.attributes.end(),
                                       [&](const KeptAttrSpec& a) { return a.name == name; });
        if (attr == spec.attributes.end()) return false;
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) return false;
        seen.push_back(name);
        if (!attr_value_ok(*attr, piece.substr(colon + 1))) return false;
      }
      return true;
    }
    case KeptValueKind::StyleId: return is_valid_style_id(value);
    case KeptValueKind::StylisticSets: {
      if (value.empty()) return false;
      std::vector<std::string_view> ids;
      for (std::string_view piece : split_text(value, ',')) {
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos) return false;
        const std::string_view id = piece.substr(0, colon);
        if (!style_set_id_ok(id) || std::find(ids.begin(), ids.end(), id) != ids.end()) return false;
        ids.push_back(id);
        const std::string_view flag = piece.substr(colon + 1);
        if (flag != "0" && flag != "1") return false;
      }
      return true;
    }
  }
  return false;
}

bool border_has_val(std::string_view name, std::string_view value) {
  if (name != "bdr") return true;
  for (std::string_view piece : split_text(value, ',')) {
    if (piece.starts_with("val:")) return true;
  }
  return false;
}

void remove_kept_entries_named(std::vector<std::string>& entries, std::string_view name) {
  std::erase_if(entries, [&](const std::string& e) { return entry_name(e) == name; });
}

std::optional<std::string_view> kept_entry_value(std::string_view text, std::string_view name) {
  while (!text.empty()) {
    const std::size_t semi = text.find(';');
    const std::string_view entry = text.substr(0, semi);
    if (entry_name(entry) == name) return entry_value(entry).value_or(std::string_view());
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
  }
  return std::nullopt;
}

bool has_kept_entry(std::string_view text, std::string_view name) { return kept_entry_value(text, name).has_value(); }

void remove_items_with_key(std::vector<std::string>& items, std::string_view key) {
  std::erase_if(items, [&](const std::string& item) {
    return std::string_view(item).substr(0, item.find(':')) == key;
  });
}

void push_kept_entry(std::vector<std::string>& entries, std::string_view name, std::string entry) {
  remove_kept_entries_named(entries, name);
  entries.push_back(std::move(entry));
}

// ---- Kept tokens: reading ------------------------------------------------------------

namespace {

constexpr std::string_view kStylisticSets = "w14:stylisticSets";

void read_style_set(const XmlEvent& start, std::vector<std::string>& entries) {
  const auto id = attr_value(start, "w14:id");
  const KeptOnOff flag = parse_kept_on_off(attr_value(start, "w14:val"));
  if (!id || !style_set_id_ok(*id) || flag == KeptOnOff::Invalid) return;
  std::string piece = *id + ":" + (flag == KeptOnOff::On ? "1" : "0");

  const auto entry = std::find_if(entries.begin(), entries.end(),
                                  [](const std::string& e) { return entry_name(e) == kStylisticSets; });
  if (entry == entries.end()) {
    entries.push_back(std::string(kStylisticSets) + "=" + piece);
    return;
  }
  std::vector<std::string> pieces;
  if (const auto value = entry_value(*entry)) {
    for (std::string_view p : split_text(*value, ',')) pieces.emplace_back(p);
  }
  remove_items_with_key(pieces, *id);
  pieces.push_back(std::move(piece));
  *entry = std::string(kStylisticSets) + "=" + join(pieces, ',');
}

}  // namespace

namespace {

// Word reads a length with its unit wherever a length stands: the kept value is the whole
// number of the property's own unit, half-points for a run's raise and kerning, else twips.
std::string kept_length(std::string_view property, std::string value) {
  const bool half_points = property == "position" || property == "kern";
  const bool twips = is_one_of(property, {"spacing", "pgMar", "cols", "framePr", "tblCellSpacing"});
  if (!half_points && !twips) return value;
  const auto measure = universal_measure_twips(value);
  if (!measure) return value;
  return std::to_string(std::llround(half_points ? *measure / 10.0 : *measure));
}

}  // namespace

bool read_kept_properties(const XmlEvent& start, KeptPlace place, std::vector<std::string>& entries) {
  if (place == KeptPlace::Run && start.name == "w14:styleSet") {
    read_style_set(start, entries);
    return true;
  }
  const KeptPropertySpec* spec = spec_by_element(start.name, place);
  if (!spec) return false;
  const std::string name(spec->name);
  switch (spec->kind) {
    case KeptValueKind::OnOff:
      switch (parse_kept_on_off(attr_value(start, value_attribute(*spec)))) {
        case KeptOnOff::On:
          if (spec->offOnly) return false;
          push_kept_entry(entries, name, name);
          break;
        case KeptOnOff::Off: push_kept_entry(entries, name, name + "=0"); break;
        case KeptOnOff::Invalid: break;
      }
      break;
    case KeptValueKind::Unsigned:
    case KeptValueKind::Signed:
    case KeptValueKind::Choice:
      if (auto value = attr_value(start, value_attribute(*spec))) {
        if (spec->kind != KeptValueKind::Choice) *value = kept_length(name, std::move(*value));
        if (check_kept_value(*spec, *value)) push_kept_entry(entries, name, name + "=" + *value);
      }
      break;
    case KeptValueKind::Attributes: {
      std::vector<std::string> pieces;
      for (const auto& attr : spec->attributes) {
        auto value = attr_value(start, "w:" + std::string(attr.name));
        if (!value) continue;
        if (attr.kind == KeptAttrKind::Signed || attr.kind == KeptAttrKind::Unsigned)
          *value = kept_length(name, std::move(*value));
        // A script's font or language that cannot travel is left out on its own.
        const bool alone = attr.kind == KeptAttrKind::Language || attr.kind == KeptAttrKind::FontName;
        if (alone && !attr_value_ok(attr, *value)) continue;
        if (attr.kind == KeptAttrKind::OnOff) {
          const KeptOnOff flag = parse_kept_on_off(value);
          if (flag == KeptOnOff::Invalid) continue;
          pieces.push_back(std::string(attr.name) + (flag == KeptOnOff::On ? ":1" : ":0"));
        } else {
          pieces.push_back(std::string(attr.name) + ":" + *value);
        }
      }
      const std::string joined = join(pieces, ',');
      if (check_kept_value(*spec, joined) && border_has_val(name, joined)) {
        push_kept_entry(entries, name, name + "=" + joined);
      }
      break;
    }
    case KeptValueKind::StyleId: break;  // set by the reader, never read from an element
    case KeptValueKind::StylisticSets:
      if (std::none_of(entries.begin(), entries.end(),
                       [](const std::string& e) { return entry_name(e) == kStylisticSets; })) {
        entries.push_back(name);
      }
      break;
  }
  return true;
}

std::string parse_kept_properties(std::string_view text, KeptPlace place) {
  std::vector<std::string_view> admitted;
  std::vector<std::string_view> names;
  std::size_t count = 0;
  for (std::size_t from = 0; from <= text.size() && count < 64; ++count) {
    std::size_t at = text.find(';', from);
    if (at == std::string_view::npos) at = text.size();
    const std::string_view piece = text.substr(from, at - from);
    from = at + 1;

    const std::string_view name = entry_name(piece);
    const auto value = entry_value(piece);
    const KeptPropertySpec* spec = spec_by_name(name, place);
    if (!spec) continue;
    bool ok;
    if (spec->kind == KeptValueKind::OnOff || spec->kind == KeptValueKind::StylisticSets) {
      ok = !value || check_kept_value(*spec, *value);
    } else {
      ok = value && check_kept_value(*spec, *value) && border_has_val(name, *value);
    }
    if (!ok || std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
    admitted.push_back(piece);
  }
  std::string out;
  for (std::size_t k = 0; k < admitted.size(); ++k) {
    if (k > 0) out.push_back(';');
    out.append(admitted[k]);
  }
  return out;
}

// ---- Kept tokens: writing ------------------------------------------------------------

std::string write_kept_properties(std::string_view text, KeptPlace place, std::span<const std::string_view> names) {
  if (text.empty()) return {};
  const std::string clean = parse_kept_properties(text, place);
  const auto entries = split_text(clean, ';');
  std::string out;
  XmlWriter w(out);
  // Values passed the table's checks, so they hold nothing that needs escaping.
  for (std::string_view name : names) {
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](std::string_view e) { return !e.empty() && entry_name(e) == name; });
    if (entry == entries.end()) continue;
    const KeptPropertySpec* spec = spec_by_name(name, place);
    if (!spec) continue;
    const auto value = entry_value(*entry);
    const bool w14 = spec->element.starts_with("w14:");
    auto open_with_namespace = [&] {
      w.open(spec->element);
      if (w14) w.attr_raw("xmlns:w14", kW14Ns);
    };
    switch (spec->kind) {
      case KeptValueKind::OnOff:
        open_with_namespace();
        if (value) w.attr_raw(value_attribute(*spec), *value);
        w.close_empty();
        break;
      case KeptValueKind::StyleId: break;  // the paragraph writer names the style itself
      case KeptValueKind::Unsigned:
      case KeptValueKind::Signed:
      case KeptValueKind::Choice:
        if (!value) break;
        open_with_namespace();
        w.attr_raw(value_attribute(*spec), *value);
        w.close_empty();
        break;
      case KeptValueKind::Attributes:
        if (!value) break;
        w.open(spec->element);
        for (std::string_view piece : split_text(*value, ',')) {
          const std::size_t colon = piece.find(':');
          if (colon == std::string_view::npos) continue;
          w.attr_raw("w:" + std::string(piece.substr(0, colon)), piece.substr(colon + 1));
        }
        w.close_empty();
        break;
      case KeptValueKind::StylisticSets: {
        std::vector<std::string_view> sets;
        if (value) {
          for (std::string_view piece : split_text(*value, ',')) {
            if (piece.find(':') != std::string_view::npos) sets.push_back(piece);
          }
        }
        open_with_namespace();
        if (sets.empty()) {
          w.close_empty();
          break;
        }
        w.close();
        for (std::string_view piece : sets) {
          const std::size_t colon = piece.find(':');
          w.open("w14:styleSet");
          w.attr_raw("w14:id", piece.substr(0, colon));
          w.attr_raw("w14:val", piece.substr(colon + 1));
          w.close_empty();
        }
        w.end(spec->element);
        break;
      }
    }
  }
  return out;
}

std::string write_level_run_properties(std::string_view kept, bool vanish, std::string_view font) {
  static constexpr std::string_view kBefore[] = {"bCs", "iCs", "dstrike", "outline",
                                                 "shadow", "emboss", "imprint", "snapToGrid"};
  static constexpr std::string_view kAfter[] = {"webHidden", "color", "kern", "position", "sz", "effect",
                                                "bdr", "em", "specVanish", "oMath"};
  const std::string b = write_kept_properties(kept, KeptPlace::Run, kBefore);
  const std::string d = write_kept_properties(kept, KeptPlace::Run, kAfter);
  std::string a;
  const bool font_ok = !font.empty() && font.size() <= 40 && trim_white_space(font) == font &&
                       std::all_of(font.begin(), font.end(), [](char c) {
                         return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == ' ' || c == '-' || c == '.' || c == '_';
                       });
  if (font_ok) {
    XmlWriter w(a);
    w.open("w:rFonts");
    w.attr("w:ascii", font);
    w.attr("w:hAnsi", font);
    w.attr("w:hint", "default");
    w.close_empty();
  }
  if (a.empty() && b.empty() && d.empty() && !vanish) return {};
  std::string out = "<w:rPr>";
  out += a;
  out += b;
  if (vanish) out += "<w:vanish/>";
  out += d;
  out += "</w:rPr>";
  return out;
}

std::string join_kept(const std::vector<std::string>& tokens) {
  std::string out;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (k > 0) out.push_back(';');
    out += tokens[k];
  }
  return out;
}

}  // namespace quelt::docx
