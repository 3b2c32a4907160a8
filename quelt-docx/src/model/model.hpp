// The interchange model: one tree of plain records (a `Document` holding `Block`s that
// hold `Run`s, and 29 smaller records) that stands between the editor page and the Word
// format, with its JSON reading and writing, deep copies and prints.
//
// Every record is read and written by one set of rules, driven by one description per
// record (model/desc.hpp): members in declaration order, each with its JSON key, its
// kind, whether it is required and whether the writer leaves it out when empty.
//
// Reading (`x_from_json`, `x_from_json_array`, `x_from_value`) works on a parsed JSON value.
// Failures are one sentence from five templates: "missing field `k`", "duplicate field `k`",
// "invalid type: D, expected E", "invalid value: D, expected E", "invalid length N, expected E".
// Writing (`x_to_json`) appends compact JSON, keys in declaration order, 32-bit floats in
// their shortest form, non-finite floats as null; it cannot fail.
//
// Limits against hostile input: blocks nest at most `kMaxBlockDepth` deep (blocks in
// blocks, in cells, ...: "recursion limit exceeded"); the records of one reading take at
// most `kMaxRecordBytes` ("document too large: ..."), since a few bytes of JSON (`["p"]`)
// make a record of kilobytes; a list reserves ahead at most 1 MiB of elements, whatever
// length its array has. JSON text is parsed with the JSON reader's depth limit (128).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/compact.hpp"
#include "quelt-json/src/json.hpp"

namespace quelt::docx {

inline constexpr int kMaxBlockDepth = 64;
inline constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 30;

using TextPair = std::pair<std::string, std::string>;
using RowKept = std::pair<std::uint32_t, std::string>;

// ---------------------------------------------------------------- pictures and placement

// Rotation (1/60000 degree, clockwise) and mirroring of a picture.
struct Turn {
  std::int32_t rot = 0;
  bool flipH = false;
  bool flipV = false;
  bool operator==(const Turn&) const = default;
};

// A picture inside a line of text (the `picture` of a `Run`).
struct Picture {
  std::string mime;                                 // required
  std::string data;                                 // required, base64
  float widthPx = 0;
  float heightPx = 0;
  std::string alt;
  std::optional<std::array<std::int32_t, 4>> crop;  // left, top, right, bottom
  std::optional<Turn> turn;
  std::string preview;
  std::optional<std::array<std::int32_t, 4>> effect;  // Word's effect extent in EMU: left, top, right, bottom
  // The picture's outline (a:ln in its pic:spPr): six hex digits and its width in CSS pixels;
  // empty: none. A picture block keeps it in boxLine and boxLineWidth.
  std::string line;
  std::optional<float> lineWidth;
  bool operator==(const Picture&) const = default;
};

// One axis of a wrap: measured from, aligned, or offset in CSS px.
struct Pos {
  std::string from;
  std::string align;
  double offset = 0;
  bool operator==(const Pos&) const = default;
};

// How text flows around a floating object and where it is anchored.
struct Wrap {
  std::string mode;  // required
  std::string side;
  std::array<double, 4> dist{};  // top, bottom, left, right
  Pos h;
  Pos v;
  std::string extra;  // Word's other anchor settings, as JSON text
  bool operator==(const Wrap&) const = default;
};

// How a page number is set in a header or footer drawing that holds only that number.
struct PageBox {
  std::string align;
  std::string valign;
  float sizePt = 0;
  std::string color;
  bool bold = false;
  bool operator==(const PageBox&) const = default;
};

// ---------------------------------------------------------------- kept Word data

// One package part (or one file of a kept drawing) carried unchanged.
struct KeptPart {
  std::string name;  // required
  std::string contentType;
  std::string data;  // required, base64
  bool operator==(const KeptPart&) const = default;
};

// One relationship of the package or of the main document part to a kept part.
struct KeptRel {
  std::string from;    // required: "package" or "document"
  std::string id;      // required
  std::string type;    // required
  std::string target;  // required
  bool operator==(const KeptRel&) const = default;
};

// One relationship of a kept drawing's XML.
struct ShapeRel {
  std::string id;      // required
  std::string type;    // required
  std::string target;  // required
  bool external = false;
  bool operator==(const ShapeRel&) const = default;
};

// A drawing or chart part kept from Word, with its relationships, media and a preview.
struct Shape {
  std::string id;
  std::string xml;
  std::vector<ShapeRel> rels;
  std::vector<KeptPart> media;
  std::string svg;
  bool operator==(const Shape&) const = default;
};

// A chart as a small table of texts.
struct Chart {
  std::string type;  // required
  std::string title;
  std::vector<std::string> columns;            // required
  std::vector<std::vector<std::string>> rows;  // required
  // The points the file holds when rows are only those drawn of them (the file's part keeps all).
  std::optional<std::int64_t> rowsInFile;
  bool operator==(const Chart&) const = default;
};

// Word's document protection.
struct Protection {
  std::string edit;
  bool enforced = false;
  std::vector<TextPair> kept;
  bool operator==(const Protection&) const = default;
};

// Word's settings part as it came.
struct KeptSettings {
  std::vector<TextPair> attrs;
  std::vector<TextPair> items;
  bool operator==(const KeptSettings&) const = default;
};

// ---------------------------------------------------------------- runs

// Where a citation points inside one cited work.
struct Locator {
  std::string locator;  // required
  std::string label;
  bool operator==(const Locator&) const = default;
};

// A stretch of text with its marks, or one inline object.
struct Run {
  std::string text;
  bool br = false;
  bool b = false;
  bool i = false;
  bool u = false;
  bool strike = false;
  bool sup = false;
  bool sub = false;
  bool mono = false;
  Text color;
  Text highlight;
  Text lang;
  bool noProof = false;
  bool hidden = false;
  bool rtl = false;
  // The paragraph's own end, inserted, deleted or moved (`change`); no text, the paragraph's last run.
  bool paraMark = false;
  Text kept;
  bool caps = false;
  bool smallCaps = false;
  float sizePt = 0;
  Text font;
  Text link;
  Text noteId;
  Text math;
  Text omml;
  Text xref;
  Text xrefShow;
  Text change;
  Vec<std::string> comments;
  Text field;
  Boxed<Picture> picture;
  Text cite;
  std::map<std::string, Locator> citeLocators;  // keys in byte order
  Text citeOriginal;
  Text citeShown;
  Text citePrint;
  Text citeData;
  Text sdt;
  Text sdtPr;
  Text mark;
  Text fld;
  Text fldCode;
  Text fldForm;
  // The underline's own colour, six hex digits; empty: the text's.
  Text underlineColor;
  bool operator==(const Run&) const = default;
};

// ---------------------------------------------------------------- parts of blocks

// One tab stop (position in twips).
struct TabStop {
  std::int32_t pos = 0;
  std::string kind;
  std::string leader;
  bool operator==(const TabStop&) const = default;
};

// One entry of a list or of a kept reference list.
struct Item {
  std::vector<Run> runs;
  std::uint32_t level = 0;
  std::optional<float> spaceBeforePt;
  std::optional<float> spaceAfterPt;
  std::string lineHeight;
  std::optional<float> indentPt;
  std::optional<float> hangPt;
  std::string style;
  bool markerHidden = false;
  bool noLineNumbers = false;
  std::vector<TabStop> tabs;
  bool rtl = false;
  std::string kept;
  // Heading numbering, not in JSON: the DOCX reader's 1-based index of the numbered
  // paragraph this item was read from; 0 none.
  std::uint32_t paragraphIndex = 0;
  // In a list the page says was edited in some of its items (its range see
  // `Block::sourceFrom`), which pair in order with the paragraphs of that range: 1 the item
  // reads as it came, 2 only the text of its runs changed, 3 its content changed and its own
  // properties read as they came; 0 edited, or a list that is not.
  std::uint32_t sourceState = 0;
  bool operator==(const Item&) const = default;
};

// One content control around a table row or cell.
struct SdtLayer {
  std::string id;
  std::string pr;
  bool operator==(const SdtLayer&) const = default;
};

// A font's class as the Word file's font table gives it, for a font the page may not have.
struct FontClass {
  std::string name;
  std::string kind;  // "monospace", "sans-serif" or "serif"
  std::string alt;   // the face Word sets in its place when it lacks it (w:altName)
  // What the font table says of the face, as read, so that a save can say it again:
  // w:charset (two hex digits), w:family, w:pitch and w:panose1 (twenty hex digits).
  std::string charset;
  std::string family;
  std::string pitch;
  std::string panose;
  bool operator==(const FontClass&) const = default;
};

// One line of a kept Word contents list.
struct TocLine {
  std::uint32_t level = 0;
  std::string text;
  std::string anchor;
  std::string pageref;
  bool breakBefore = false;
  // The line's own tab stops as Word gave them (empty: the writer's own), and whether its
  // text before the page number is bold.
  std::vector<TabStop> tabs;
  bool bold = false;
  bool operator==(const TocLine&) const = default;
};

// One level of a heading numbering.
struct HeadingLevel {
  std::string fmt;
  std::string text;
  std::int64_t start = 0;
  bool legal = false;
  std::int32_t left = 0;
  std::int32_t hanging = 0;
  std::string jc;
  std::string suff;
  std::optional<std::uint32_t> restart;
  std::string kept;
  bool operator==(const HeadingLevel&) const = default;
};

struct Block;

// One table cell: runs, or blocks when it holds more than one paragraph.
struct Cell {
  std::vector<Run> runs;
  bool head = false;
  std::string align;
  std::uint32_t colspan = 0;
  std::uint32_t rowspan = 0;
  std::string shade;
  std::vector<std::int32_t> margins;
  std::vector<std::string> borders;
  std::vector<std::vector<std::string>> underBorders;
  // A merged-down cell's rows below its first, each with its own vertical alignment ("",
  // "center", "bottom"), where Word's file gave one of them another than the cell's.
  std::vector<std::string> underValign;
  // Its rows' own shading fills ("" none), where the file gave one of them another than the
  // cell's; without them each row states the cell's, as Word writes a merged cell.
  std::vector<std::string> underShade;
  std::string valign;
  bool noWrap = false;
  bool hideMark = false;
  std::string textDirection;
  std::string kept;
  // Word's tracked changes kept as read, given back to Word as changes though the editor
  // does not draw them: the cell's w:cellIns, w:cellDel, w:cellMerge and w:tcPrChange; on
  // a row's first cell the row's w:ins, w:del and w:trPrChange; on the table's first the
  // table's w:tblPrChange and w:tblGridChange.
  std::string rev;
  std::string ragged;
  std::vector<Block> blocks;
  std::vector<SdtLayer> sdtWrap;
  bool operator==(const Cell&) const;
};

// The Word numbering a heading paragraph had; only the DOCX reader holds it, JSON never.
struct WordNumbering {
  std::string abstractId;
  std::string numId;
  std::string numberText;
  std::vector<HeadingLevel> levels;  // the list's first six levels
  std::uint32_t level = 0;
  std::string lang;  // the language its number's words are spelt in; "" English
  bool operator==(const WordNumbering&) const = default;
};

// ---------------------------------------------------------------- blocks

// One block of a flow; `kind` says which, each kind uses its own members.
struct Block {
  std::string kind;  // required
  std::string style;
  Text align;
  float indentEm = 0;
  std::optional<std::uint32_t> outline;
  bool keepNext = false;
  bool keepTogether = false;
  bool noLineNumbers = false;
  bool noWidowControl = false;
  // Flags kept together, where they cost no room.
  bool rtl = false;
  bool tableRtl = false;
  bool ordered = false;
  bool numberOff = false;
  // A rule's line width in eighths of a point, as Word gives it (0: the editor's own).
  std::uint16_t ruleEighths = 0;
  // The right indent in twips (0: none); beside ruleEighths, where it costs no room.
  std::int16_t indentRightTwips = 0;
  Vec<TabStop> tabs;
  Text kept;
  std::vector<Run> runs;
  std::int64_t start = 0;
  Text bulletMime;
  Text bulletData;
  Text listFormat;
  Vec<std::string> levelMarks;
  Vec<std::string> levelKept;
  Vec<std::string> levelBullets;
  Vec<Item> items;
  Vec<std::vector<Cell>> head;
  Vec<std::vector<Cell>> rows;
  Text mime;
  Text data;
  Text alt;
  float widthPx = 0;
  float heightPx = 0;
  Boxed<Wrap> wrap;
  Boxed<std::array<std::int32_t, 4>> crop;
  Boxed<Turn> turn;
  Text preview;
  Text tex;
  Text omml;
  std::uint32_t count = 0;
  float gapMm = 0;
  Text sidebar;
  std::uint32_t sideBlocks = 0;
  float sideWidthPct = 0;
  std::vector<Block> blocks;
  Text section;
  std::optional<float> spaceBeforePt;
  std::optional<float> spaceAfterPt;
  Text lineHeight;
  std::optional<float> firstLinePt;
  Boxed<Chart> chart;
  Text spaceAuto;
  std::optional<std::int64_t> numberAt;
  std::uint32_t numberList = 0;
  std::uint32_t numberLevel = 0;
  std::uint32_t numberStep = 0;
  // The body children of the Word file this top-level block came from: `sourceFrom` up
  // to `sourceTo` (not included), shared by `sourceCount` blocks in a row when several
  // came from them together (0: this one alone; 1: see `sourceCount`). `sourceTo` 0: none,
  // the block is written from the model; only a block the editor left as it came has one
  // (or, with a count of 1, one whose own properties are as they came). While the
  // reader reads, `sourceTo` is the last child a block took from, plus one. (The three
  // fill room the members before them leave.)
  std::uint32_t sourceFrom = 0;
  Text borderColor;
  Vec<std::uint32_t> colWidths;
  Vec<std::uint32_t> rowHeights;
  std::int32_t tableIndent = 0;
  std::uint32_t sourceTo = 0;
  Vec<std::int32_t> cellMargins;
  Vec<std::uint32_t> rowExact;
  Text tableWidth;
  Text tableLayout;
  std::optional<std::uint32_t> tableLook;
  Vec<TextPair> tableFloat;
  Vec<std::uint32_t> rowNoSplit;
  Vec<RowKept> rowKept;
  Text tableKept;
  Text tableCaption;
  Text tableDescription;
  Text tableStyle;
  Text tableStyleBorder;
  Vec<std::string> tableBorders;
  Vec<std::vector<SdtLayer>> rowSdt;
  Text id;
  Text captionKind;
  std::uint32_t levels = 0;
  bool unpopulated = false;
  bool tocBreakEnd = false;
  bool rule = false;  // among the flags, where it costs no room
  // A text box whose lines do not wrap: it grows in width to its longest line (kept among
  // the flags, where it costs no room).
  bool boxNoWrap = false;
  // A paragraph the page says was edited (see `sourceFrom`) whose runs read with the looks
  // they came with: only their text changed, which the writer can put into the file's own
  // runs (among the flags, where it costs no room).
  bool sourceLooks = false;
  // A block inside a section's columns that a column break stands before: it begins the next
  // column (among the flags, where it costs no room).
  bool columnBreak = false;
  // A paragraph the page says was edited whose own properties changed: the paragraph's
  // properties as they read when the file was opened (its runs left out), which the writer
  // holds against the edited ones to change just those in the file's own.
  Boxed<Block> sourceProps;
  Text tocInstr;
  Vec<TocLine> tocLines;
  Text tocPrint;
  Text tocPlaceholder;
  Text sdt;
  Text sdtPr;
  Text bibOriginal;
  Vec<Item> bibItems;
  Text bibPrint;
  Vec<std::string> tocMarks;
  Boxed<Shape> shape;
  Boxed<Shape> chartPart;
  Boxed<PageBox> pageBox;
  // Not in JSON: the DOCX reader's Word numbering of a heading paragraph.
  Boxed<WordNumbering> wordNumbering;
  // List numbering: each level's Word format and level text as "format:text" (a custom
  // format as "custom=0001, 0002, ...:text"), "" where the editor's own level serves.
  Vec<std::string> levelNumbers;
  // A numbered list whose first item sits deeper than level 0 and goes on counting an
  // earlier list: per level from 0, the number that item shows there (0: the level's
  // own start), trailing zeros dropped. Level 0 of a list that begins on level 0 is `start`.
  Vec<std::int64_t> levelStarts;
  // A text box's size against its text: "" its height follows the text (Word's shape fitted
  // to its text, and the editor's own boxes), "fixed" it keeps its width and height.
  Text boxFit;
  // A text box's inner margins, left, top, right, bottom in CSS pixels; empty: the editor's own.
  Vec<float> boxInsets;
  // A Word text box's own paint: its fill and its outline as six hex digits or "none", the
  // outline's width in CSS pixels, and where its text stands in its height ("ctr", "b"; ""
  // the top). An empty fill and outline: the editor's own look.
  Text boxFill;
  Text boxLine;
  std::optional<float> boxLineWidth;
  Text boxAnchor;
  // Heading numbering, not in JSON: the DOCX reader's 1-based index of the numbered
  // Caption paragraph this block was read from; 0 none.
  std::uint32_t paragraphIndex = 0;
  // See `sourceFrom`. 1, which the reader never gives: a paragraph whose content was
  // edited while its own properties read as they came; its range names its one source
  // paragraph, whose properties it keeps.
  std::uint32_t sourceCount = 0;
  // A paragraph's shading, six hex digits (Word's w:pPr w:shd); empty: none.
  Text shade;
  // Defined in model/model.cpp: clang 16 crashes on a defaulted comparison of this
  // self-containing record when every includer instantiates it.
  bool operator==(const Block&) const;
};


// ---------------------------------------------------------------- pages and sections

// Paper, margins (top, right, bottom, left, in mm) and orientation.
struct Page {
  float widthMm = 0;               // required
  float heightMm = 0;              // required
  std::vector<float> margins;      // required
  bool landscape = false;
  bool operator==(const Page&) const = default;
};

// A4 upright with 25 mm margins.
Page default_page();

// Word's line numbering.
struct LineNumbers {
  std::uint32_t countBy = 0;
  std::optional<std::uint32_t> start;
  std::optional<std::uint32_t> distance;
  std::string restart;
  bool operator==(const LineNumbers&) const = default;
};

// A section's direction and the section properties the model does not otherwise carry.
struct SectionDirection {
  bool bidi = false;
  std::string textDirection;
  std::string kept;
  bool operator==(const SectionDirection&) const = default;
};

// One header or footer part.
struct Furniture {
  std::string role;  // required
  std::vector<Block> blocks;
  bool operator==(const Furniture&) const = default;
};

// A section after the first.
struct Section {
  std::string id;     // required
  std::string break_; // required; JSON key "break"
  std::optional<std::int64_t> restart;
  std::string format;
  bool differentFirstPage = false;
  bool hidden = false;
  std::vector<Furniture> furniture;
  std::optional<Page> page;
  std::optional<LineNumbers> lineNumbers;
  bool noLineNumbers = false;
  std::optional<SectionDirection> direction;
  bool operator==(const Section&) const = default;
};

// ---------------------------------------------------------------- notes and review

struct Note {
  std::string id;    // required
  std::string kind;  // required: "foot" or "end"
  std::vector<Run> runs;
  bool operator==(const Note&) const = default;
};

struct Change {
  std::string id;    // required
  // required: "ins" or "del" (text, a paragraph mark, a table row), "moveFrom" or "moveTo"
  // (text moved away or to here)
  std::string kind;
  std::string author;
  std::string at;
  // A move's name: it pairs the text moved away with the text it became.
  std::string move;
  bool operator==(const Change&) const = default;
};

struct Reply {
  std::string id;  // required
  std::string author;
  std::string at;
  std::string text;
  std::string para;
  bool operator==(const Reply&) const = default;
};

struct Thread {
  std::string id;  // required
  std::string author;
  std::string at;
  std::string text;
  std::vector<Reply> replies;
  bool resolved = false;
  std::string para;
  bool operator==(const Thread&) const = default;
};

// ---------------------------------------------------------------- styles

// The look of one paragraph style.
struct StyleLook {
  std::string style;  // required
  std::string font;
  std::optional<float> sizePt;
  std::string color;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::string align;
  std::optional<float> beforePt;
  std::optional<float> afterPt;
  std::string lineHeight;
  std::optional<float> firstLinePt;
  std::string kept;
  // Word's contextual spacing: no space between two paragraphs of the style.
  std::optional<bool> contextual;
  bool operator==(const StyleLook&) const = default;
};

// ---------------------------------------------------------------- the document

struct Document {
  std::string title;
  std::string author;
  std::string created;
  std::string generator;
  std::string lastSavedBy;
  Page page = default_page();
  std::string header;
  std::string footer;
  bool pageNumbers = false;
  std::string lang;
  std::string widowDefault;
  std::string bodyFont;
  float bodySizePt = 0;
  std::vector<Block> blocks;
  std::vector<Note> notes;
  std::vector<Section> sections;
  std::int64_t numberFrom = 0;
  std::string numberFormat;
  bool differentFirstPage = false;
  std::optional<LineNumbers> lineNumbers;
  std::optional<SectionDirection> sectionDirection;
  bool differentOddEven = false;
  std::optional<Protection> protection;
  std::optional<KeptSettings> settings;
  std::vector<TextPair> tableStyles;
  std::vector<Furniture> furniture;
  std::vector<StyleLook> looks;
  std::vector<Change> changes;
  std::vector<Thread> comments;
  std::vector<std::string> importNotes;
  std::string citationsPart;
  std::string citationStyle;
  std::vector<HeadingLevel> headingNumbers;
  std::vector<std::vector<HeadingLevel>> headingLists;
  std::vector<FontClass> fontClasses;
  std::vector<KeptPart> keptParts;
  std::vector<KeptRel> keptRels;
  std::vector<Shape> keptFragments;
  std::vector<Shape> keptCharts;
  // Word's tracked changes of a look kept as read (w:rPrChange of a run, a paragraph's
  // w:pPrChange, its mark's w:rPrChange, w:numberingChange): a run's or paragraph's kept
  // token "rev=N" names the N-th. Kept beside the records, which have no room for them.
  std::vector<std::string> keptChanges;
  // The Word file's own parts that the writer would otherwise make itself (the main part
  // as "word/document.xml", styles, numbering, notes, headers, footers, their relationships,
  // pictures...), each as it came: a save gives back what the editor did not change.
  std::vector<KeptPart> sourceParts;
  // Set by the page when everything beside the body blocks is as it came from that file;
  // each block says for itself (`Block::sourceTo`).
  bool sourceUnedited = false;
  // The Word file's paragraph defaults (its w:pPrDefault element) and its own paragraph
  // styles ([id, w:style element]), as it had them; empty for a document of the editor's.
  std::string paragraphDefaults;
  std::vector<TextPair> paragraphStyles;
  // Not in JSON: contents lists and reference lists, the texts of the paragraphs an
  // import replaced with them, in order.
  std::vector<std::string> replaced_field_texts;
  bool operator==(const Document&) const = default;
};

// ---------------------------------------------------------------- JSON, per record
//
// For each record X (snake name x):
//   x_from_json(object)       the object form; another value is refused as not an X
//   x_from_json_array(array)  the array form: values in declaration order
//   x_from_value(value)       an object or an array, anything else refused
//   x_to_json(record, out)    appends the object form
//   x_json_key(key)           the member's position in declaration order, or -1 (skipped)

template <class T>
using Read = std::expected<T, std::string>;

// Every record with its snake-case name, for declaring and defining the per-record functions once.
#define QUELT_DOCX_RECORDS(X) \
  X(Document, document) \
  X(Block, block) \
  X(Run, run) \
  X(Locator, locator) \
  X(Section, section) \
  X(Page, page) \
  X(LineNumbers, line_numbers) \
  X(SectionDirection, section_direction) \
  X(Furniture, furniture) \
  X(Note, note) \
  X(Change, change) \
  X(Thread, thread) \
  X(Reply, reply) \
  X(Cell, cell) \
  X(SdtLayer, sdt_layer) \
  X(Item, item) \
  X(TabStop, tab_stop) \
  X(TocLine, toc_line) \
  X(HeadingLevel, heading_level) \
  X(StyleLook, style_look) \
  X(Protection, protection) \
  X(KeptSettings, kept_settings) \
  X(Picture, picture) \
  X(Turn, turn) \
  X(Wrap, wrap) \
  X(Pos, pos) \
  X(PageBox, page_box) \
  X(Shape, shape) \
  X(ShapeRel, shape_rel) \
  X(Chart, chart) \
  X(KeptPart, kept_part) \
  X(KeptRel, kept_rel)

#define QUELT_DOCX_RECORD_JSON(Rec, snake)                                            \
  [[nodiscard]] Read<Rec> snake##_from_json(const quelt::json::Value& object);        \
  [[nodiscard]] Read<Rec> snake##_from_json_array(const quelt::json::Value& array);   \
  [[nodiscard]] Read<Rec> snake##_from_value(const quelt::json::Value& value);        \
  void snake##_to_json(const Rec& record, std::string& out);                          \
  int snake##_json_key(std::string_view key);

QUELT_DOCX_RECORDS(QUELT_DOCX_RECORD_JSON)

#undef QUELT_DOCX_RECORD_JSON

// The whole document as one JSON text (the reply of `import_docx`).
std::string document_to_json(const Document& doc);

// A `Document` read from JSON text directly: objects keep their source order, and a
// key that names a member twice in one object is refused ("duplicate field `k`").
[[nodiscard]] Read<Document> document_from_text(std::string_view text);

// The readers of int64 members in the object form (`numberFrom`, `start`, `numberAt`, `restart`).
[[nodiscard]] Read<std::int64_t> integer_from_value(const quelt::json::Value& value);
[[nodiscard]] Read<std::optional<std::int64_t>> optional_integer_from_value(const quelt::json::Value& value);

// The `citeLocators` map of a run.
[[nodiscard]] Read<std::map<std::string, Locator>> cite_locators_from_json(const quelt::json::Value& value);

// ---------------------------------------------------------------- the crossing

// Reads the `doc` argument of `export_docx` (nullptr when the arguments have none). The
// failure is the whole refusal sentence:
// "invalid args `doc` for command `export_docx`: <reading failure>".
[[nodiscard]] Read<Document> doc_argument_from_invoke(const quelt::json::Value* doc);

// ---------------------------------------------------------------- empty records and copies

Block new_block();
Run new_run();

// Deep copies (every member, at every depth; lists allocated for exactly their length).
std::vector<Block> clone_blocks(const std::vector<Block>& blocks);
Run clone_run(const Run& run);
std::vector<Run> clone_runs(const std::vector<Run>& runs);
std::vector<std::vector<Cell>> clone_table_rows(const std::vector<std::vector<Cell>>& rows);
std::vector<Item> clone_items(const std::vector<Item>& items);
Shape clone_shape(const Shape& shape);
std::vector<Shape> clone_shapes(const std::vector<Shape>& shapes);
std::vector<HeadingLevel> clone_heading_levels(const std::vector<HeadingLevel>& levels);
std::vector<TabStop> clone_tab_stops(const std::vector<TabStop>& stops);
std::vector<TocLine> clone_toc_lines(const std::vector<TocLine>& lines);
std::vector<KeptPart> clone_kept_parts(const std::vector<KeptPart>& parts);
std::vector<ShapeRel> clone_shape_rels(const std::vector<ShapeRel>& rels);
std::vector<std::vector<SdtLayer>> clone_sdt_layers(const std::vector<std::vector<SdtLayer>>& rows);
std::vector<SdtLayer> clone_sdt_layers(const std::vector<SdtLayer>& layers);

// What a run or a block really holds in memory: the record, its texts' heap, its lists'
// storage; a block's runs, blocks, items and rows are left to their own counts, and a
// picture's bytes to the picture budget.
std::size_t held_bytes(const Run& run);
std::size_t held_bytes(const Block& block);

// The DOCX writer's names of the notes: the n-th footnote "f:n", the n-th other note "e:n".
std::map<std::string, std::string> note_names(const std::vector<Note>& notes);
// A copy of the body in which every note reference carries the note's name from `names`;
// a run that refers to a note not in `names` is left out.
std::vector<Block> collect_cloned_blocks(const std::vector<Block>& blocks,
                                         const std::map<std::string, std::string>& names);

// ---------------------------------------------------------------- prints

// FNV-1a 64 over the texts, each followed by a 0 byte; 16 lower-case hex digits.
std::string fnv_hex(const std::vector<std::string_view>& parts);
// The print of a citation run under the document's citation style ("apa" when empty).
std::string citation_print(const Run& run, std::string_view citation_style);
// The print of a reference list: "bib", the style (or "apa"), the distinct cited ids sorted.
std::string bibliography_key(std::string_view citation_style, const std::vector<std::string>& cited_ids);
// The print of the headings a contents list of depth `levels` is made from (0 taken as 3).
std::string toc_key(const std::vector<Block>& blocks, std::uint32_t levels);

}  // namespace quelt::docx
