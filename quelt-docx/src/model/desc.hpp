// The one description of every model record: its members in declaration order, each
// with its JSON key and how it is read and written. Reading (object and array form),
// writing and the key matchers are all derived from these tables (model/json.cpp);
// the member's C++ type gives its kind (text, bool, f32, list of X, optional X, ...).
//
//   req(key, &R::m)   required: an object without it is refused, the array form must reach it
//   all(key, &R::m)   written always, default when absent
//   opt(key, &R::m)   written only when not empty (text, list, map empty; bool false;
//                     integer 0; optional none); default when absent
#pragma once

#include <string_view>
#include <tuple>

#include "model/model.hpp"

namespace quelt::docx::desc {

enum : unsigned { kAlways = 0, kRequired = 1, kOmitEmpty = 2 };

template <class R, class T, unsigned Flags>
struct Field {
  static constexpr unsigned flags = Flags;
  std::string_view key;
  T R::*member;
};

template <class R, class T>
constexpr Field<R, T, kRequired> req(std::string_view key, T R::*member) { return {key, member}; }
template <class R, class T>
constexpr Field<R, T, kAlways> all(std::string_view key, T R::*member) { return {key, member}; }
template <class R, class T>
constexpr Field<R, T, kOmitEmpty> opt(std::string_view key, T R::*member) { return {key, member}; }

// Desc<R>::name is the record's name text in refusals ("struct Page"); the array-form
// text ("struct Page with 4 elements") is made from it and the number of fields.
template <class R>
struct Desc;

template <>
struct Desc<Turn> {
  static constexpr std::string_view name = "struct Turn";
  static constexpr auto fields = std::make_tuple(  //
      all("rot", &Turn::rot), opt("flipH", &Turn::flipH), opt("flipV", &Turn::flipV));
};

template <>
struct Desc<Picture> {
  static constexpr std::string_view name = "struct Picture";
  static constexpr auto fields = std::make_tuple(  //
      req("mime", &Picture::mime), req("data", &Picture::data), all("widthPx", &Picture::widthPx),
      all("heightPx", &Picture::heightPx), opt("alt", &Picture::alt), opt("crop", &Picture::crop),
      opt("turn", &Picture::turn), opt("preview", &Picture::preview),
      opt("effect", &Picture::effect), opt("line", &Picture::line), opt("lineWidth", &Picture::lineWidth));
};

template <>
struct Desc<Pos> {
  static constexpr std::string_view name = "struct Pos";
  static constexpr auto fields = std::make_tuple(  //
      all("from", &Pos::from), opt("align", &Pos::align), all("offset", &Pos::offset));
};

template <>
struct Desc<Wrap> {
  static constexpr std::string_view name = "struct Wrap";
  static constexpr auto fields = std::make_tuple(  //
      req("mode", &Wrap::mode), opt("side", &Wrap::side), all("dist", &Wrap::dist), all("h", &Wrap::h),
      all("v", &Wrap::v), opt("extra", &Wrap::extra));
};

template <>
struct Desc<PageBox> {
  static constexpr std::string_view name = "struct PageBox";
  static constexpr auto fields = std::make_tuple(  //
      all("align", &PageBox::align), all("valign", &PageBox::valign), all("sizePt", &PageBox::sizePt),
      all("color", &PageBox::color), all("bold", &PageBox::bold));
};

template <>
struct Desc<KeptPart> {
  static constexpr std::string_view name = "struct KeptPart";
  static constexpr auto fields = std::make_tuple(  //
      req("name", &KeptPart::name), all("contentType", &KeptPart::contentType), req("data", &KeptPart::data));
};

template <>
struct Desc<KeptRel> {
  static constexpr std::string_view name = "struct KeptRel";
  static constexpr auto fields = std::make_tuple(  //
      req("from", &KeptRel::from), req("id", &KeptRel::id), req("type", &KeptRel::type),
      req("target", &KeptRel::target));
};

template <>
struct Desc<ShapeRel> {
  static constexpr std::string_view name = "struct ShapeRel";
  static constexpr auto fields = std::make_tuple(  //
      req("id", &ShapeRel::id), req("type", &ShapeRel::type), req("target", &ShapeRel::target),
      opt("external", &ShapeRel::external));
};

template <>
struct Desc<Shape> {
  static constexpr std::string_view name = "struct Shape";
  static constexpr auto fields = std::make_tuple(  //
      all("id", &Shape::id), opt("xml", &Shape::xml), opt("rels", &Shape::rels), opt("media", &Shape::media),
      opt("svg", &Shape::svg));
};

template <>
struct Desc<Chart> {
  static constexpr std::string_view name = "struct Chart";
  static constexpr auto fields = std::make_tuple(  //
      req("type", &Chart::type), all("title", &Chart::title), req("columns", &Chart::columns),
      req("rows", &Chart::rows), opt("rowsInFile", &Chart::rowsInFile));
};

template <>
struct Desc<Protection> {
  static constexpr std::string_view name = "struct Protection";
  static constexpr auto fields = std::make_tuple(  //
      all("edit", &Protection::edit), all("enforced", &Protection::enforced), opt("kept", &Protection::kept));
};

template <>
struct Desc<KeptSettings> {
  static constexpr std::string_view name = "struct KeptSettings";
  static constexpr auto fields = std::make_tuple(  //
      all("attrs", &KeptSettings::attrs), all("items", &KeptSettings::items));
};

template <>
struct Desc<Locator> {
  static constexpr std::string_view name = "struct Locator";
  static constexpr auto fields = std::make_tuple(  //
      req("locator", &Locator::locator), all("label", &Locator::label));
};

template <>
struct Desc<Run> {
  static constexpr std::string_view name = "struct Run";
  static constexpr auto fields = std::make_tuple(  //
      all("text", &Run::text), all("br", &Run::br), all("b", &Run::b), all("i", &Run::i), all("u", &Run::u),
      all("strike", &Run::strike), all("sup", &Run::sup), all("sub", &Run::sub), all("mono", &Run::mono),
      all("color", &Run::color), all("highlight", &Run::highlight), opt("lang", &Run::lang),
      opt("noProof", &Run::noProof), opt("hidden", &Run::hidden), opt("rtl", &Run::rtl), opt("kept", &Run::kept),
      opt("caps", &Run::caps), opt("smallCaps", &Run::smallCaps), all("sizePt", &Run::sizePt),
      all("font", &Run::font), all("link", &Run::link), opt("noteId", &Run::noteId), opt("math", &Run::math),
      opt("omml", &Run::omml), opt("xref", &Run::xref), opt("xrefShow", &Run::xrefShow),
      opt("change", &Run::change), opt("comments", &Run::comments), opt("field", &Run::field),
      opt("picture", &Run::picture), opt("cite", &Run::cite), opt("citeLocators", &Run::citeLocators),
      opt("citeOriginal", &Run::citeOriginal), opt("citeShown", &Run::citeShown),
      opt("citePrint", &Run::citePrint), opt("citeData", &Run::citeData), opt("sdt", &Run::sdt),
      opt("sdtPr", &Run::sdtPr), opt("mark", &Run::mark), opt("fld", &Run::fld), opt("fldCode", &Run::fldCode),
      opt("fldForm", &Run::fldForm), opt("underlineColor", &Run::underlineColor), opt("paraMark", &Run::paraMark));
};

template <>
struct Desc<TabStop> {
  static constexpr std::string_view name = "struct TabStop";
  static constexpr auto fields = std::make_tuple(  //
      all("pos", &TabStop::pos), all("kind", &TabStop::kind), opt("leader", &TabStop::leader));
};

template <>
struct Desc<Item> {
  static constexpr std::string_view name = "struct Item";
  static constexpr auto fields = std::make_tuple(  //
      all("runs", &Item::runs), all("level", &Item::level), opt("spaceBeforePt", &Item::spaceBeforePt),
      opt("spaceAfterPt", &Item::spaceAfterPt), opt("lineHeight", &Item::lineHeight),
      opt("indentPt", &Item::indentPt), opt("hangPt", &Item::hangPt), opt("style", &Item::style),
      opt("markerHidden", &Item::markerHidden), opt("noLineNumbers", &Item::noLineNumbers),
      opt("tabs", &Item::tabs), opt("rtl", &Item::rtl), opt("kept", &Item::kept),
      opt("sourceState", &Item::sourceState));
};

template <>
struct Desc<SdtLayer> {
  static constexpr std::string_view name = "struct SdtLayer";
  static constexpr auto fields = std::make_tuple(  //
      all("id", &SdtLayer::id), all("pr", &SdtLayer::pr));
};

template <>
struct Desc<FontClass> {
  static constexpr std::string_view name = "struct FontClass";
  static constexpr auto fields = std::make_tuple(  //
      all("name", &FontClass::name), all("kind", &FontClass::kind), opt("alt", &FontClass::alt),
      opt("charset", &FontClass::charset), opt("family", &FontClass::family), opt("pitch", &FontClass::pitch),
      opt("panose", &FontClass::panose));
};

template <>
struct Desc<TocLine> {
  static constexpr std::string_view name = "struct TocLine";
  static constexpr auto fields = std::make_tuple(  //
      all("level", &TocLine::level), all("text", &TocLine::text), opt("anchor", &TocLine::anchor),
      opt("pageref", &TocLine::pageref), opt("breakBefore", &TocLine::breakBefore), opt("tabs", &TocLine::tabs),
      opt("bold", &TocLine::bold));
};

template <>
struct Desc<HeadingLevel> {
  static constexpr std::string_view name = "struct HeadingLevel";
  static constexpr auto fields = std::make_tuple(  //
      all("fmt", &HeadingLevel::fmt), all("text", &HeadingLevel::text), all("start", &HeadingLevel::start),
      all("legal", &HeadingLevel::legal), opt("left", &HeadingLevel::left), opt("hanging", &HeadingLevel::hanging),
      opt("jc", &HeadingLevel::jc), opt("suff", &HeadingLevel::suff), opt("restart", &HeadingLevel::restart),
      opt("kept", &HeadingLevel::kept));
};

template <>
struct Desc<Cell> {
  static constexpr std::string_view name = "struct Cell";
  static constexpr auto fields = std::make_tuple(  //
      all("runs", &Cell::runs), all("head", &Cell::head), all("align", &Cell::align),
      all("colspan", &Cell::colspan), all("rowspan", &Cell::rowspan), opt("shade", &Cell::shade),
      opt("margins", &Cell::margins), opt("borders", &Cell::borders), opt("underBorders", &Cell::underBorders),
      opt("underValign", &Cell::underValign), opt("underShade", &Cell::underShade),
      opt("valign", &Cell::valign), opt("noWrap", &Cell::noWrap), opt("hideMark", &Cell::hideMark),
      opt("textDirection", &Cell::textDirection), opt("kept", &Cell::kept), opt("ragged", &Cell::ragged),
      opt("blocks", &Cell::blocks), opt("sdtWrap", &Cell::sdtWrap), opt("rev", &Cell::rev));
};

template <>
struct Desc<Block> {
  static constexpr std::string_view name = "struct Block";
  static constexpr auto fields = std::make_tuple(  //
      req("kind", &Block::kind), all("style", &Block::style), all("align", &Block::align),
      all("indentEm", &Block::indentEm), opt("outline", &Block::outline), all("keepNext", &Block::keepNext),
      all("keepTogether", &Block::keepTogether), opt("noLineNumbers", &Block::noLineNumbers),
      opt("noWidowControl", &Block::noWidowControl), opt("tabs", &Block::tabs), opt("rtl", &Block::rtl),
      opt("kept", &Block::kept), opt("tableRtl", &Block::tableRtl), all("runs", &Block::runs),
      all("ordered", &Block::ordered), all("start", &Block::start), opt("bulletMime", &Block::bulletMime),
      opt("bulletData", &Block::bulletData), opt("listFormat", &Block::listFormat),
      opt("levelMarks", &Block::levelMarks), opt("levelKept", &Block::levelKept),
      opt("levelBullets", &Block::levelBullets), all("items", &Block::items), all("head", &Block::head),
      all("rows", &Block::rows), all("mime", &Block::mime), all("data", &Block::data), all("alt", &Block::alt),
      all("widthPx", &Block::widthPx), all("heightPx", &Block::heightPx), opt("wrap", &Block::wrap),
      opt("crop", &Block::crop), opt("turn", &Block::turn), opt("preview", &Block::preview),
      all("tex", &Block::tex), all("omml", &Block::omml), all("count", &Block::count),
      all("gapMm", &Block::gapMm), all("rule", &Block::rule), all("sidebar", &Block::sidebar),
      all("sideBlocks", &Block::sideBlocks), all("sideWidthPct", &Block::sideWidthPct),
      all("blocks", &Block::blocks), opt("section", &Block::section), opt("spaceBeforePt", &Block::spaceBeforePt),
      opt("spaceAfterPt", &Block::spaceAfterPt), opt("lineHeight", &Block::lineHeight),
      opt("firstLinePt", &Block::firstLinePt), opt("chart", &Block::chart), opt("spaceAuto", &Block::spaceAuto),
      opt("numberOff", &Block::numberOff), opt("numberAt", &Block::numberAt),
      opt("numberList", &Block::numberList), opt("numberLevel", &Block::numberLevel),
      opt("numberStep", &Block::numberStep), opt("borderColor", &Block::borderColor),
      opt("colWidths", &Block::colWidths), opt("rowHeights", &Block::rowHeights),
      opt("tableIndent", &Block::tableIndent), opt("cellMargins", &Block::cellMargins),
      opt("rowExact", &Block::rowExact), opt("tableWidth", &Block::tableWidth),
      opt("tableLayout", &Block::tableLayout), opt("tableLook", &Block::tableLook),
      opt("tableFloat", &Block::tableFloat), opt("rowNoSplit", &Block::rowNoSplit),
      opt("rowKept", &Block::rowKept), opt("tableKept", &Block::tableKept),
      opt("tableCaption", &Block::tableCaption), opt("tableDescription", &Block::tableDescription),
      opt("tableStyle", &Block::tableStyle), opt("tableStyleBorder", &Block::tableStyleBorder),
      opt("tableBorders", &Block::tableBorders), opt("rowSdt", &Block::rowSdt), opt("id", &Block::id),
      opt("captionKind", &Block::captionKind), opt("levels", &Block::levels),
      opt("unpopulated", &Block::unpopulated), opt("tocInstr", &Block::tocInstr),
      opt("tocLines", &Block::tocLines), opt("tocPrint", &Block::tocPrint),
      opt("tocPlaceholder", &Block::tocPlaceholder), opt("tocBreakEnd", &Block::tocBreakEnd),
      opt("sdt", &Block::sdt), opt("sdtPr", &Block::sdtPr), opt("bibOriginal", &Block::bibOriginal),
      opt("bibItems", &Block::bibItems), opt("bibPrint", &Block::bibPrint), opt("tocMarks", &Block::tocMarks),
      opt("shape", &Block::shape), opt("chartPart", &Block::chartPart), opt("pageBox", &Block::pageBox),
      opt("levelNumbers", &Block::levelNumbers), opt("levelStarts", &Block::levelStarts),
      opt("boxFit", &Block::boxFit), opt("boxNoWrap", &Block::boxNoWrap), opt("boxInsets", &Block::boxInsets),
      opt("boxFill", &Block::boxFill), opt("boxLine", &Block::boxLine), opt("boxLineWidth", &Block::boxLineWidth),
      opt("boxAnchor", &Block::boxAnchor),
      opt("shade", &Block::shade), opt("sourceFrom", &Block::sourceFrom),
      opt("sourceTo", &Block::sourceTo), opt("sourceCount", &Block::sourceCount),
      opt("ruleEighths", &Block::ruleEighths), opt("indentRightTwips", &Block::indentRightTwips),
      opt("sourceLooks", &Block::sourceLooks), opt("columnBreak", &Block::columnBreak),
      opt("sourceProps", &Block::sourceProps));
};

template <>
struct Desc<Page> {
  static constexpr std::string_view name = "struct Page";
  static constexpr auto fields = std::make_tuple(  //
      req("widthMm", &Page::widthMm), req("heightMm", &Page::heightMm), req("margins", &Page::margins),
      all("landscape", &Page::landscape));
};

template <>
struct Desc<LineNumbers> {
  static constexpr std::string_view name = "struct LineNumbers";
  static constexpr auto fields = std::make_tuple(  //
      all("countBy", &LineNumbers::countBy), opt("start", &LineNumbers::start),
      opt("distance", &LineNumbers::distance), opt("restart", &LineNumbers::restart));
};

template <>
struct Desc<SectionDirection> {
  static constexpr std::string_view name = "struct SectionDirection";
  static constexpr auto fields = std::make_tuple(  //
      opt("bidi", &SectionDirection::bidi), opt("textDirection", &SectionDirection::textDirection),
      opt("kept", &SectionDirection::kept));
};

template <>
struct Desc<Furniture> {
  static constexpr std::string_view name = "struct Furniture";
  static constexpr auto fields = std::make_tuple(  //
      req("role", &Furniture::role), all("blocks", &Furniture::blocks));
};

template <>
struct Desc<Section> {
  static constexpr std::string_view name = "struct Section";
  static constexpr auto fields = std::make_tuple(  //
      req("id", &Section::id), req("break", &Section::break_), opt("restart", &Section::restart),
      opt("format", &Section::format), all("differentFirstPage", &Section::differentFirstPage),
      all("hidden", &Section::hidden), opt("furniture", &Section::furniture), opt("page", &Section::page),
      opt("lineNumbers", &Section::lineNumbers), opt("noLineNumbers", &Section::noLineNumbers),
      opt("direction", &Section::direction));
};

template <>
struct Desc<Note> {
  static constexpr std::string_view name = "struct Note";
  static constexpr auto fields = std::make_tuple(  //
      req("id", &Note::id), req("kind", &Note::kind), all("runs", &Note::runs));
};

template <>
struct Desc<Change> {
  static constexpr std::string_view name = "struct Change";
  static constexpr auto fields = std::make_tuple(  //
      req("id", &Change::id), req("kind", &Change::kind), all("author", &Change::author), all("at", &Change::at),
      opt("move", &Change::move));
};

template <>
struct Desc<Reply> {
  static constexpr std::string_view name = "struct Reply";
  static constexpr auto fields = std::make_tuple(  //
      req("id", &Reply::id), all("author", &Reply::author), all("at", &Reply::at), all("text", &Reply::text),
      opt("para", &Reply::para));
};

template <>
struct Desc<Thread> {
  static constexpr std::string_view name = "struct Thread";
  static constexpr auto fields = std::make_tuple(  //
      req("id", &Thread::id), all("author", &Thread::author), all("at", &Thread::at), all("text", &Thread::text),
      all("replies", &Thread::replies), all("resolved", &Thread::resolved), opt("para", &Thread::para));
};

template <>
struct Desc<StyleLook> {
  static constexpr std::string_view name = "struct StyleLook";
  static constexpr auto fields = std::make_tuple(  //
      req("style", &StyleLook::style), opt("font", &StyleLook::font), opt("sizePt", &StyleLook::sizePt),
      opt("color", &StyleLook::color), opt("bold", &StyleLook::bold), opt("italic", &StyleLook::italic),
      opt("align", &StyleLook::align), opt("beforePt", &StyleLook::beforePt), opt("afterPt", &StyleLook::afterPt),
      opt("lineHeight", &StyleLook::lineHeight), opt("firstLinePt", &StyleLook::firstLinePt),
      opt("kept", &StyleLook::kept), opt("contextual", &StyleLook::contextual));
};

template <>
struct Desc<Document> {
  static constexpr std::string_view name = "struct Document";
  static constexpr auto fields = std::make_tuple(  //
      all("title", &Document::title), all("author", &Document::author), opt("created", &Document::created),
      opt("generator", &Document::generator), opt("lastSavedBy", &Document::lastSavedBy),
      all("page", &Document::page), all("header", &Document::header), all("footer", &Document::footer),
      all("pageNumbers", &Document::pageNumbers), opt("lang", &Document::lang),
      opt("widowDefault", &Document::widowDefault), all("bodyFont", &Document::bodyFont),
      all("bodySizePt", &Document::bodySizePt), all("blocks", &Document::blocks), opt("notes", &Document::notes),
      opt("sections", &Document::sections), all("numberFrom", &Document::numberFrom),
      opt("numberFormat", &Document::numberFormat), all("differentFirstPage", &Document::differentFirstPage),
      opt("lineNumbers", &Document::lineNumbers), opt("sectionDirection", &Document::sectionDirection),
      all("differentOddEven", &Document::differentOddEven), opt("protection", &Document::protection),
      opt("settings", &Document::settings), opt("tableStyles", &Document::tableStyles),
      opt("furniture", &Document::furniture), opt("looks", &Document::looks), opt("changes", &Document::changes),
      opt("comments", &Document::comments), all("importNotes", &Document::importNotes),
      opt("citationsPart", &Document::citationsPart), opt("citationStyle", &Document::citationStyle),
      opt("headingNumbers", &Document::headingNumbers), opt("headingLists", &Document::headingLists),
      opt("keptParts", &Document::keptParts), opt("keptRels", &Document::keptRels),
      opt("keptFragments", &Document::keptFragments), opt("keptCharts", &Document::keptCharts), opt("keptChanges", &Document::keptChanges),
      opt("fontClasses", &Document::fontClasses), opt("sourceParts", &Document::sourceParts),
      opt("sourceUnedited", &Document::sourceUnedited),
      // Last, so that the array form of an older file reads as it did.
      opt("paragraphDefaults", &Document::paragraphDefaults), opt("paragraphStyles", &Document::paragraphStyles));
};

// Member counts as the records' own texts give them.
template <class R>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(Desc<R>::fields)>>;

static_assert(kFieldCount<Document> == 44);
static_assert(kFieldCount<Block> == 110);
static_assert(kFieldCount<Run> == 44);
static_assert(kFieldCount<Cell> == 20);
static_assert(kFieldCount<Item> == 14);
static_assert(kFieldCount<Section> == 11);
static_assert(kFieldCount<StyleLook> == 13);
static_assert(kFieldCount<HeadingLevel> == 10);
static_assert(kFieldCount<Picture> == 11);
static_assert(kFieldCount<Thread> == 7);
static_assert(kFieldCount<Wrap> == 6);

}  // namespace quelt::docx::desc
