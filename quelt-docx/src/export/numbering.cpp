/*
 * Builds the text of the numbering part in stages: write_numbering_part lays down the fixed lists
 * and the heading lists, then write_list_numbering and write_list_restarts take a finished text
 * and splice further definitions into it. The splicing searches for exact tags, so the helpers
 * that write a level, a w:abstractNum or a w:num and the code that looks for them must change
 * together. The collecting functions walk the document and return lists whose positions later
 * become ids, so their order must hold from collecting to writing. Every w:abstractNum has to
 * stand before the first w:num, which is why insertions go to two places.
 */
#include "export/numbering.hpp"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "export/root_xml.hpp"
#include "keep/keep.hpp"
#include "model/style_ids.hpp"
#include "model/value_texts.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// Empty parts keep their separator, so after splitting an entry's position still tells its level.
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

void replace_first(std::string& text, std::string_view what, std::string_view with) {
  std::size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

// Format and text go in without escaping, since the bullets are passed as ready character
// references. Each level indents by another 720: ilvl 2 gets left 2160 with hanging 360.
// write_list_numbering later searches for this numFmt, lvlText and lvlJc exactly as spelled here.
std::string fixed_level(int ilvl, std::string_view format, std::string_view text) {
  return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" +
         std::string(format) + "\"/><w:lvlText w:val=\"" + std::string(text) +
         "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" + std::to_string(720 * (ilvl + 1)) +
         "\" w:hanging=\"360\"/></w:pPr></w:lvl>";
}

std::string bullet_levels() {
  static constexpr std::string_view kBullets[] = {"&#8226;", "&#9702;", "&#9642;"};
  std::string out;
  for (int ilvl = 0; ilvl < 9; ++ilvl) out += fixed_level(ilvl, "bullet", kBullets[ilvl % 3]);
  return out;
}

// Only the outermost level takes the given format; deeper ones keep the cycle of three. With
// "upperRoman" the levels run upperRoman, lowerLetter, lowerRoman, decimal and so on, the fourth
// with the text "%4.".
std::string numbered_levels(std::string_view level0_format = {}) {
  static constexpr std::string_view kFormats[] = {"decimal", "lowerLetter", "lowerRoman"};
  std::string out;
  for (int ilvl = 0; ilvl < 9; ++ilvl) {
    std::string_view format = ilvl == 0 && !level0_format.empty() ? level0_format : kFormats[ilvl % 3];
    out += fixed_level(ilvl, format, "%" + std::to_string(ilvl + 1) + ".");
  }
  return out;
}

// The opening tag must hold the id and no other attribute, or write_list_numbering will not find
// the definition it copies.
std::string abstract_num(std::uint64_t id, std::string_view type, std::string_view levels) {
  return "<w:abstractNum w:abstractNumId=\"" + std::to_string(id) + "\"><w:multiLevelType w:val=\"" +
         std::string(type) + "\"/>" + std::string(levels) + "</w:abstractNum>";
}

std::string num(std::uint64_t id, std::uint64_t abstract_id) {
  return "<w:num w:numId=\"" + std::to_string(id) + "\"><w:abstractNumId w:val=\"" + std::to_string(abstract_id) +
         "\"/></w:num>";
}

// The children are appended in the order the schema fixes for w:lvl, with run properties last; a
// new element has to go in at its own place. An empty format becomes decimal.
std::string heading_level(int ilvl, const HeadingLevel& level) {
  std::string out = "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:start w:val=\"" +
                    std::to_string(level.start) + "\"/><w:numFmt w:val=\"" +
                    (level.fmt.empty() ? std::string("decimal") : escape_xml_text(level.fmt)) + "\"/>";
  // A restart value of 10 or more is left out, as is an absent one, which leaves Word's default
  // restart.
  if (level.restart && *level.restart < 10) out += "<w:lvlRestart w:val=\"" + std::to_string(*level.restart) + "\"/>";
  if (level.legal) out += "<w:isLgl/>";
  bool indented = level.left != 0 || level.hanging != 0;
  // A known suffix wins. Otherwise a positive hanging indent gives "tab", so the text lines up
  // with the indent, and anything else gives "space": left 720 with hanging 360 gives a tab, left
  // 720 with hanging 0 a space.
  std::string_view suffix = level.suff == "nothing" || level.suff == "space" || level.suff == "tab"
                                ? std::string_view(level.suff)
                            : indented && level.hanging > 0 ? std::string_view("tab")
                                                            : std::string_view("space");
  out += "<w:suff w:val=\"" + std::string(suffix) + "\"/>";
  out += "<w:lvlText w:val=\"" + escape_xml_text(level.text) + "\"/>";
  std::string_view jc = level.jc == "left" || level.jc == "right" || level.jc == "center" ? std::string_view(level.jc)
                                                                                        : std::string_view("left");
  out += "<w:lvlJc w:val=\"" + std::string(jc) + "\"/>";
  out += "<w:pPr>";
  // Negative values are written as 0. A level with neither value gets explicit zeros instead of no
  // w:ind.
  if (indented)
    out += "<w:ind w:left=\"" + std::to_string(std::max(level.left, 0)) + "\" w:hanging=\"" +
           std::to_string(std::max(level.hanging, 0)) + "\"/>";
  else
    out += "<w:ind w:left=\"0\" w:firstLine=\"0\"/>";
  out += "</w:pPr>";
  out += write_level_run_properties(level.kept, false, "");
  out += "</w:lvl>";
  return out;
}

// Reads the bytes as unsigned, so those above 127 still index the digit table correctly. The
// result holds only 0-9 and a-f and so cannot collide with the '|' and '#' of a signature: '|'
// itself becomes "7c".
std::string hex_of(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Undoes hex_of and expects its output: lower-case digits in pairs. "7c" gives 7 * 16 + 12 = 124,
// which is '|'. A single digit left at the end is ignored.
std::string unhex(std::string_view text) {
  auto digit = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out += static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1]));
  return out;
}

struct LevelNumber {
  std::string format;  // a plain Word format
  std::string custom;  // a custom format's pattern ("0001, 0002, ..."), format then "decimal"
  std::string text;
};

// "format:text" of a level: a format of letters only, or "custom=" and its pattern; a
// level text of at most 256 bytes.
std::optional<LevelNumber> level_number(std::string_view entry) {
  // The first colon divides the entry, so the level text may hold more of them: "decimal:%1:" has
  // the format decimal and the text "%1:". The limit of 72 bytes before the colon includes
  // "custom=", which leaves 65 for a pattern.
  const std::size_t colon = entry.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 72 || entry.size() - colon - 1 > 256) return std::nullopt;
  std::string_view format = entry.substr(0, colon);
  LevelNumber out;
  out.text = std::string(entry.substr(colon + 1));
  if (format.starts_with("custom=")) {
    out.custom = std::string(format.substr(7));
    if (out.custom.empty()) return std::nullopt;
    out.format = "decimal";
    return out;
  }
  // Word's names are letters with a digit or two ("hebrew2", "decimalFullWidth2").
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(format[0])) return std::nullopt;
  for (char c : format)
    if (!letter(c) && !(c >= '0' && c <= '9')) return std::nullopt;
  out.format = std::string(format);
  return out;
}

// Sets the level's format and level text in one written w:lvl.
void apply_level_number(std::string& piece, const LevelNumber& number) {
  // Without a complete w:numFmt the piece stays as it was, level text included.
  std::size_t at = piece.find("<w:numFmt ");
  std::size_t end = at == std::string::npos ? at : piece.find("/>", at);
  if (end == std::string::npos) return;
  std::string format = "<w:numFmt w:val=\"" + number.format + "\"/>";
  // A reader that knows w14 takes the custom pattern; others fall back to the plain decimal
  // format.
  if (!number.custom.empty())
    format = "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:numFmt w:val=\"custom\" w:format=\"" +
             escape_xml_text(number.custom) + "\"/></mc:Choice><mc:Fallback>" + format + "</mc:Fallback></mc:AlternateContent>";
  piece.replace(at, end + 2 - at, format);
  constexpr std::string_view kText = "<w:lvlText w:val=\"";
  std::size_t value = piece.find(kText);
  if (value == std::string::npos) return;
  value += kText.size();
  std::size_t quote = piece.find('"', value);
  if (quote != std::string::npos) piece.replace(value, quote - value, escape_xml_text(number.text));
}

// Trailing entries for which `blank` holds are dropped.
void drop_trailing(std::vector<std::string>& list, bool (*blank)(const std::string&)) {
  while (!list.empty() && blank(list.back())) list.pop_back();
}

// Visits blocks in document order, a list before anything nested in its block. The table's order
// decides the ids, so a changed walk gives lists other ids.
void collect_instances(const std::vector<Block>& blocks, std::vector<ListVariant>& table,
                       std::unordered_set<std::string>& seen) {
  for (const auto& block : blocks) {
    if (block.kind == "list") {
      ListVariant variant = list_variant_of(block);
      // The key is recorded last, only for a variant that departs from the fixed lists and still
      // finds room. A list met after the table is full gets no definition here.
      if ((variant.hiddenLevels != 0 || !variant.signature.empty()) && table.size() < kMaxListVariants &&
          seen.insert(list_variant_key(variant)).second)
        table.push_back(std::move(variant));
    }
    for (const auto& rows : {&block.head, &block.rows})
      for (const auto& row : *rows)
        for (const auto& cell : row) collect_instances(cell.blocks, table, seen);
    collect_instances(block.blocks, table, seen);
  }
}

}  // namespace

// The pointers refer into the document, which must outlive them and keep these vectors unchanged.
// If headingNumbers does not have six levels, the other lists are not looked at either.
std::vector<const std::vector<HeadingLevel>*> collect_heading_level_sets(const Document& doc) {
  std::vector<const std::vector<HeadingLevel>*> sets;
  if (doc.headingNumbers.size() != 6) return sets;
  sets.push_back(&doc.headingNumbers);
  for (const auto& list : doc.headingLists)
    if (list.size() == 6 && sets.size() < kMaxHeadingNumIds) sets.push_back(&list);
  return sets;
}

// Only top-level blocks are visited. A heading with numbering off, or a start outside 0 to 100000,
// yields no restart and uses up no id.
std::vector<HeadingRestart> collect_heading_restarts(const Document& doc) {
  std::vector<HeadingRestart> restarts;
  std::size_t sets = collect_heading_level_sets(doc).size();
  if (sets == 0) return restarts;
  // Sets and restarts share one id range, so each set leaves one restart fewer.
  std::size_t room = kMaxHeadingNumIds - sets;
  for (const auto& block : doc.blocks) {
    if (restarts.size() >= room) break;
    if (block.numberOff) continue;
    const std::uint32_t n = heading_style_level(block.style).value_or(0);
    if (n == 0 || !block.numberAt || *block.numberAt < 0 || *block.numberAt > 100000) continue;
    HeadingRestart restart;
    // numberList counts from 0 and is clamped to the last set: with two sets, 5 becomes 1. A
    // numberLevel outside 1 to 6 gives way to the level of the heading's style.
    restart.set = static_cast<std::uint32_t>(std::min<std::size_t>(sets - 1, block.numberList));
    restart.level = block.numberLevel >= 1 && block.numberLevel <= 6 ? block.numberLevel : n;
    restart.start = *block.numberAt;
    restarts.push_back(restart);
  }
  return restarts;
}

// The kind is the numId of the fixed list the block resembles, and kind - 1 is that list's
// abstractNumId. An ordered list with an unlisted format counts as decimal, kind 2.
ListVariant list_variant_of(const Block& list) {
  ListVariant variant;
  if (!list.ordered) variant.kind = 1;
  else if (list.listFormat == "lowerLetter") variant.kind = 3;
  else if (list.listFormat == "upperLetter") variant.kind = 4;
  else if (list.listFormat == "lowerRoman") variant.kind = 5;
  else if (list.listFormat == "upperRoman") variant.kind = 6;
  else variant.kind = 2;
  // One item with a hidden marker hides it for its whole level. Levels past 8 share bit 8, so an
  // item at level 12 sets the value 256.
  for (const auto& item : list.items)
    if (item.markerHidden) variant.hiddenLevels |= static_cast<std::uint16_t>(1u << std::min<std::uint32_t>(item.level, 8));
  variant.signature = list_level_override_text(list);
  return variant;
}

// Returns text that serves both as part of a variant's identity and as the source
// write_list_numbering reads back, so the two must agree on its shape. Entries past the ninth
// level are ignored, and one that does not parse becomes empty but keeps its place.
std::string list_level_override_text(const Block& list) {
  std::vector<std::string> layouts, kept, marks;
  for (std::size_t i = 0; i < list.levelMarks.size() && i < 9; ++i)
    layouts.push_back(parse_level_mark(list.levelMarks[i]) ? list.levelMarks[i] : std::string());
  // Blank levels at the end are dropped so that lists differing only there get the same signature
  // and share a definition. A layout of "::" counts as blank too.
  drop_trailing(layouts, [](const std::string& s) { return s.empty() || s == "::"; });
  for (std::size_t i = 0; i < list.levelKept.size() && i < 9; ++i)
    kept.push_back(parse_kept_properties(list.levelKept[i], KeptPlace::Run));
  drop_trailing(kept, [](const std::string& s) { return s.empty(); });
  for (std::size_t i = 0; i < list.levelBullets.size() && i < 9; ++i)
    marks.push_back(parse_level_bullet(list.levelBullets[i]) ? list.levelBullets[i] : std::string());
  drop_trailing(marks, [](const std::string& s) { return s.empty(); });
  // Level numbers are hex-coded: their level texts may hold any separator.
  std::vector<std::string> numbers;
  for (std::size_t i = 0; i < list.levelNumbers.size() && i < 9; ++i)
    numbers.push_back(level_number(list.levelNumbers[i]) ? hex_of(list.levelNumbers[i]) : std::string());
  drop_trailing(numbers, [](const std::string& s) { return s.empty(); });
  // Layouts alone are written without '#'. Otherwise the groups are layouts, kept properties,
  // bullets and, if present, numbers: the single number "decimal:%1)" gives
  // "###646563696d616c3a253129", with three empty groups before it.
  if (kept.empty() && marks.empty() && numbers.empty()) return join(layouts, "|");
  std::string out = join(layouts, "|") + "#" + join(kept, "|") + "#" + join(marks, "|");
  if (!numbers.empty()) out += "#" + join(numbers, "|");
  return out;
}

// The keys already in the table are loaded first, so repeated calls over different blocks can
// extend one table. Earlier entries keep their positions and with them their ids.
void collect_numbering_instances(const std::vector<Block>& blocks, std::vector<ListVariant>& table) {
  std::unordered_set<std::string> seen;
  for (const auto& variant : table) seen.insert(list_variant_key(variant));
  collect_instances(blocks, table, seen);
}

// Every set must have at least six levels, as collect_heading_level_sets ensures; they are indexed
// without a check.
std::string write_numbering_part(const std::vector<const std::vector<HeadingLevel>*>& sets,
                                 const std::vector<HeadingRestart>& restarts) {
  std::string text(kXmlDeclaration);
  text += "<w:numbering";
  text += kDocumentNamespaces;
  text += ">";
  text += abstract_num(0, "hybridMultilevel", bullet_levels());
  text += abstract_num(1, "hybridMultilevel", numbered_levels());
  static constexpr std::string_view kLevel0[] = {"lowerLetter", "upperLetter", "lowerRoman", "upperRoman"};
  // Definitions 2 to 5 differ in their outermost format, and nums 3 to 6 below point to them, each
  // to the id one lower. list_variant_of relies on the same order.
  for (int n = 2; n <= 5; ++n) text += abstract_num(n, "hybridMultilevel", numbered_levels(kLevel0[n - 2]));
  text += num(1, 0);
  text += num(2, 1);
  for (int n = 3; n <= 6; ++n) text += num(n, n - 1);
  text += "</w:numbering>";
  // Without a set there is nothing a restart could refer to, so restarts are left out as well.
  if (sets.empty()) return text;

  std::string abstracts, nums;
  std::uint64_t count = sets.size();
  for (std::uint64_t s = 0; s < count; ++s) {
    std::string levels;
    for (int ilvl = 0; ilvl < 6; ++ilvl) levels += heading_level(ilvl, (*sets[s])[ilvl]);
    // A set describes six levels, but the definition needs nine. The last three are made up as
    // plain decimals showing just their own number, such as "%7".
    for (int ilvl = 6; ilvl < 9; ++ilvl) {
      HeadingLevel made;
      made.fmt = "decimal";
      made.text = "%" + std::to_string(ilvl + 1);
      made.start = 1;
      levels += heading_level(ilvl, made);
    }
    abstracts += abstract_num(kHeadingNumIdBase + s, "multilevel", levels);
    nums += num(kHeadingNumIdBase + s, kHeadingNumIdBase + s);
  }
  // Restart ids follow those of the sets. With two sets, at the base and base + 1, the third
  // restart (k = 2) gets base + 4. A heading must refer to its num by this same count.
  for (std::uint64_t k = 0; k < restarts.size(); ++k) {
    const auto& restart = restarts[k];
    std::uint64_t set = std::min<std::uint64_t>(restart.set, count - 1);
    // The num points to its set's definition and overrides only the start of one level;
    // restart.level counts from 1 and w:ilvl from 0, hence the - 1.
    nums += "<w:num w:numId=\"" + std::to_string(kHeadingNumIdBase + count + k) + "\"><w:abstractNumId w:val=\"" +
            std::to_string(kHeadingNumIdBase + set) + "\"/><w:lvlOverride w:ilvl=\"" +
            std::to_string(restart.level - 1) + "\"><w:startOverride w:val=\"" + std::to_string(restart.start) +
            "\"/></w:lvlOverride></w:num>";
  }
  // The definitions go before the first fixed num and the heading nums after the last.
  text.insert(text.find("<w:num w:numId=\"1\">"), abstracts);
  text.insert(text.rfind("</w:numbering>"), nums);
  return text;
}

// Each variant becomes a full copy of the fixed definition it resembles, altered level by level.
// The text must come from write_numbering_part, since its tags are what is searched for.
std::string write_list_numbering(std::string text, const std::vector<ListVariant>& table) {
  if (table.empty()) return text;
  std::string abstracts, nums;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ListVariant& entry = table[i];
    std::string open = "<w:abstractNum w:abstractNumId=\"" + std::to_string(entry.kind - 1) + "\">";
    std::size_t start = text.find(open);
    if (start == std::string::npos) continue;
    start += open.size();
    std::size_t stop = text.find("</w:abstractNum>", start);
    if (stop == std::string::npos) continue;
    // This view points into the text, so new definitions and nums are gathered aside and inserted
    // only after the loop.
    std::string_view base = std::string_view(text).substr(start, stop - start);

    auto groups = split_text(entry.signature, '#');
    auto list_of = [&](std::size_t g) {
      return g < groups.size() && g < 3 ? split_text(groups[g], '|') : std::vector<std::string_view>{};
    };
    auto layouts = list_of(0), kept = list_of(1), marks = list_of(2);
    auto numbers = groups.size() > 3 ? split_text(groups[3], '|') : std::vector<std::string_view>{};
    // An empty first group means no layouts at all, so parse_level_mark is not asked about an
    // empty entry.
    if (groups.size() > 0 && groups[0].empty()) layouts.clear();

    std::string body;
    std::size_t level = 0, at = 0;
    // Each piece runs up to its closing tag, which is left off so that run properties can be added
    // before it. The first piece also carries the w:multiLevelType that precedes the levels.
    for (std::size_t end; (end = base.find("</w:lvl>", at)) != std::string_view::npos; ++level) {
      std::string piece(base.substr(at, end - at));
      at = end + 8;
      if (level < layouts.size())
        if (auto layout = parse_level_mark(layouts[level])) {
          // Restart and suffix have to stand before w:lvlText, in this order.
          std::string insert;
          if (layout->restart) insert += "<w:lvlRestart w:val=\"" + std::to_string(*layout->restart) + "\"/>";
          if (!layout->suffix.empty()) insert += "<w:suff w:val=\"" + layout->suffix + "\"/>";
          std::size_t text_at = piece.find("<w:lvlText");
          if (text_at != std::string::npos) piece.insert(text_at, insert);
          if (!layout->justification.empty())
            replace_first(piece, "<w:lvlJc w:val=\"left\"/>", "<w:lvlJc w:val=\"" + layout->justification + "\"/>");
        }
      // Numbers are applied before bullets, because the bullet test below looks at the format the
      // level has by then. A level turned from bullet to decimal keeps its number text and ignores
      // any mark.
      if (level < numbers.size() && !numbers[level].empty())
        if (auto number = level_number(unhex(numbers[level]))) apply_level_number(piece, *number);
      std::string font;
      if (level < marks.size() && piece.find("<w:numFmt w:val=\"bullet\"/>") != std::string::npos)
        if (auto mark = parse_level_bullet(marks[level])) {
          constexpr std::string_view kText = "<w:lvlText w:val=\"";
          std::size_t value = piece.find(kText);
          if (value != std::string::npos) {
            value += kText.size();
            std::size_t quote = piece.find('"', value);
            if (quote != std::string::npos) piece.replace(value, quote - value, hex_character_references(mark->first));
          }
          font = mark->second;
        }
      bool hidden = level < 16 && (entry.hiddenLevels >> level) & 1u;
      std::string_view kept_level = level < kept.size() ? kept[level] : std::string_view();
      body += piece;
      // Run properties are the last child of a level, so they are added just before the closing
      // tag. Hidden markers and the bullet's font are passed on here as well.
      body += write_level_run_properties(kept_level, hidden, font);
      body += "</w:lvl>";
    }
    body += base.substr(at);
    // The id comes from the table index, not from a count of what was written, so an entry skipped
    // above leaves a gap and the later ones keep their ids.
    std::uint64_t id = kListVariantBase + i;
    abstracts += "<w:abstractNum w:abstractNumId=\"" + std::to_string(id) + "\">" + body + "</w:abstractNum>";
    nums += num(id, id);
  }
  std::size_t first_num = text.find("<w:num w:numId=\"1\">");
  if (first_num == std::string::npos) return text;
  text.insert(first_num, abstracts);
  text.insert(text.rfind("</w:numbering>"), nums);
  return text;
}

std::string write_list_restarts(std::string text, const std::vector<ListRestart>& restarts) {
  std::size_t end = text.rfind("</w:numbering>");
  if (restarts.empty() || end == std::string::npos) return text;
  std::string nums;
  for (const auto& restart : restarts) {
    std::string id = std::to_string(restart.numId);
    std::string key = "<w:num w:numId=\"" + id + "\">";
    // The key includes the closing quote, so 100 does not match 1000. When two restarts have the
    // same id, the first one counts.
    if (text.find(key) != std::string::npos || nums.find(key) != std::string::npos) continue;
    nums += key + "<w:abstractNumId w:val=\"" + std::to_string(restart.abstractNumId) +
            "\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"" + std::to_string(restart.start) +
            "\"/></w:lvlOverride>";
    // Entry i belongs to level i + 1, since level 0 has its own start. Zero or less means no
    // override: {0, 3} writes only level 2 with start 3.
    for (std::size_t i = 0; i < restart.deeper.size() && i < 8; ++i)
      if (restart.deeper[i] > 0)
        nums += "<w:lvlOverride w:ilvl=\"" + std::to_string(i + 1) + "\"><w:startOverride w:val=\"" +
                std::to_string(restart.deeper[i]) + "\"/></w:lvlOverride>";
    nums += "</w:num>";
  }
  text.insert(end, nums);
  return text;
}

// Decodes the text as UTF-8: the lead byte gives the length and first bits, each following byte
// adds six. The bytes E2 80 A2 give 2, then 80, then 2022 in hex, written as "&#x2022;". The inner
// loop stops at the end of the text even if a sequence is cut short.
std::string hex_character_references(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = c;
    std::size_t len = 1;
    if (c >= 0xF0) cp = c & 0x07, len = 4;
    else if (c >= 0xE0) cp = c & 0x0F, len = 3;
    else if (c >= 0xC0) cp = c & 0x1F, len = 2;
    for (std::size_t k = 1; k < len && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += len;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "&#x%X;", cp);
    out += buffer;
  }
  return out;
}

}  // namespace quelt::docx
