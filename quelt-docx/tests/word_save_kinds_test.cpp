// A Word file read into the model and written from it again, as an edited file's blocks
// are: each kind of look comes back in Word's own terms, element by element.
#include <gtest/gtest.h>

#include "export/export.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"

using namespace quelt::test;
namespace docx = quelt::docx;

namespace {

// The body the model writer gives for a document read from this body.
std::string written_body(std::string_view body, Parts more = {}) {
  const docx::Document d = import_body(body, std::move(more));
  return export_test::body(d);
}

}  // namespace

TEST(WordSaveKinds, LineSpacingRule) {
  struct Case {
    const char* what;
    const char* spacing;
    const char* want;
  };
  const Case cases[] = {
      {"exact stays exact", "w:line=\"260\" w:lineRule=\"exact\"", "w:line=\"260\" w:lineRule=\"exact\""},
      {"at least stays at least", "w:line=\"260\" w:lineRule=\"atLeast\"", "w:line=\"260\" w:lineRule=\"atLeast\""},
      {"a multiple stays a multiple", "w:line=\"360\" w:lineRule=\"auto\"", "w:lineRule=\"auto\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string para = std::string("<w:pPr><w:spacing ") + c.spacing + "/></w:pPr><w:r><w:t>Text</w:t></w:r>";
    const std::string out = written_body("<w:p>" + para + "</w:p>");
    EXPECT_TRUE(export_test::contains(out, c.want)) << out;
    // A numbered paragraph, which becomes a list item, keeps its rule too.
    const std::string numbering = word_part(
        "w:numbering",
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
        "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    const std::string item =
        written_body(std::string("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr><w:spacing ") +
                         c.spacing + "/></w:pPr><w:r><w:t>Item</w:t></w:r></w:p>",
                     {{"word/numbering.xml", numbering}});
    EXPECT_TRUE(export_test::contains(item, c.want)) << item;
  }
}

// A line height the reader works out from the text (large text under Word's multiple or
// "at least") goes back as the Word line it came from, not as its points.
TEST(WordSaveKinds, LineWorkedOutFromTheText) {
  struct Case {
    const char* what;
    const char* spacing;  // the paragraph's own, "" none
    const char* want;
  };
  const std::string styles = word_part(
      "w:styles",
      "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
      "<w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>");
  const Case cases[] = {
      {"the document's multiple", "", "w:line=\"276\" w:lineRule=\"auto\""},
      {"the paragraph's own multiple", "<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>", "w:line=\"360\" w:lineRule=\"auto\""},
      {"at least, under the text's height", "<w:spacing w:line=\"240\" w:lineRule=\"atLeast\"/>",
       "w:line=\"240\" w:lineRule=\"atLeast\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = written_body(std::string("<w:p><w:pPr>") + c.spacing +
                                             "</w:pPr><w:r><w:rPr><w:sz w:val=\"44\"/></w:rPr><w:t>Large</w:t></w:r></w:p>",
                                         {{"word/styles.xml", styles}});
    EXPECT_TRUE(export_test::contains(out, c.want)) << out;
    EXPECT_FALSE(export_test::contains(out, "pt\"")) << out;
  }
  // On a section's line grid the points stand: the grid sets the line, and another program
  // lays a written multiple out without it.
  const std::string grid = written_body(
      "<w:p><w:r><w:rPr><w:sz w:val=\"44\"/></w:rPr><w:t>Large</w:t></w:r></w:p><w:sectPr><w:docGrid w:type=\"lines\" "
      "w:linePitch=\"326\"/></w:sectPr>",
      {{"word/styles.xml", styles}});
  EXPECT_FALSE(export_test::contains(grid, "w:lineRule=\"auto\"")) << grid;
  EXPECT_TRUE(export_test::contains(grid, "w:lineRule=\"atLeast\"")) << grid;
  // An empty paragraph is as tall as its mark: the mark's size goes back with the line.
  const std::string empty = written_body(
      "<w:p><w:pPr><w:rPr><w:sz w:val=\"44\"/></w:rPr></w:pPr></w:p><w:p><w:r><w:t>After</w:t></w:r></w:p>",
      {{"word/styles.xml", styles}});
  EXPECT_TRUE(export_test::contains(
      empty, "<w:spacing w:line=\"276\" w:lineRule=\"auto\"/><w:rPr><w:sz w:val=\"44\"/><w:szCs w:val=\"44\"/></w:rPr>"))
      << empty;
}

TEST(WordSaveKinds, ParagraphBorders) {
  struct Case {
    const char* what;
    const char* body;
    std::vector<std::string> in;
    std::size_t paragraphs;
  };
  const std::string text = "<w:r><w:t>Text</w:t></w:r>";
  const Case cases[] = {
      {"a bottom border stays on its paragraph, with the space after it",
       "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"8\" w:space=\"4\" w:color=\"4F81BD\"/></w:pBdr>"
       "<w:spacing w:after=\"300\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p><w:p><w:r><w:t>Next</w:t></w:r></w:p>",
       {"<w:pBdr><w:bottom w:val=\"single\" w:sz=\"8\" w:space=\"4\" w:color=\"4F81BD\"/></w:pBdr>", "w:after=\"300\""},
       2},
      {"a top border stays on its paragraph, with the space before it",
       "<w:p><w:r><w:t>First</w:t></w:r></w:p><w:p><w:pPr><w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" "
       "w:color=\"auto\"/></w:pBdr><w:spacing w:before=\"240\"/></w:pPr><w:r><w:t>Second</w:t></w:r></w:p>",
       {"<w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"auto\"/></w:pBdr>", "w:before=\"240\""},
       2},
      {"a boxed paragraph keeps its top and bottom",
       "<w:p><w:pPr><w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"auto\"/><w:bottom w:val=\"single\" "
       "w:sz=\"4\" w:space=\"1\" w:color=\"auto\"/></w:pBdr></w:pPr><w:r><w:t>Boxed</w:t></w:r></w:p>",
       {"<w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"auto\"/><w:bottom w:val=\"single\" w:sz=\"4\" "
        "w:space=\"1\" w:color=\"auto\"/></w:pBdr>"},
       1},
      {"a box after a paragraph with no space after keeps its top",
       "<w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr><w:r><w:t>Tight</w:t></w:r></w:p><w:p><w:pPr><w:pBdr><w:top "
       "w:val=\"single\" w:sz=\"12\" w:space=\"1\" w:color=\"943734\"/><w:bottom w:val=\"single\" w:sz=\"12\" w:space=\"1\" "
       "w:color=\"943734\"/></w:pBdr></w:pPr><w:r><w:t>Boxed</w:t></w:r></w:p>",
       {"<w:pBdr><w:top w:val=\"single\" w:sz=\"12\" w:space=\"1\" w:color=\"943734\"/><w:bottom w:val=\"single\" "
        "w:sz=\"12\" w:space=\"1\" w:color=\"943734\"/></w:pBdr>"},
       2},
      {"an empty bordered paragraph, a line across the page, stays a paragraph of its own",
       "<w:p><w:r><w:t>Above</w:t></w:r></w:p><w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" "
       "w:color=\"auto\"/></w:pBdr></w:pPr></w:p><w:p><w:r><w:t>Below</w:t></w:r></w:p>",
       {"<w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\""},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = written_body(c.body);
    for (const auto& piece : c.in) EXPECT_TRUE(export_test::contains(out, piece)) << out;
    EXPECT_EQ(export_test::count(out, "<w:p>"), c.paragraphs) << out;
  }
}

TEST(WordSaveKinds, TheParagraphAfterATable) {
  struct Case {
    const char* what;
    std::string body;
    std::size_t paragraphs;  // outside the tables
  };
  const std::string table =
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>Cell</w:t></w:r></w:p></w:tc>"
      "</w:tr></w:tbl>";
  const std::string para = "<w:p><w:r><w:t>After</w:t></w:r></w:p>";
  const Case cases[] = {
      {"text after a table follows it directly", table + para, 1},
      {"Word's empty paragraph after a table stays the only one", table + "<w:p/>" + para, 2},
      {"two tables keep a paragraph between them", table + table + para, 2},
      {"a table at the end is closed by a paragraph", para + table, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = written_body(c.body);
    // The paragraphs inside the cells are not counted.
    for (std::size_t at; (at = out.find("<w:tbl>")) != std::string::npos;)
      out.erase(at, out.find("</w:tbl>", at) + 8 - at);
    EXPECT_EQ(export_test::count(out, "<w:p>"), c.paragraphs) << out;
  }
}

TEST(WordSaveKinds, HighlightAndShading) {
  struct Case {
    const char* what;
    const char* rpr;
    const char* want;  // "" nothing of either
    const char* not_want;
  };
  const Case cases[] = {
      {"Word's highlighter stays a highlight", "<w:highlight w:val=\"yellow\"/>", "<w:highlight w:val=\"yellow\"/>", "<w:shd"},
      {"a dark one too", "<w:highlight w:val=\"darkCyan\"/>", "<w:highlight w:val=\"darkCyan\"/>", "<w:shd"},
      {"shading stays shading", "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\"/>", "w:fill=\"FFFF00\"",
       "<w:highlight"},
      {"shading over a highlight is the shading", "<w:highlight w:val=\"yellow\"/><w:shd w:val=\"clear\" w:fill=\"00FF00\"/>",
       "w:fill=\"00FF00\"", "<w:highlight"},
      {"no highlight is none", "<w:highlight w:val=\"none\"/>", "", "<w:highlight"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out =
        written_body(std::string("<w:p><w:r><w:rPr>") + c.rpr + "</w:rPr><w:t>Marked</w:t></w:r></w:p>");
    if (*c.want) EXPECT_TRUE(export_test::contains(out, c.want)) << out;
    EXPECT_FALSE(export_test::contains(out, c.not_want)) << out;
  }
}

// What a run shows through its styles and the editor does not model (other scripts' fonts
// and languages, complex-script bold) goes on the run: the saved file's styles are the
// program's own. Black and automatic colour given on the run come back as given.
TEST(WordSaveKinds, RunLookThroughStyles) {
  struct Case {
    const char* what;
    const char* ppr;  // the paragraph's own
    const char* rpr;  // the run's own
    std::vector<const char*> want;
    const char* not_want;  // "" none
  };
  const std::string styles = word_part(
      "w:styles",
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
      "<w:rPr><w:rFonts w:cs=\"Traditional Arabic\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Farsi\"><w:name w:val=\"Farsi text\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Nazli\" w:hAnsi=\"Nazli\" w:cs=\"Nazli\"/><w:bCs/><w:lang w:bidi=\"fa-IR\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Themed\"><w:name w:val=\"Themed\"/>"
      "<w:rPr><w:rFonts w:cstheme=\"minorBidi\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Marked\"><w:name w:val=\"Marked\"/>"
      "<w:rPr><w:highlight w:val=\"yellow\"/><w:lang w:eastAsia=\"ja-JP\"/></w:rPr></w:style>");
  const Case cases[] = {
      {"the default style's complex-script font", "", "", {"w:cs=\"Traditional Arabic\""}, ""},
      {"a style's language and bold of the other script", "<w:pStyle w:val=\"Farsi\"/>", "",
       {"w:bidi=\"fa-IR\"", "<w:bCs/>", "w:cs=\"Nazli\""}, "Traditional Arabic"},
      {"a run's hint beside its style's font", "<w:pStyle w:val=\"Farsi\"/>", "<w:rFonts w:hint=\"cs\"/>",
       {"w:hint=\"cs\"", "w:cs=\"Nazli\""}, ""},
      {"a run's own font over its style's theme font", "<w:pStyle w:val=\"Themed\"/>", "<w:rFonts w:cs=\"Mitra\"/>",
       {"w:cs=\"Mitra\""}, "cstheme"},
      {"a character style's highlight and language", "", "<w:rStyle w:val=\"Marked\"/>",
       {"<w:highlight w:val=\"yellow\"/>", "w:eastAsia=\"ja-JP\""}, "<w:shd"},
      {"the run's shading over its style's highlight", "", "<w:rStyle w:val=\"Marked\"/><w:shd w:val=\"clear\" w:fill=\"00FF00\"/>",
       {"w:fill=\"00FF00\""}, "<w:highlight"},
      {"explicit black", "", "<w:color w:val=\"000000\"/>", {"<w:color w:val=\"000000\"/>"}, ""},
      {"explicit automatic colour", "", "<w:color w:val=\"auto\"/>", {"<w:color w:val=\"auto\"/>"}, ""},
      {"no colour stays none", "", "<w:b/>", {"<w:b/>"}, "<w:color"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = written_body(std::string("<w:p><w:pPr>") + c.ppr + "</w:pPr><w:r><w:rPr>" + c.rpr +
                                             "</w:rPr><w:t>Text</w:t></w:r></w:p>",
                                         {{"word/styles.xml", styles}});
    for (const char* want : c.want) EXPECT_TRUE(export_test::contains(out, want)) << want << "\n" << out;
    if (*c.not_want) EXPECT_FALSE(export_test::contains(out, c.not_want)) << out;
  }
}

// A heading's style: what its class does not draw (capitals, underline) goes on its text, and
// a style that names no size shows at the document's default, not at the program's own.
TEST(WordSaveKinds, HeadingStyleLook) {
  struct Case {
    const char* what;
    const char* rpr;  // the heading style's
    std::vector<const char*> want;
    const char* not_want;  // "" none
  };
  const Case cases[] = {
      {"capitals", "<w:caps/>", {"<w:caps/>"}, ""},
      {"small capitals", "<w:smallCaps/>", {"<w:smallCaps/>"}, ""},
      {"underline", "<w:u w:val=\"single\"/>", {"<w:u w:val=\"single\"/>"}, ""},
      {"no size: the default's", "<w:b/>", {"<w:b/>"}, "<w:sz w:val=\"34\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string styles = word_part(
        "w:styles",
        std::string("<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/></w:rPr>"
                    "</w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
                    "<w:name w:val=\"Normal\"/></w:style><w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:name "
                    "w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:keepNext/><w:outlineLvl w:val=\"0\"/>"
                    "</w:pPr><w:rPr>") +
            c.rpr + "</w:rPr></w:style>");
    const docx::Document d = import_body(
        "<w:p><w:pPr><w:pStyle w:val=\"H1\"/></w:pPr><w:r><w:t>Heading</w:t></w:r></w:p><w:p><w:r><w:t>Text</w:t></w:r></w:p>",
        {{"word/styles.xml", styles}});
    const std::string out = export_test::body(d) + export_test::part(export_test::entries(d), "word/styles.xml");
    for (const char* want : c.want) EXPECT_TRUE(export_test::contains(out, want)) << want << "\n" << out;
    if (*c.not_want) EXPECT_FALSE(export_test::contains(out, c.not_want)) << out;
  }
}

// A run's own face or size that is the document's default but not its paragraph style's
// (body text set in a preformatted or heading paragraph) stays on the run.
TEST(WordSaveKinds, RunFontAndSizeAgainstTheStyle) {
  struct Case {
    const char* what;
    const char* style;
    const char* rpr;
    const char* want;
  };
  const std::string styles = word_part(
      "w:styles",
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>"
      "<w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" "
      "w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style><w:style w:type=\"paragraph\" w:styleId=\"Pre\">"
      "<w:name w:val=\"HTML Preformatted\"/><w:basedOn w:val=\"Normal\"/><w:rPr><w:rFonts w:ascii=\"Courier New\" "
      "w:hAnsi=\"Courier New\"/><w:sz w:val=\"20\"/></w:rPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"H1\">"
      "<w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr>"
      "<w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>");
  const Case cases[] = {
      {"the default face in a preformatted paragraph", "Pre",
       "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>", "w:ascii=\"Times New Roman\""},
      {"the default size in a preformatted paragraph", "Pre", "<w:sz w:val=\"22\"/>", "<w:sz w:val=\"22\"/>"},
      {"the default size in a heading", "H1", "<w:sz w:val=\"22\"/>", "<w:sz w:val=\"22\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = written_body(std::string("<w:p><w:pPr><w:pStyle w:val=\"") + c.style +
                                             "\"/></w:pPr><w:r><w:rPr>" + c.rpr + "</w:rPr><w:t>Text</w:t></w:r></w:p>"
                                             "<w:p><w:r><w:t>Body</w:t></w:r></w:p>",
                                         {{"word/styles.xml", styles}});
    const std::size_t run = out.find("<w:r>");
    ASSERT_NE(run, std::string::npos) << out;
    EXPECT_NE(out.substr(run, out.find("</w:r>", run) - run).find(c.want), std::string::npos) << out;
  }
}

// An empty paragraph's mark keeps the faces it names: another program sets the empty line in them.
TEST(WordSaveKinds, EmptyParagraphMark) {
  struct Case {
    const char* what;
    const char* rpr;
    const char* want;  // "" no w:rFonts in the mark
  };
  const Case cases[] = {
      {"its face", "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>",
       "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>"},
      {"its face beside a larger size", "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Tahoma\"/><w:sz w:val=\"48\"/>",
       "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Tahoma\"/><w:sz w:val=\"48\"/>"},
      {"a theme face stays the style's", "<w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = written_body(std::string("<w:p><w:r><w:t>Before</w:t></w:r></w:p><w:p><w:pPr><w:rPr>") + c.rpr +
                                         "</w:rPr></w:pPr></w:p><w:p><w:r><w:t>After</w:t></w:r></w:p>");
    const std::size_t empty = out.find("<w:p>", out.find("Before"));
    const std::string paragraph = out.substr(empty, out.find("</w:p>", empty) - empty);
    if (*c.want) EXPECT_TRUE(export_test::contains(paragraph, c.want)) << out;
    else EXPECT_FALSE(export_test::contains(paragraph, "<w:rFonts")) << out;
  }
}

// A multiple line goes back as the 240ths it came in, the style's and the paragraph's: the
// editor's two places of the face's line cannot always say them again (276 came back 275).
TEST(WordSaveKinds, MultipleLineExactly) {
  struct Case {
    const char* what;
    const char* style_line;  // the Normal style's w:line
    const char* own_line;    // the paragraph's own, "" none
    const char* want;        // in the body
    const char* style_want;  // in the styles part
  };
  const Case cases[] = {
      {"the style's 276", "276", "", "", "w:line=\"276\" w:lineRule=\"auto\""},
      {"the style's 259", "259", "", "", "w:line=\"259\" w:lineRule=\"auto\""},
      {"a paragraph's own 259 under 276", "276", "259", "w:line=\"259\" w:lineRule=\"auto\"", "w:line=\"276\""},
      {"a paragraph's own 369 under 240", "240", "369", "w:line=\"369\" w:lineRule=\"auto\"", "w:line=\"240\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string styles = word_part(
        "w:styles",
        std::string("<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/><w:sz "
                    "w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" "
                    "w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"200\" w:line=\"") +
            c.style_line + "\" w:lineRule=\"auto\"/></w:pPr></w:style>");
    const std::string own = *c.own_line ? std::string("<w:pPr><w:spacing w:line=\"") + c.own_line + "\" w:lineRule=\"auto\"/></w:pPr>"
                                        : std::string();
    const docx::Document d = import_body("<w:p><w:r><w:t>Lead</w:t></w:r></w:p><w:p>" + own + "<w:r><w:t>Text</w:t></w:r></w:p>",
                                         {{"word/styles.xml", styles}});
    const std::string body = export_test::body(d);
    const std::string part = export_test::part(export_test::entries(d), "word/styles.xml");
    if (*c.want) EXPECT_TRUE(export_test::contains(body, c.want)) << body;
    const std::size_t at = part.find("w:styleId=\"Body\"");
    ASSERT_NE(at, std::string::npos) << part;
    EXPECT_TRUE(export_test::contains(part.substr(at, part.find("</w:style>", at) - at), c.style_want)) << part;
  }
}

// A strict file's lengths, given with their unit, go back as the same lengths in twips.
TEST(WordSaveKinds, StrictLengths) {
  struct Case {
    const char* what;
    const char* xml;
    const char* want;
  };
  const Case cases[] = {
      {"a page's size", "<w:sectPr><w:pgSz w:w=\"612pt\" w:h=\"792pt\"/></w:sectPr>", "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"},
      {"its margins", "<w:sectPr><w:pgMar w:top=\"72pt\" w:right=\"1in\" w:bottom=\"2.54cm\" w:left=\"25.4mm\"/></w:sectPr>",
       "w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\""},
      {"a paragraph's indent", "<w:p><w:pPr><w:ind w:start=\"36pt\" w:hanging=\"18pt\"/></w:pPr><w:r><w:t>Text</w:t></w:r></w:p>",
       "w:left=\"720\" w:hanging=\"360\""},
      {"its multiple line", "<w:p><w:pPr><w:spacing w:line=\"18pt\" w:lineRule=\"auto\"/></w:pPr><w:r><w:t>Text</w:t></w:r></w:p>",
       "w:line=\"360\" w:lineRule=\"auto\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const docx::Document d = import_body(std::string("<w:p><w:r><w:t>Lead</w:t></w:r></w:p>") + c.xml);
    const std::string out = export_test::part(export_test::entries(d), "word/document.xml");
    EXPECT_TRUE(export_test::contains(out, c.want)) << out;
  }
}

// A transitional file may give any length with its unit too; Word reads it wherever a length
// stands, and the save gives it back in the element's own unit.
TEST(WordSaveKinds, LengthsWithUnitsWhereverALengthStands) {
  struct Case {
    const char* what;
    std::string xml;
    std::vector<std::string> want;
  };
  const std::string text = "<w:r><w:t>Text</w:t></w:r>";
  const std::vector<Case> cases = {
      {"a tab stop", "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"14.40pt\"/></w:tabs></w:pPr>" + text + "</w:p>",
       {"w:pos=\"288\""}},
      {"a run's size, raise, spacing and kerning",
       "<w:p><w:r><w:rPr><w:spacing w:val=\"1pt\"/><w:kern w:val=\"7pt\"/><w:position w:val=\"3pt\"/>"
       "<w:sz w:val=\"11pt\"/></w:rPr><w:t>Text</w:t></w:r></w:p>",
       {"<w:sz w:val=\"22\"/>", "<w:spacing w:val=\"20\"/>", "<w:kern w:val=\"14\"/>", "<w:position w:val=\"6\"/>"}},
      {"the header's and footer's distances",
       "<w:sectPr><w:pgMar w:top=\"1in\" w:right=\"1in\" w:bottom=\"1in\" w:left=\"1in\" w:header=\"0.5in\" "
       "w:footer=\"36pt\" w:gutter=\"0\"/></w:sectPr>",
       {"w:header=\"720\" w:footer=\"720\""}},
      {"a table's indent, cell margins, columns, row height and cell width",
       "<w:tbl><w:tblPr><w:tblInd w:w=\"0.25in\" w:type=\"dxa\"/><w:tblCellMar><w:left w:w=\"5.4pt\" w:type=\"dxa\"/>"
       "</w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w=\"2in\"/><w:gridCol w:w=\"3in\"/></w:tblGrid>"
       "<w:tr><w:trPr><w:trHeight w:val=\"0.5in\"/></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"2in\" w:type=\"dxa\"/></w:tcPr>"
       "<w:p>" + text + "</w:p></w:tc><w:tc><w:p>" + text + "</w:p></w:tc></w:tr></w:tbl><w:p/>",
       {"<w:gridCol w:w=\"2880\"/><w:gridCol w:w=\"4320\"/>", "<w:tblInd w:w=\"360\" w:type=\"dxa\"/>",
        "<w:left w:w=\"108\" w:type=\"dxa\"/>", "<w:trHeight w:val=\"720\"/>"}},
      {"the gap between columns",
       "<w:p>" + text + "</w:p><w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/><w:cols w:num=\"2\" w:space=\"36pt\"/>"
       "</w:sectPr></w:pPr></w:p>",
       {"w:num=\"2\" w:space=\"720\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const docx::Document d = import_body("<w:p><w:r><w:t>Lead</w:t></w:r></w:p>" + c.xml);
    const std::string out = export_test::part(export_test::entries(d), "word/document.xml");
    for (const std::string& want : c.want) EXPECT_TRUE(export_test::contains(out, want)) << want << "\n" << out;
  }
}

// A list item keeps its shading and its side rules (a numbered code listing's grey ground and
// green bar).
TEST(WordSaveKinds, ListItemLook) {
  struct Case {
    const char* what;
    const char* ppr;
    std::vector<const char*> want;
    const char* not_want;  // "" none
  };
  const Case cases[] = {
      {"shading", "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F8F8F8\"/>", {"w:fill=\"F8F8F8\""}, "<w:pBdr>"},
      {"a left rule and shading",
       "<w:pBdr><w:left w:val=\"single\" w:sz=\"18\" w:space=\"0\" w:color=\"6CE26C\"/></w:pBdr>"
       "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F8F8F8\"/>",
       {"<w:pBdr><w:left w:val=\"single\" w:sz=\"18\" w:space=\"0\" w:color=\"6CE26C\"/></w:pBdr>", "w:fill=\"F8F8F8\""}, ""},
      {"a right rule", "<w:pBdr><w:right w:val=\"double\" w:sz=\"4\" w:space=\"4\" w:color=\"auto\"/></w:pBdr>",
       {"<w:right w:val=\"double\" w:sz=\"4\" w:space=\"4\" w:color=\"auto\"/>"}, "<w:shd"},
      {"none", "", {"<w:numPr>"}, "<w:pBdr>"},
  };
  const std::string numbering = word_part(
      "w:numbering",
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = written_body(std::string("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>") +
                                             c.ppr + "</w:pPr><w:r><w:t>code</w:t></w:r></w:p>",
                                         {{"word/numbering.xml", numbering}});
    for (const char* want : c.want) EXPECT_TRUE(export_test::contains(out, want)) << want << "\n" << out;
    if (*c.not_want) EXPECT_FALSE(export_test::contains(out, c.not_want)) << out;
  }
}

TEST(WordSaveKinds, CellParagraphSpacing) {
  struct Case {
    const char* what;
    const char* spacing;
    const char* want;
  };
  const Case cases[] = {
      {"space before and after", "<w:spacing w:before=\"90\" w:after=\"90\" w:line=\"240\" w:lineRule=\"auto\"/>",
       "w:before=\"90\" w:after=\"90\""},
      {"space after only", "<w:spacing w:after=\"200\"/>", "w:after=\"200\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string body =
        std::string("<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p><w:pPr>") + c.spacing +
        "</w:pPr><w:r><w:t>Cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>";
    const std::string out = written_body(body);
    EXPECT_TRUE(export_test::contains(out, c.want)) << out;
    // Under a Normal style with space of its own too.
    const std::string styles = word_part(
        "w:styles",
        "<w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr>"
        "</w:pPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"a\"><w:name w:val=\"Normal\"/>"
        "<w:pPr><w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:style>");
    const std::string styled = written_body(body, {{"word/styles.xml", styles}});
    EXPECT_TRUE(export_test::contains(styled, c.want)) << styled;
  }
}

// A cell's paragraph keeps its indents, shading and keeps, as a body paragraph does.
TEST(WordSaveKinds, CellParagraphLook) {
  struct Case {
    const char* what;
    const char* ppr;
    std::vector<const char*> want;
  };
  const Case cases[] = {
      {"left and right indents", "<w:ind w:left=\"240\" w:right=\"85\"/>", {"w:left=\"240\"", "w:right=\"85\""}},
      {"a first-line indent", "<w:ind w:firstLine=\"567\"/>", {"w:firstLine=\"567\""}},
      {"a hanging indent", "<w:ind w:left=\"720\" w:hanging=\"360\"/>", {"w:left=\"720\"", "w:hanging=\"360\""}},
      {"shading", "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D9D9D9\"/>", {"w:fill=\"D9D9D9\""}},
      {"keeps beside an indent", "<w:keepNext/><w:keepLines/><w:widowControl w:val=\"0\"/><w:ind w:left=\"480\"/>",
       {"<w:keepNext/>", "<w:keepLines/>", "w:left=\"480\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string body =
        std::string("<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc><w:p><w:pPr>") + c.ppr +
        "</w:pPr><w:r><w:t>Cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>";
    const std::string out = written_body(body);
    const std::size_t cell = out.find("<w:tc>");
    ASSERT_NE(cell, std::string::npos) << out;
    for (const char* want : c.want) EXPECT_NE(out.find(want, cell), std::string::npos) << want << "\n" << out;
  }
}

TEST(WordSaveKinds, MergedCellsDown) {
  struct Case {
    const char* what;
    const char* valign;
    const char* below;  // the second row's own, as the file gives it
    std::size_t want;   // rows whose cell says the first row's alignment
    std::size_t own;    // rows whose cell says the second row's
  };
  const Case cases[] = {
      {"centred: every row of the merge says so", "center", "center", 2, 2},
      {"at the bottom too", "bottom", "bottom", 2, 2},
      {"at the top: none says anything", "top", "top", 0, 0},
      // Word lays the cell out by its first row; the row below keeps its own all the same.
      {"a row below at the bottom under a top one", "top", "bottom", 0, 1},
      {"a row below at the top under a centred one", "center", "top", 1, 0},
      {"a row below centred under a bottom one", "bottom", "center", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto v = [](const char* val) { return std::string("<w:vAlign w:val=\"") + val + "\"/>"; };
    const std::string row = "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:vMerge%/>%</w:tcPr><w:p>%</w:p></w:tc>"
                            "<w:tc><w:p><w:r><w:t>Side</w:t></w:r></w:p></w:tc>";
    std::string first = row, second = row;
    first.replace(first.find('%'), 1, " w:val=\"restart\"");
    first.replace(first.find('%'), 1, v(c.valign));
    first.replace(first.find('%'), 1, "<w:r><w:t>Merged</w:t></w:r>");
    second.replace(second.find('%'), 1, "");
    second.replace(second.find('%'), 1, v(c.below));
    second.replace(second.find('%'), 1, "");
    const std::string out = written_body("<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" +
                                         first + "</w:tr><w:tr>" + second + "</w:tr></w:tbl><w:p/>");
    EXPECT_EQ(export_test::count(out, "<w:vMerge"), 2u) << out;
    if (std::string_view(c.valign) == c.below) {
      EXPECT_EQ(export_test::count(out, v(c.valign)), c.want) << out;
      continue;
    }
    EXPECT_EQ(export_test::count(out, v(c.valign)), c.want) << out;
    EXPECT_EQ(export_test::count(out, v(c.below)), c.own) << out;
    // The second row's cell says it, not the first's.
    const std::size_t second_row = out.find("<w:tr>", out.find("<w:tr>") + 1);
    ASSERT_NE(second_row, std::string::npos) << out;
    EXPECT_EQ(export_test::count(out.substr(second_row), v(c.below)), c.own) << out;
  }
}

// A shaded cell merged down: each of its rows says the shading, as Word writes it, so that
// no row of the merged cell stands unshaded where a program draws each row's own; but a row
// the file left unshaded (or shaded otherwise) below the first goes back as it came.
TEST(WordSaveKinds, ShadedCellsMergedDown) {
  struct Case {
    const char* what;
    const char* fills[3];  // each row's own, as the file gives it; "" none
    const char* want[3];   // the fill each written row states; "" none
  };
  const Case cases[] = {
      {"shaded, and said on every row: every row", {"A6A6A6", "A6A6A6", "A6A6A6"}, {"A6A6A6", "A6A6A6", "A6A6A6"}},
      {"unshaded: none", {"", "", ""}, {"", "", ""}},
      {"shaded, the rows below saying none: only the first", {"A6A6A6", "", ""}, {"A6A6A6", "", ""}},
      {"the last row below says none", {"A6A6A6", "A6A6A6", ""}, {"A6A6A6", "A6A6A6", ""}},
      {"a row below its own", {"A6A6A6", "FFFF00", "A6A6A6"}, {"A6A6A6", "FFFF00", "A6A6A6"}},
      {"unshaded above a shaded row", {"", "", "FFFF00"}, {"", "", "FFFF00"}},
  };
  const auto shd = [](const char* fill) {
    return *fill ? std::string("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"") + fill + "\"/>" : std::string();
  };
  // Each written row's first cell: the fill it states, "" none.
  const auto row_fills = [](const std::string& out) {
    std::vector<std::string> fills;
    for (std::size_t at = out.find("<w:tr>"); at != std::string::npos; at = out.find("<w:tr>", at + 1)) {
      const std::size_t end = out.find("</w:tc>", at);
      const std::string cell = out.substr(at, end - at);
      const std::size_t f = cell.find("w:fill=\"");
      fills.push_back(f == std::string::npos ? "" : cell.substr(f + 8, 6));
    }
    return fills;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string rows;
    for (int r = 0; r < 3; ++r)
      rows += std::string("<w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:vMerge") + (r ? "" : " w:val=\"restart\"") +
              "/>" + shd(c.fills[r]) + "</w:tcPr><w:p>" + (r ? "" : "<w:r><w:t>Merged</w:t></w:r>") +
              "</w:p></w:tc><w:tc><w:p><w:r><w:t>Side</w:t></w:r></w:p></w:tc></w:tr>";
    const std::string out = written_body("<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>" +
                                         rows + "</w:tbl><w:p/>");
    EXPECT_EQ(export_test::count(out, "<w:vMerge"), 3u) << out;
    EXPECT_EQ(row_fills(out), (std::vector<std::string>{c.want[0], c.want[1], c.want[2]})) << out;
  }
  // Merged in the editor, the cell has no rows of its own to say otherwise: each says its shading.
  const std::string made = export_test::body(export_test::doc(
      R"({"blocks":[{"kind":"table","rows":[[{"runs":[{"text":"M"}],"rowspan":3,"shade":"A6A6A6"},{}],[{}],[{}]]}]})"));
  EXPECT_EQ(row_fills(made), (std::vector<std::string>{"A6A6A6", "A6A6A6", "A6A6A6"})) << made;
}

// A line break the file ends a paragraph with is an empty line in Word: it goes back, in a
// cell as in the body, and the cell's own paragraph end adds none.
TEST(WordSaveKinds, TrailingLineBreaks) {
  struct Case {
    const char* what;
    const char* cell;  // the cell's paragraphs, "" the body paragraph alone
    const char* body;  // a paragraph in the body after the table
    std::size_t want;  // breaks written
  };
  const std::string text = "<w:r><w:t>Text</w:t></w:r>";
  const Case cases[] = {
      {"one trailing break", "<w:p><w:r><w:t>Text</w:t><w:br/></w:r></w:p>", "", 1},
      {"two trailing breaks", "<w:p><w:r><w:t>Text</w:t><w:br/><w:br w:type=\"textWrapping\"/></w:r></w:p>", "", 2},
      {"a break then text", "<w:p><w:r><w:t>Text</w:t><w:br/><w:t>More</w:t></w:r></w:p>", "", 1},
      {"a break alone", "<w:p><w:r><w:br/></w:r></w:p>", "", 1},
      {"an empty cell", "<w:p/>", "", 0},
      {"a page break, which is no line of the cell", "<w:p><w:r><w:t>Text</w:t><w:br w:type=\"page\"/></w:r></w:p>", "", 0},
      {"a line break before a page break", "<w:p><w:r><w:t>Text</w:t><w:br/><w:br w:type=\"page\"/></w:r></w:p>", "", 1},
      {"a cell of two paragraphs, the last ending in a break",
       "<w:p><w:r><w:t>One</w:t></w:r></w:p><w:p><w:r><w:t>Two</w:t><w:br/></w:r></w:p>", "", 1},
      {"a body paragraph ending in a break", "<w:p><w:r><w:t>Cell</w:t></w:r></w:p>",
       "<w:p><w:r><w:t>Body</w:t><w:br/></w:r></w:p>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = written_body(
        std::string("<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc>") + c.cell +
        "</w:tc></w:tr></w:tbl>" + c.body + "<w:p>" + text + "</w:p>");
    EXPECT_EQ(export_test::count(out, "<w:br/>"), c.want) << out;
    // Each break stays in the paragraph it came in.
    if (*c.body) {
      const std::size_t at = out.find("Body");
      ASSERT_NE(at, std::string::npos) << out;
      EXPECT_LT(out.find("<w:br/>", at), out.find("</w:p>", at)) << out;
    }
  }
}

// A paragraph that holds only anchored pictures stays a paragraph of its own, before the
// heading that follows it, a list item's picture stays in the item, and a picture anchored to the page keeps its size even where it
// is wider than the text: a cover picture shrunk to the text let the next page's text up
// beside it.
TEST(WordSaveKinds, ParagraphsOfAnchoredPicturesOnly) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a png";
  const auto anchor = [](const char* rel_h, const char* cx, const char* cy) {
    return std::string("<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" "
                       "relativeHeight=\"1\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\" "
                       "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
                       "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"") +
           rel_h + "\"><wp:align>right</wp:align></wp:positionH><wp:positionV relativeFrom=\"page\"><wp:align>top</wp:align>"
           "</wp:positionV><wp:extent cx=\"" + cx + "\" cy=\"" + cy +
           "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapSquare wrapText=\"bothSides\"/>"
           "<wp:docPr id=\"9\" name=\"P\"/><wp:cNvGraphicFramePr/>"
           "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
           "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
           "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr id=\"0\" "
           "name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdP\"/><a:stretch><a:fillRect/>"
           "</a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy +
           "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
           "</a:graphic></wp:anchor></w:drawing></w:r>";
  };
  struct Case {
    const char* what;
    std::string pictures;  // the runs of the picture paragraph
    std::size_t drawings;
    std::string extent;    // the first picture's as written
    bool item = false;     // a numbered paragraph with text after the picture: a list item
  };
  const Case cases[] = {
      {"a picture as wide as the page keeps its size", anchor("page", "7528560", "10648950"), 1,
       "cx=\"7528560\" cy=\"10648950\""},
      {"one wider than the text, anchored to the margin, too", anchor("margin", "7000000", "1000000"), 1,
       "cx=\"7000000\" cy=\"1000000\""},
      {"two pictures stay together in their paragraph",
       anchor("page", "1000000", "500000") + anchor("margin", "2000000", "500000"), 2, "cx=\"1000000\" cy=\"500000\""},
      {"a list item's picture stays in the item, with no paragraph before it", anchor("margin", "1000000", "500000"), 1,
       "cx=\"1000000\" cy=\"500000\"", true},
  };
  const std::string styles =
      word_part("w:styles", "<w:style w:type=\"paragraph\" w:styleId=\"Cover\"><w:name w:val=\"Cover\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                            "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>");
  const std::string rels = relationships(
      "<Relationship Id=\"rIdP\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
      "Target=\"media/p.png\"/>");
  const std::string numbering = word_part(
      "w:numbering",
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  const std::string sect =
      "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1701\" w:bottom=\"1417\" "
      "w:left=\"1701\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = written_body(
        "<w:p><w:pPr><w:pStyle w:val=\"Cover\"/>" +
            std::string(c.item ? "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>" : "") +
            "<w:jc w:val=\"center\"/></w:pPr>" + c.pictures + (c.item ? "<w:r><w:t>Item</w:t></w:r>" : "") +
            "</w:p><w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>" + sect,
        {{"word/styles.xml", styles},
         {"word/_rels/document.xml.rels", rels},
         {"word/media/p.png", png},
         {"word/numbering.xml", numbering}});
    // The pictures' paragraph: its own, with its own look, and the heading's holds no picture.
    const std::size_t heading = out.find("w:val=\"Heading1\"");
    ASSERT_NE(heading, std::string::npos) << out;
    const std::size_t heading_p = out.rfind("<w:p>", heading);
    const std::string before = out.substr(0, heading_p), after = out.substr(heading_p);
    EXPECT_EQ(export_test::count(before, "<w:p>"), 1u) << out;
    if (!c.item) EXPECT_TRUE(export_test::contains(before, "<w:jc w:val=\"center\"/>")) << out;
    EXPECT_EQ(export_test::count(before, "<wp:anchor"), c.drawings) << out;
    EXPECT_EQ(export_test::count(after, "<wp:anchor"), 0u) << out;
    EXPECT_TRUE(export_test::contains(before, "<wp:extent " + c.extent + "/>")) << out;
  }
}

// A header row goes back with the look the file gave it: no pale shade and no bold of the
// editor's own where it had none, its own fill and weight where it had them. A document that
// is no Word file's (no parts of its own) keeps the editor's header look.
TEST(WordSaveKinds, HeaderRowLook) {
  struct Case {
    const char* what;
    const char* shd;  // the header cells' own, "" none
    const char* rpr;  // the header run's own, "" none
    bool word_file;
    std::size_t head_shades, fills, bolds;
  };
  const Case cases[] = {
      {"a Word header row with no fill or weight", "", "", true, 0, 0, 0},
      {"a Word header row's own fill and bold",
       "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"8BC34A\"/>", "<w:rPr><w:b/></w:rPr>", true, 0, 2, 1},
      {"the editor's own table", "", "", false, 2, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cell = [&](const char* merge, const char* text) {
      return std::string("<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/>") + merge + c.shd + "</w:tcPr><w:p>" +
             text + "</w:p></w:tc>";
    };
    // Two header rows, the first cell merged down over both.
    const std::string head = std::string("<w:trPr><w:tblHeader/></w:trPr>");
    const std::string run = std::string("<w:r>") + c.rpr + "<w:t>Head</w:t></w:r>";
    docx::Document d = import_body(
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" + head +
        cell("<w:vMerge w:val=\"restart\"/>", run.c_str()) + "</w:tr><w:tr>" + head + cell("<w:vMerge/>", "") +
        "</w:tr><w:tr><w:tc><w:p><w:r><w:t>Body</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>");
    ASSERT_FALSE(d.sourceParts.empty());
    if (!c.word_file) d.sourceParts.clear();
    const std::string out = export_test::body(d);
    EXPECT_EQ(export_test::count(out, "<w:tblHeader/>"), 2u) << out;
    EXPECT_EQ(export_test::count(out, "w:fill=\"EEF1F7\""), c.head_shades) << out;
    EXPECT_EQ(export_test::count(out, "w:fill=\"8BC34A\""), c.fills) << out;
    EXPECT_EQ(export_test::count(out, "<w:b/>"), c.bolds) << out;
  }
}
