// A Word file read into the model and written from it again: the structures inside the
// text (bookmarks, form fields) and the section's own values come back as Word had them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "export/export.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "xmllint.hpp"

using namespace quelt::test;
namespace docx = quelt::docx;

namespace {

std::string bookmark_start(const char* id, const char* name) {
  return std::string("<w:bookmarkStart w:id=\"") + id + "\" w:name=\"" + name + "\"/>";
}
std::string bookmark_end(const char* id) { return std::string("<w:bookmarkEnd w:id=\"") + id + "\"/>"; }
std::string run(const char* text) { return std::string("<w:r><w:t xml:space=\"preserve\">") + text + "</w:t></w:r>"; }

// The text a bookmark of this name covers in the written body; none when it is not written.
std::optional<std::string> covered(const std::string& body, const std::string& name) {
  const std::string start = "w:name=\"" + name + "\"";
  const std::size_t at = body.find(start);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t id_at = body.rfind("w:id=\"", at);
  const std::string id = body.substr(id_at + 6, body.find('"', id_at + 6) - id_at - 6);
  const std::size_t end = body.find("<w:bookmarkEnd w:id=\"" + id + "\"/>", at);
  if (end == std::string::npos) return std::nullopt;
  std::string text;
  for (std::size_t t = body.find("<w:t", at); t != std::string::npos && t < end; t = body.find("<w:t", t + 1)) {
    const std::size_t open = body.find('>', t);
    if (body.compare(t, 5, "<w:t>") != 0 && body.compare(t, 5, "<w:t ") != 0) continue;
    text += body.substr(open + 1, body.find("</w:t>", open) - open - 1);
  }
  return text;
}

}  // namespace

// Bookmarks no cross-reference names (the targets of links, of other programs' lookups)
// are written back on the text they stood on, or next to their place.
TEST(WordSaveParts, BookmarksComeBack) {
  struct Case {
    const char* what;
    std::string body;
    const char* name;
    std::optional<std::string> want;  // the text the written bookmark covers
  };
  const Case cases[] = {
      {"part of a paragraph", "<w:p>" + run("One ") + bookmark_start("1", "Part") + run("two") + bookmark_end("1") +
                                  run(" three") + "</w:p>",
       "Part", "two"},
      {"the whole paragraph", "<w:p>" + bookmark_start("1", "Whole") + run("All of it") + bookmark_end("1") + "</w:p>",
       "Whole", "All of it"},
      {"a point before words", "<w:p>" + bookmark_start("1", "Here") + bookmark_end("1") + run("Next words") + "</w:p>",
       "Here", "Next words"},
      {"a point at the paragraph's end", "<w:p>" + run("Last") + bookmark_start("1", "End") + bookmark_end("1") + "</w:p>",
       "End", "Last"},
      {"one that runs past its paragraph",
       "<w:p>" + bookmark_start("1", "Across") + run("First") + "</w:p><w:p>" + run("Second") + bookmark_end("1") + "</w:p>",
       "Across", "First"},
      {"in a table's cell",
       "<w:tbl><w:tr><w:tc><w:p>" + run("Cell ") + bookmark_start("1", "InCell") + run("word") + bookmark_end("1") +
           "</w:p></w:tc></w:tr></w:tbl><w:p/>",
       "InCell", "word"},
      {"Word's own last place is not kept",
       "<w:p>" + bookmark_start("1", "_GoBack") + bookmark_end("1") + run("Text") + "</w:p>", "_GoBack", std::nullopt},
      {"a name Word cannot take is not written",
       "<w:p>" + bookmark_start("1", "fig:one") + run("Text") + bookmark_end("1") + "</w:p>", "fig:one", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = export_test::body(import_body(c.body));
    EXPECT_EQ(covered(out, c.name), c.want) << out;
    EXPECT_EQ(xmllint(document_xml(out)), "") << out;
  }
}

// Word names the bookmark round a form field after the field: it comes back with the field.
TEST(WordSaveParts, AFormFieldKeepsItsBookmark) {
  const std::string data = "<w:ffData><w:name w:val=\"Text1\"/><w:enabled/><w:textInput/></w:ffData>";
  const std::string body = "<w:p><w:r><w:fldChar w:fldCharType=\"begin\">" + data + "</w:fldChar></w:r>" +
                           bookmark_start("0", "Text1") +
                           "<w:r><w:instrText xml:space=\"preserve\"> FORMTEXT </w:instrText></w:r>"
                           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                           run("typed") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + bookmark_end("0") + "</w:p>";
  const std::string out = export_test::body(import_body(body));
  EXPECT_EQ(export_test::count(out, "w:name=\"Text1\"/><w:r><w:fldChar w:fldCharType=\"begin\">"), 1u) << out;
  EXPECT_EQ(covered(out, "Text1"), "typed") << out;
  EXPECT_EQ(xmllint(document_xml(out)), "") << out;
}

// A section of one column keeps the gap Word gave it; one of several writes its columns.
TEST(WordSaveParts, OneColumnKeepsItsGap) {
  struct Case {
    const char* what;
    const char* cols;
    const char* want;  // in the last section's properties, "" for no w:cols
  };
  const Case cases[] = {
      {"one column with a gap", "<w:cols w:space=\"708\"/>", "<w:cols w:space=\"708\"/>"},
      {"one column counted", "<w:cols w:num=\"1\" w:space=\"425\"/>", "<w:cols w:space=\"425\"/>"},
      {"no columns element", "", ""},
      {"two columns", "<w:cols w:num=\"2\" w:space=\"720\"/>", "<w:cols w:num=\"2\" w:space=\"720\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const docx::Document d = import_body(std::string("<w:p>") + run("Text") + "</w:p><w:sectPr><w:pgSz w:w=\"11906\" "
                                         "w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
                                         "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>" +
                                         c.cols + "</w:sectPr>");
    const std::string document = export_test::part(export_test::entries(d), "word/document.xml");
    const std::string last = document.substr(document.rfind("<w:sectPr>"));
    if (*c.want) {
      EXPECT_TRUE(export_test::contains(document, c.want)) << document;
    } else {
      EXPECT_FALSE(export_test::contains(last, "<w:cols")) << last;
    }
    EXPECT_LE(export_test::count(last, "<w:cols"), 1u) << last;
  }
}

// A link to a place in the document goes back as Word's own jump to its bookmark, which is
// written too; a web link stays a relationship.
TEST(WordSaveParts, LinksInsideTheDocument) {
  struct Case {
    const char* what;
    std::string link;
    const char* want;  // in the written body, "" for no link at all
  };
  const Case cases[] = {
      {"a jump to a bookmark", "<w:hyperlink w:anchor=\"Target\" w:history=\"1\">" + run("see below") + "</w:hyperlink>",
       "<w:hyperlink w:anchor=\"Target\" w:history=\"1\"><w:r>"},
      {"a jump to a name Word cannot take", "<w:hyperlink w:anchor=\"a:b\">" + run("see below") + "</w:hyperlink>", ""},
      {"a web link", "<w:hyperlink r:id=\"rIdWeb\">" + run("site") + "</w:hyperlink>", "<w:hyperlink r:id=\""},
  };
  const std::string rels = relationships(
      "<Relationship Id=\"rIdWeb\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
      "Target=\"https://example.org/\" TargetMode=\"External\"/>");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string body = "<w:p>" + c.link + "</w:p><w:p>" + bookmark_start("7", "Target") + run("Below") +
                             bookmark_end("7") + "</w:p>";
    const std::string out =
        export_test::body(import_body(body, {{"word/_rels/document.xml.rels", rels}}));
    if (*c.want) {
      EXPECT_TRUE(export_test::contains(out, c.want)) << out;
    } else {
      EXPECT_FALSE(export_test::contains(out, "<w:hyperlink")) << out;
    }
    EXPECT_EQ(covered(out, "Target"), "Below") << out;
    EXPECT_EQ(xmllint(document_xml(out)), "") << out;
  }
}

// The page's margins go back in Word's own twips, which the page's tenths of a millimetre
// round (1800 twips is 31.75 mm); a margin changed in the editor goes back as changed.
TEST(WordSaveParts, MarginsKeepTheirTwips) {
  const std::string sect =
      "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" "
      "w:left=\"1800\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";
  docx::Document d = import_body("<w:p>" + run("Text") + "</w:p>" + sect);
  const auto margins = [](const docx::Document& doc) {
    const std::string document = export_test::part(export_test::entries(doc), "word/document.xml");
    const std::size_t at = document.rfind("<w:pgMar ");
    return document.substr(at, document.find("/>", at) - at);
  };
  EXPECT_EQ(margins(d), "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"720\" "
                        "w:footer=\"720\" w:gutter=\"0\"");
  ASSERT_EQ(d.page.margins.size(), 4u);
  d.page.margins[1] = 40.0f;  // the right margin set anew
  EXPECT_EQ(margins(d), "<w:pgMar w:top=\"1440\" w:right=\"2268\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"720\" "
                        "w:footer=\"720\" w:gutter=\"0\"");
}

// A header's links go back from the header: a web link with the header part's own
// relationship, a jump with the bookmark's name.
TEST(WordSaveParts, LinksInAHeader) {
  const std::string header = word_part(
      "w:hdr", "<w:p><w:hyperlink r:id=\"rIdWeb\">" + run("site") + "</w:hyperlink>" + run(" and ") +
                   "<w:hyperlink w:anchor=\"Top\">" + run("top") + "</w:hyperlink></w:p>");
  const Parts parts = {
      {"word/_rels/document.xml.rels",
       relationships("<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/header\" Target=\"header1.xml\"/>")},
      {"word/header1.xml", header},
      {"word/_rels/header1.xml.rels",
       relationships("<Relationship Id=\"rIdWeb\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/hyperlink\" Target=\"https://example.org/\" TargetMode=\"External\"/>")}};
  const docx::Document d = import_body(
      "<w:p>" + bookmark_start("1", "Top") + run("Body") + bookmark_end("1") +
          "</w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>",
      parts);
  const auto entries = export_test::entries(d);
  const std::string written = export_test::part(entries, "word/header1.xml");
  const std::string rels = export_test::part(entries, "word/_rels/header1.xml.rels");
  EXPECT_TRUE(export_test::contains(written, "<w:hyperlink w:anchor=\"Top\" w:history=\"1\">")) << written;
  const std::size_t at = written.find("<w:hyperlink r:id=\"");
  ASSERT_NE(at, std::string::npos) << written;
  const std::string id = written.substr(at + 19, written.find('"', at + 19) - at - 19);
  EXPECT_TRUE(export_test::contains(rels, "Id=\"" + id + "\"")) << rels;
  EXPECT_TRUE(export_test::contains(rels, "Target=\"https://example.org/\"")) << rels;
  EXPECT_EQ(xmllint(written), "") << written;
}
