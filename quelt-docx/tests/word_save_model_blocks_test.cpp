// A Word file read into the model, stored as a native file stores it, and written from the
// model alone: its tables inside tables, pictures, fields, links and content controls come
// back element by element as the file had them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "export/export.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "stored_model_support.hpp"
#include "model/values.hpp"
#include "xmllint.hpp"

using namespace quelt::test;
namespace docx = quelt::docx;

namespace {

// The body as the model alone writes it.
std::string saved_body(std::string_view body, Parts more = {}) {
  more.insert(more.begin(), {"word/document.xml", document_xml(body)});
  const docx::Document d = stored_model(more);
  const std::string out = export_test::part(export_test::entries(d), "word/document.xml");
  EXPECT_EQ(xmllint(out), "");
  return out;
}

// Every start tag or empty element named one of `names`, in document order, as written.
std::vector<std::string> tags(std::string_view xml, const std::vector<std::string_view>& names) {
  std::vector<std::string> out;
  for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
    const std::size_t end = xml.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string_view tag = xml.substr(at, end + 1 - at);
    const std::string_view name = tag.substr(1, tag.find_first_of(" />", 1) - 1);
    for (std::string_view n : names)
      if (name == n) out.emplace_back(tag);
  }
  return out;
}

// The text from the first `open` after `from` to its matching close, nested ones included.
std::string element(std::string_view xml, std::string_view name, std::size_t from = 0) {
  const std::string open = "<" + std::string(name) + ">", close = "</" + std::string(name) + ">";
  const std::size_t begin = xml.find(open, from);
  if (begin == std::string_view::npos) return {};
  int depth = 0;
  for (std::size_t at = begin; at < xml.size();) {
    if (xml.compare(at, open.size(), open) == 0) ++depth, at += open.size();
    else if (xml.compare(at, close.size(), close) == 0) {
      if (--depth == 0) return std::string(xml.substr(begin, at + close.size() - begin));
      at += close.size();
    } else ++at;
  }
  return {};
}

// How many drawings each paragraph of the body holds, paragraphs of none left out.
std::vector<std::size_t> drawings_by_paragraph(std::string_view xml) {
  std::vector<std::size_t> out;
  for (std::size_t at = xml.find("<w:p>"); at != std::string_view::npos; at = xml.find("<w:p>", at + 1)) {
    const std::string p = element(xml, "w:p", at);
    if (const std::size_t n = export_test::count(p, "<w:drawing>")) out.push_back(n);
  }
  return out;
}

const std::string kPng = std::string(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9c" "c\xf8\x0f\0\0\1\1\0"
    "\x05\x18\xd8N\0\0\0\0IEND\xae\x42\x60\x82",
    67);

Parts picture_parts() {
  return {{"word/_rels/document.xml.rels",
           relationships(R"(<Relationship Id="rIdP" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/>)")},
          {"word/media/image1.png", kPng}};
}

std::string inline_picture(int id) {
  return R"(<w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">)"
         R"(<wp:extent cx="914400" cy="914400"/><wp:docPr id=")" +
         std::to_string(id) +
         R"(" name="p"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
         R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
         R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:blipFill>)"
         R"(<a:blip r:embed="rIdP"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)";
}

}  // namespace

// A table inside a table keeps what a table of the body keeps: its cells' merges across and
// down, its rows' heights and keeping together, its cells' margins and vertical alignment,
// and its paragraphs' alignment; and so does a table one more level down.
TEST(WordSaveModelBlocks, TablesInsideTablesKeepTheirCellsRowsAndParagraphs) {
  const std::string inner =
      "<w:tbl><w:tblPr><w:tblW w:w=\"2000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/></w:tblGrid>"
      "<w:tr><w:trPr><w:cantSplit/><w:trHeight w:val=\"567\" w:hRule=\"exact\"/></w:trPr>"
      "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:gridSpan w:val=\"2\"/><w:tcMar><w:left w:w=\"0\" w:type=\"dxa\"/></w:tcMar>"
      "<w:vAlign w:val=\"center\"/></w:tcPr><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>Across</w:t></w:r></w:p></w:tc></w:tr>"
      "<w:tr><w:trPr><w:trHeight w:val=\"400\"/></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/><w:vMerge w:val=\"restart\"/><w:vAlign w:val=\"bottom\"/></w:tcPr>"
      "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>Down</w:t></w:r></w:p></w:tc>"
      "<w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/></w:tcPr>"
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"800\"/></w:tblGrid><w:tr><w:trPr><w:cantSplit/></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"800\" w:type=\"dxa\"/>"
      "<w:vAlign w:val=\"center\"/></w:tcPr><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>Deeper</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p/></w:tc></w:tr>"
      "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/><w:vMerge/><w:vAlign w:val=\"bottom\"/></w:tcPr><w:p/></w:tc>"
      "<w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/></w:tcPr><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>C</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  const std::string body =
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>"
      "<w:p><w:r><w:t>Outer</w:t></w:r></w:p>" + inner + "<w:p/></w:tc></w:tr></w:tbl><w:p><w:r><w:t>After</w:t></w:r></w:p>";
  const std::string out = saved_body(body);
  const std::string outer = element(out, "w:tbl");
  const std::string saved_inner = element(outer, "w:tbl", outer.find("<w:tbl>", 1));
  ASSERT_FALSE(saved_inner.empty()) << out;
  for (const std::vector<std::string_view>& names : std::vector<std::vector<std::string_view>>{
           {"w:gridSpan", "w:vMerge"}, {"w:trHeight", "w:cantSplit"}, {"w:vAlign"}, {"w:jc"}, {"w:gridCol"}}) {
    SCOPED_TRACE(std::string(names.front()));
    EXPECT_EQ(tags(saved_inner, names), tags(inner, names)) << saved_inner;
  }
  EXPECT_EQ(element(saved_inner, "w:tcMar"), element(inner, "w:tcMar"));
  for (const char* text : {"Across", "Down", "Deeper", "C"}) EXPECT_TRUE(export_test::contains(saved_inner, text)) << text;
  EXPECT_EQ(export_test::count(out, "<w:tbl>"), 3u) << out;
}

// Pictures that stand side by side in one paragraph go back side by side in one paragraph,
// with or without text between them; pictures of paragraphs of their own stay apart.
TEST(WordSaveModelBlocks, PicturesSideBySideStayInTheirParagraph) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::size_t> drawings;  // per paragraph that holds any
  };
  const std::string text = "<w:r><w:t xml:space=\"preserve\"> and </w:t></w:r>";
  const Case cases[] = {
      {"two alone", "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + inline_picture(1) + inline_picture(2) + "</w:p>", {2}},
      {"three alone", "<w:p>" + inline_picture(1) + inline_picture(2) + inline_picture(3) + "</w:p>", {3}},
      {"with text between", "<w:p>" + inline_picture(1) + text + inline_picture(2) + "</w:p>", {2}},
      {"one paragraph each", "<w:p>" + inline_picture(1) + "</w:p><w:p>" + inline_picture(2) + "</w:p>", {1, 1}},
      {"two, then two", "<w:p>" + inline_picture(1) + inline_picture(2) + "</w:p><w:p>" + inline_picture(3) + inline_picture(4) + "</w:p>",
       {2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = saved_body(c.body + "<w:p><w:r><w:t>End</w:t></w:r></w:p>", picture_parts());
    EXPECT_EQ(drawings_by_paragraph(out), c.drawings) << out;
    EXPECT_EQ(drawings_by_paragraph(c.body), c.drawings);
  }
  // The paragraph keeps its alignment.
  const std::string out = saved_body("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + inline_picture(1) + inline_picture(2) + "</w:p>",
                                     picture_parts());
  const std::string p = element(out, "w:p", out.find("<w:p>"));
  EXPECT_TRUE(export_test::contains(p, "<w:jc w:val=\"center\"/>")) << p;
}

namespace {

const std::string kContentsStyles = word_part(
    "w:styles",
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/><w:basedOn w:val=\"Normal\"/></w:style>");

// One line of a contents list: a link to the heading's bookmark with its page field.
std::string contents_line(int n, std::string_view text, bool first) {
  const std::string mark = "_Toc" + std::to_string(100 + n);
  std::string p = "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/><w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"9000\"/></w:tabs></w:pPr>";
  if (first)
    p += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\" \\h \\z \\u </w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  return p + "<w:hyperlink w:anchor=\"" + mark + "\" w:history=\"1\"><w:r><w:t>" + std::string(text) +
         "</w:t></w:r><w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGEREF " +
         mark + " \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + std::to_string(n + 1) +
         "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:hyperlink></w:p>";
}

std::string heading(int n, std::string_view text) {
  return "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:bookmarkStart w:id=\"" + std::to_string(n) + "\" w:name=\"_Toc" +
         std::to_string(100 + n) + "\"/><w:r><w:t>" + std::string(text) + "</w:t></w:r><w:bookmarkEnd w:id=\"" + std::to_string(n) +
         "\"/></w:p>";
}

std::vector<std::string> instructions(std::string_view xml) {
  std::vector<std::string> out;
  for (std::size_t at = xml.find("<w:instrText"); at != std::string_view::npos; at = xml.find("<w:instrText", at + 1)) {
    const std::size_t from = xml.find('>', at) + 1;
    out.emplace_back(docx::trim_white_space(xml.substr(from, xml.find('<', from) - from)));
  }
  return out;
}

}  // namespace

// A contents list Word filled in goes back with its lines' links and page fields, also when
// it stands in Word's contents control and empty paragraphs follow its last line inside the
// field; those stay empty paragraphs after it (the one the field ends in gives way to the list).
TEST(WordSaveModelBlocks, ContentsListKeepsItsLinksAndPageFields) {
  const std::string lines = contents_line(0, "Intro", true) + contents_line(1, "Method", false);
  const std::string end = "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
  const std::string control_open =
      "<w:sdt><w:sdtPr><w:id w:val=\"-1887643462\"/><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/><w:docPartUnique/>"
      "</w:docPartObj></w:sdtPr><w:sdtContent>";
  struct Case {
    const char* what;
    std::string contents;
    std::size_t empty_after;  // empty paragraphs between the list and the first heading
  };
  const Case cases[] = {
      {"ending in its last line", lines.substr(0, lines.size() - 6) + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>", 0},
      {"ending in an empty paragraph", lines + end, 0},
      {"an empty paragraph, then the end", lines + "<w:p/>" + end, 1},
      {"in a contents control, two empty paragraphs, then the end", control_open + lines + "<w:p/><w:p/>" + end + "</w:sdtContent></w:sdt>", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = c.contents + heading(0, "Intro") + "<w:p><w:r><w:t>text</w:t></w:r></w:p>" + heading(1, "Method");
    const std::string out = saved_body(original, {{"word/styles.xml", kContentsStyles}});
    EXPECT_EQ(instructions(out), instructions(original)) << out;
    EXPECT_EQ(tags(out, {"w:hyperlink"}), tags(original, {"w:hyperlink"})) << out;
    EXPECT_FALSE(export_test::contains(out, "w:dirty")) << out;
    const std::size_t list_end = out.find(">2<");
    const std::size_t first_heading = out.find("w:val=\"Heading1\"");
    ASSERT_LT(list_end, first_heading);
    const std::string between = out.substr(list_end, first_heading - list_end);
    EXPECT_EQ(export_test::count(between, "<w:p>") + export_test::count(between, "<w:p/>"), c.empty_after + 1) << between;
  }
}

// A numbered paragraph just before a contents list (a numbered heading style's "Contents")
// stays in the document, before the list, and the list keeps its lines.
TEST(WordSaveModelBlocks, NumberedParagraphBeforeContentsListStays) {
  const std::string numbering = word_part(
      "w:numbering",
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  const std::string numbered = "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>Sommario</w:t></w:r></w:p>";
  for (const bool two : {false, true}) {
    SCOPED_TRACE(two ? "two items" : "one item");
    const std::string before = two ? numbered + numbered : numbered;
    const std::string original = before + contents_line(0, "Intro", true) + contents_line(1, "Method", false) +
                                 "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>" + heading(0, "Intro") + heading(1, "Method");
    const std::string out = saved_body(original, {{"word/styles.xml", kContentsStyles}, {"word/numbering.xml", numbering}});
    EXPECT_EQ(export_test::count(out, ">Sommario<"), two ? 2u : 1u) << out;
    EXPECT_LT(out.find(">Sommario<"), out.find("TOC \\o")) << out;
    EXPECT_EQ(instructions(out), instructions(original)) << out;
  }
}

// A header's or footer's fields go back with the instruction they had: a time with its
// picture stays a time in that picture, a page number keeps its format; an instruction that
// no longer names the field's kind, or that the check refuses, leaves the kind's own.
TEST(WordSaveModelBlocks, HeaderFieldsKeepTheirInstructions) {
  struct Case {
    const char* what;
    const char* field;  // the header's field, as Word wrote it
    const char* want;   // the instruction written back
  };
  const Case cases[] = {
      {"a time with its picture", "<w:fldSimple w:instr=\" TIME \\@ &quot;dd-MM-yyyy&quot; \"><w:r><w:t>02-01-2027</w:t></w:r></w:fldSimple>",
       "TIME \\@ \"dd-MM-yyyy\""},
      {"a page number in capital Roman",
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE  \\* ROMAN </w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>IV</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
       "PAGE  \\* ROMAN"},
      {"a plain page number", "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>4</w:t></w:r></w:fldSimple>", "PAGE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Parts parts = with_furniture("header", word_part("w:hdr", std::string("<w:p><w:r><w:t xml:space=\"preserve\">Printed </w:t></w:r>") + c.field + "</w:p>"));
    docx::Document d = stored_model(parts);
    const auto saved = export_test::entries(d);
    std::string header;
    for (const auto& e : saved)
      if (e.name.starts_with("word/header")) header += e.bytes;
    EXPECT_EQ(instructions(header), std::vector<std::string>{c.want}) << header;
    EXPECT_EQ(xmllint(header), "");
  }
  // An instruction of another kind than the run's field is not written in its place.
  docx::Run run;
  run.field = "page";
  run.fldCode = "AUTHOR";
  docx::Document own;
  docx::Block b;
  b.kind = "p";
  b.runs.push_back(run);
  const std::string out = export_test::body(export_test::doc(docx::document_to_json([&] {
    own.blocks.push_back(b);
    return own;
  }())));
  EXPECT_FALSE(export_test::contains(out, "AUTHOR")) << out;
}

// A paragraph's own contextual spacing and widow control go back as it said them, also where
// its style says the other (a Normal that turns widow control off), in the body and in a list.
TEST(WordSaveModelBlocks, ParagraphKeepsItsOwnContextualSpacingAndWidowControl) {
  const std::string styles = word_part(
      "w:styles",
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
      "<w:pPr><w:widowControl w:val=\"0\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Quiet\"><w:name w:val=\"Quiet\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:contextualSpacing/><w:spacing w:after=\"200\"/></w:pPr></w:style>");
  const std::string numbering = word_part(
      "w:numbering",
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  const auto p = [](std::string_view props, std::string_view text) {
    return "<w:p><w:pPr>" + std::string(props) + "</w:pPr><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
  };
  const std::string item = "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>";
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"contextual spacing, twice in a row",
       p("<w:spacing w:after=\"240\"/><w:contextualSpacing/><w:jc w:val=\"center\"/>", "One") +
           p("<w:spacing w:after=\"240\"/><w:contextualSpacing/><w:jc w:val=\"center\"/>", "Two")},
      {"contextual spacing turned off against its style",
       p("<w:pStyle w:val=\"Quiet\"/><w:contextualSpacing w:val=\"0\"/>", "One") + p("<w:pStyle w:val=\"Quiet\"/>", "Two")},
      {"contextual spacing on list items", p(item + "<w:contextualSpacing/>", "First") + p(item + "<w:contextualSpacing/>", "Second")},
      {"widow control on under a Normal that turns it off", p("<w:widowControl/>", "Kept") + p("", "Plain")},
      {"neither said", p("<w:jc w:val=\"right\"/>", "Plain")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = c.body + "<w:p><w:r><w:t>End</w:t></w:r></w:p>";
    const std::string out = saved_body(original, {{"word/styles.xml", styles}, {"word/numbering.xml", numbering}});
    const std::string body = out.substr(0, out.find("<w:sectPr"));
    EXPECT_EQ(tags(body, {"w:contextualSpacing"}), tags(original, {"w:contextualSpacing"})) << body;
    // Every paragraph under that Normal says widow control off, as its style did; those that
    // turned it on still do.
    const auto turned_on = [](std::string_view xml) {
      std::vector<std::string> on = tags(xml, {"w:widowControl"});
      std::erase(on, "<w:widowControl w:val=\"0\"/>");
      return on;
    };
    EXPECT_EQ(turned_on(body), turned_on(original)) << body;
  }
}

// The lines of a contents list Word filled in keep their own tab stops (a number's stop
// where the level puts it, the page's at the text's edge) and the bold of their words.
TEST(WordSaveModelBlocks, ContentsLinesKeepTheirTabStopsAndBold) {
  const auto line = [](int n, std::string_view tabs, std::string_view words, bool bold, bool first) {
    const std::string mark = "_Toc" + std::to_string(100 + n);
    std::string p = "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/><w:tabs>" + std::string(tabs) + "</w:tabs></w:pPr>";
    if (first)
      p += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\" \\h \\z \\u </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    p += "<w:hyperlink w:anchor=\"" + mark + "\" w:history=\"1\">";
    for (std::string_view piece : docx::split_text(words, '\t'))
      p += std::string(piece.data() == words.data() ? "" : "<w:r><w:tab/></w:r>") + "<w:r>" + (bold ? "<w:rPr><w:b/><w:bCs/></w:rPr>" : "") +
           "<w:t xml:space=\"preserve\">" + std::string(piece) + "</w:t></w:r>";
    return p + "<w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGEREF " +
           mark + " \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + std::to_string(n + 1) +
           "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:hyperlink></w:p>";
  };
  const std::string one = "<w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"8494\"/>";
  const std::string two = "<w:tab w:val=\"left\" w:pos=\"1540\"/>" + one;
  struct Case {
    const char* what;
    std::string lines;
  };
  const Case cases[] = {
      {"the page's stop alone, bold", line(0, one, "Intro", true, true) + line(1, one, "Method", true, false)},
      {"a number's stop and the page's", line(0, two, "1.\tIntro", false, true) + line(1, two, "2.\tMethod", false, false)},
      {"bold and plain lines", line(0, one, "Intro", true, true) + line(1, two, "2.\tMethod", false, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = c.lines + "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>" + heading(0, "Intro") +
                                 "<w:p><w:r><w:t>text</w:t></w:r></w:p>" + heading(1, "Method");
    const std::string out = saved_body(original, {{"word/styles.xml", kContentsStyles}});
    const std::string list = out.substr(0, out.find("w:val=\"Heading1\""));
    const std::string given = original.substr(0, original.find("w:val=\"Heading1\""));
    EXPECT_EQ(tags(list, {"w:tabs", "w:tab"}), tags(given, {"w:tabs", "w:tab"})) << list;
    EXPECT_EQ(export_test::count(list, "<w:b/>"), export_test::count(given, "<w:b/>")) << list;
    EXPECT_EQ(instructions(out), instructions(original)) << out;
  }
}

// A run's own "not bold" or "not italic" under a style that is goes back as it said it; a
// run that says nothing, or turns it on, stays as it was.
TEST(WordSaveModelBlocks, RunsKeepTheirOwnBoldAndItalicTurnedOff) {
  const std::string styles = word_part(
      "w:styles",
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"Loud\"><w:name w:val=\"Loud\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:rPr><w:b/><w:i/></w:rPr></w:style>");
  const auto run = [](std::string_view props, std::string_view text) {
    return "<w:r><w:rPr>" + std::string(props) + "</w:rPr><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>";
  };
  struct Case {
    const char* what;
    std::string runs;
  };
  const Case cases[] = {
      {"bold off", run("<w:b w:val=\"0\"/>", "plain ") + run("", "loud")},
      {"italic off", run("<w:i w:val=\"false\"/>", "upright")},
      {"both off, then on again", run("<w:b w:val=\"0\"/><w:i w:val=\"0\"/>", "quiet ") + run("<w:b/>", "bold")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = saved_body("<w:p><w:pPr><w:pStyle w:val=\"Loud\"/></w:pPr>" + c.runs + "</w:p><w:p><w:r><w:t>End</w:t></w:r></w:p>",
                                       {{"word/styles.xml", styles}});
    const auto off = [](std::string_view xml, std::string_view name) {
      std::size_t n = 0;
      for (const std::string& tag : tags(xml, {name})) n += tag.find("w:val=") != std::string::npos;
      return n;
    };
    for (std::string_view name : {"w:b", "w:i"}) {
      SCOPED_TRACE(std::string(name));
      EXPECT_EQ(off(out, name), off(c.runs, name)) << out;
    }
  }
}

// A caption goes back with the label its number counts by, as the file had it ("Abbildung",
// "Fig."), and the kind's word where the file used that.
TEST(WordSaveModelBlocks, CaptionsKeepTheirOwnLabel) {
  const auto caption = [](std::string_view label, std::string_view text) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + std::string(label) +
           " </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> SEQ " +
           std::string(label) + " \\* ARABIC </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\">: " + std::string(text) + "</w:t></w:r></w:p>";
  };
  struct Case {
    const char* label;
    const char* kind;
  };
  const Case cases[] = {{"Abbildung", "figure"}, {"Fig.", "figure"}, {"Tabelle", "table"}, {"Figure", "figure"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string original = caption(c.label, "Karte") + "<w:p><w:r><w:t>End</w:t></w:r></w:p>";
    const docx::Document d = stored_model({{"word/document.xml", document_xml(original)}});
    ASSERT_FALSE(d.blocks.empty());
    EXPECT_EQ(d.blocks[0].captionKind, c.kind);
    const std::string out = export_test::part(export_test::entries(d), "word/document.xml");
    EXPECT_EQ(instructions(out), instructions(original)) << out;
    EXPECT_TRUE(export_test::contains(out, std::string(">") + c.label + " </w:t>")) << out;
  }
}

// A list level's own colour and size for its number go back with the level.
TEST(WordSaveModelBlocks, ListLevelsKeepTheirNumbersColourAndSize) {
  struct Case {
    const char* what;
    std::string level_run;  // the level's w:rPr children
  };
  const Case cases[] = {
      {"colour and size", "<w:color w:val=\"C00000\"/><w:sz w:val=\"28\"/>"},
      {"automatic colour", "<w:color w:val=\"auto\"/>"},
      {"size alone", "<w:sz w:val=\"16\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string numbering = word_part(
        "w:numbering",
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
        "<w:lvlText w:val=\"%1.\"/><w:rPr>" + c.level_run + "</w:rPr></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    const std::string item = "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>Item</w:t></w:r></w:p>";
    const docx::Document d = stored_model({{"word/document.xml", document_xml(item + item + "<w:p><w:r><w:t>End</w:t></w:r></w:p>")},
                                           {"word/numbering.xml", numbering}});
    const auto entries = export_test::entries(d);
    const std::string body = export_test::part(entries, "word/document.xml");
    const std::string saved = export_test::part(entries, "word/numbering.xml");
    // The level the saved items use.
    const std::size_t id_at = body.find("<w:numId w:val=\"");
    ASSERT_NE(id_at, std::string::npos) << body;
    const std::string num_id = body.substr(id_at + 16, body.find('"', id_at + 16) - id_at - 16);
    const std::size_t num = saved.find("<w:num w:numId=\"" + num_id + "\"");
    ASSERT_NE(num, std::string::npos) << saved;
    const std::size_t abs_at = saved.find("<w:abstractNumId w:val=\"", num) + 24;
    const std::string abstract_id = saved.substr(abs_at, saved.find('"', abs_at) - abs_at);
    const std::size_t abstract = saved.find("w:abstractNumId=\"" + abstract_id + "\"");
    const std::string level = saved.substr(abstract, saved.find("</w:lvl>", abstract) - abstract);
    EXPECT_EQ(tags(level, {"w:color", "w:sz"}), tags(c.level_run, {"w:color", "w:sz"})) << level;
  }
}
