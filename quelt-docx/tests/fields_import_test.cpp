// Fields, links, bookmarks and cross-references read from small Word files, and the
// kept ones written back as Word fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "xmllint.hpp"

namespace {

using namespace quelt;
using test::import_body;

// The inner text goes in as raw markup with no escaping, so callers pass ready-made runs. Without
// a style there is no w:pPr at all, which matters to the caption case below, where the style has
// to come from the field.
std::string p(const std::string& inner, const std::string& style = "") {
  return "<w:p>" + (style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>") + inner + "</w:p>";
}
std::string r(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
// Builds the runs in the order Word uses: begin, instruction, separate, result, end. The data
// argument sits inside the begin mark, where form settings belong. The result is markup, not plain
// text, so it can hold several runs or another field; an empty one leaves the end mark straight
// after the separator.
std::string field(const std::string& instruction, const std::string& result, const std::string& data = "") {
  return "<w:r><w:fldChar w:fldCharType=\"begin\">" + data + "</w:fldChar></w:r><w:r><w:instrText xml:space=\"preserve\">" +
         instruction + "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + result +
         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}
std::string bookmark(const std::string& id, const std::string& name, const std::string& inner) {
  return "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" + name + "\"/>" + inner + "<w:bookmarkEnd w:id=\"" + id + "\"/>";
}

TEST(FieldsImport, KeptFieldsCarryTheirInstruction) {
  const auto d = import_body(p(r("Page ") + field(" PAGE ", r("4") + r("2"))) +
                             p(field(" INCLUDETEXT \"c:\\\\a.docx\" ", r("included"))) +
                             "<w:tbl><w:tr><w:tc>" + p(field("INCLUDETEXT x", r("cell"))) + "</w:tc></w:tr></w:tbl>" +
                             p(field("ASK x", r("asked"))));
  ASSERT_GE(d.blocks.size(), 4u);
  const auto& runs = d.blocks[0].runs;
  // The two result runs "4" and "2" come back as one run, "42", which carries the field.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "Page ");
  EXPECT_EQ(runs[1].text, "42");
  EXPECT_EQ(runs[1].fld, "fld1");
  // The instruction is held trimmed; the writer puts a space on each side, which is why " PAGE "
  // is looked for in the output.
  EXPECT_EQ(runs[1].fldCode, "PAGE");
  EXPECT_EQ(test::run_texts(d.blocks[1].runs), "included");
  EXPECT_TRUE(d.blocks[1].runs[0].fld.empty());
  EXPECT_TRUE(d.blocks[3].runs[0].fld.empty());
  bool told = false;
  for (const auto& n : d.importNotes) told = told || n.starts_with("2 fields that would run a program");
  EXPECT_TRUE(told);

  const auto written = export_test::body(d);
  EXPECT_TRUE(export_test::contains(written, "<w:instrText xml:space=\"preserve\"> PAGE </w:instrText>"));
  // The search covers the whole body, and so also the field in the table cell, which no other line
  // here looks at.
  EXPECT_FALSE(export_test::contains(written, "INCLUDETEXT"));
}

TEST(FieldsImport, NestedAndOuterKeptFields) {
  // A field begun inside another's instruction makes the outer one ineligible; a kept
  // field inside a kept field leaves only the outer one kept.
  const std::string inner_in_code = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>IF </w:instrText></w:r>" +
                                    field("PAGE", r("1")) +
                                    "<w:r><w:instrText> = 1 \"a\" \"b\"</w:instrText></w:r><w:r><w:fldChar "
                                    "w:fldCharType=\"separate\"/></w:r>" +
                                    r("a") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  const auto d = import_body(p(inner_in_code) + p(field("QUOTE x", r("q ") + field("PAGE", r("3")))));
  ASSERT_EQ(d.blocks.size(), 2u);
  // That text is what the outer instruction would read with the nested field left out: "IF "
  // joined to " = 1 ...", hence the two spaces.
  for (const auto& run : d.blocks[0].runs) EXPECT_NE(run.fldCode, "IF  = 1 \"a\" \"b\"");
  const auto& outer = d.blocks[1].runs;
  ASSERT_FALSE(outer.empty());
  // The "3" from the inner PAGE must carry the outer field's name as well, so that the whole
  // result belongs to one field.
  for (const auto& run : outer) EXPECT_EQ(run.fld, outer[0].fld);
  EXPECT_EQ(outer[0].fldCode, "QUOTE x");
}

TEST(FieldsImport, LinksTakeOnlySafeTargets) {
  const test::Parts rels = {{"word/_rels/document.xml.rels",
                             test::relationships(
                                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                 "relationships/hyperlink\" Target=\"https://a.example/\" TargetMode=\"External\"/>"
                                 "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                 "relationships/hyperlink\" Target=\"file:///etc/passwd\" TargetMode=\"External\"/>")}};
  const auto d = import_body(p("<w:hyperlink r:id=\"rId1\">" + r("web") + "</w:hyperlink>" + r(" ") +
                               "<w:hyperlink r:id=\"rId2\">" + r("file") + "</w:hyperlink>" +
                               "<w:hyperlink r:id=\"rId9\">" + r("gone") + "</w:hyperlink>" +
                               field(" HYPERLINK \"mailto:a@b.example\" ", r("mail")) +
                               field(" HYPERLINK \"tel:+4722334455\" ", r("call")) + field(" HYPERLINK \"\" ", r("blank")) +
                               field(" HYPERLINK \"javascript:x\" ", r("js")) + r("after")),
                             rels);
  ASSERT_EQ(d.blocks.size(), 1u);
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& run : d.blocks[0].runs) seen.emplace_back(run.text, run.link);
  // Text whose link is dropped melts into its plain neighbours: the space, "file" and "gone"
  // become " filegone", and "js" joins "after". "blank" keeps a run of its own even with an empty
  // link.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"web", "https://a.example/"}, {" filegone", ""}, {"mail", "mailto:a@b.example"}, {"call", "tel:+4722334455"},
      {"blank", ""}, {"jsafter", ""}};
  EXPECT_EQ(seen, want);
  bool told = false;
  // The count covers the file: and javascript: targets. The unknown id and the blank target lose
  // their link without adding to it.
  for (const auto& n : d.importNotes) told = told || n.starts_with("2 links to something other than a web page");
  EXPECT_TRUE(told);
}

TEST(FieldsImport, CrossReferencesFollowTheirTargets) {
  // The first four paragraphs set up the targets: a bookmark around a whole heading, a caption, a
  // bookmark around a whole paragraph and one around part of a paragraph. The last paragraph
  // refers to the bookmarks, once to a name that does not exist and once with \p, which asks for
  // the position instead of the text.
  const std::string body =
      p(bookmark("1", "_Ref1", r("Methods")), "Heading1") +
      p(r("Figure ") + field(" SEQ Figure \\* ARABIC ", r("1")) + r(": A plot")) +
      p(bookmark("2", "_Ref2", r("whole paragraph"))) +
      p(r("One ") + bookmark("3", "_Ref3", r("two words")) + r(" three")) +
      p(r("See ") + field(" REF _Ref1 \\h ", r("Methods")) + r(", ") + field(" PAGEREF _Ref1 \\h ", r("7")) + r(", ") +
        field(" REF _Ref2 \\h ", r("whole  paragraph")) + r(", ") + field(" REF _Ref3 \\h ", r("two words")) + r(", ") +
        field(" REF _Missing \\h ", r("gone")) + r(", ") + field(" REF _Ref1 \\p ", r("above")));
  const auto d = import_body(body);
  ASSERT_EQ(d.blocks.size(), 5u);
  EXPECT_EQ(d.blocks[0].id, "_Ref1");
  // The paragraph has no style in the file; the SEQ Figure field is what makes it a figure
  // caption.
  EXPECT_EQ(d.blocks[1].style, "Caption");
  EXPECT_EQ(d.blocks[1].captionKind, "figure");
  EXPECT_EQ(d.blocks[2].id, "_Ref2");
  // Either outcome is accepted for the block. What must hold is the run mark below, since the
  // bookmark covers just "two words".
  EXPECT_TRUE(d.blocks[3].id.empty() || d.blocks[3].id == "_Ref3");
  bool marked = false;
  for (const auto& run : d.blocks[3].runs) marked = marked || (run.mark == "_Ref3" && run.text == "two words");
  EXPECT_TRUE(marked);

  struct Want {
    std::string text, xref, show, fld;
  };
  std::vector<Want> got;
  for (const auto& run : d.blocks[4].runs) {
    // The "See " and ", " runs are passed over. "gone" is matched by its exact text because it
    // carries neither a reference nor a field, so it must also stay apart from the separators
    // around it for the count of six to come out.
    if (!run.xref.empty() || !run.fld.empty() || run.text == "gone") got.push_back({run.text, run.xref, run.xrefShow, run.fld});
  }
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].xref, "_Ref1");
  EXPECT_EQ(got[0].show, "text");
  EXPECT_EQ(got[1].xref, "_Ref1");
  EXPECT_EQ(got[1].show, "page");
  // The stored result has two spaces where the paragraph has one, and the reference is still taken
  // as following its target.
  EXPECT_EQ(got[2].xref, "_Ref2");
  EXPECT_EQ(got[3].fld, "fldref1");  // part of a paragraph: kept as Word's field
  EXPECT_TRUE(got[3].xref.empty());
  EXPECT_EQ(got[4].text, "gone");  // no block carries it: its text
  EXPECT_TRUE(got[4].xref.empty());
  EXPECT_EQ(got[5].show, "position");

  const auto written = export_test::body(d);
  EXPECT_TRUE(export_test::contains(written, "REF _Ref3 \\h"));
  // The kept field needs its bookmark in the output too, or Word would have nothing to resolve it
  // against.
  EXPECT_TRUE(export_test::contains(written, "w:name=\"_Ref3\""));
  EXPECT_FALSE(export_test::contains(written, "_Missing"));
}

TEST(FieldsImport, LegacyFormFieldsKeepTheirState) {
  const std::string check_data =
      "<w:ffData><w:name w:val=\"Check1\"/><w:enabled/><w:checkBox><w:sizeAuto/><w:checked/></w:checkBox>"
      "<w:entryMacro w:val=\"Evil\"/></w:ffData>";
  const std::string drop_data =
      "<w:ffData><w:name w:val=\"Drop1\"/><w:ddList><w:result w:val=\"1\"/><w:listEntry w:val=\"Red\"/>"
      "<w:listEntry w:val=\"Green\"/></w:ddList></w:ffData>";
  // Word writes a check box that shows nothing without a separator.
  const std::string no_separator = "<w:r><w:fldChar w:fldCharType=\"begin\">" + check_data +
                                   "</w:fldChar></w:r><w:r><w:instrText> FORMCHECKBOX </w:instrText></w:r><w:r>"
                                   "<w:fldChar w:fldCharType=\"end\"/></w:r>";
  const auto d = import_body(p(r("Done ") + field(" FORMCHECKBOX ", "", check_data) + r(" colour ") +
                               field(" FORMDROPDOWN ", r("Green"), drop_data) + r(" bare ") +
                               field(" FORMCHECKBOX ", "") + r(" again ") + no_separator));
  ASSERT_EQ(d.blocks.size(), 1u);
  const auto& runs = d.blocks[0].runs;
  std::vector<std::string> texts;
  for (const auto& run : runs) texts.push_back(run.text + "|" + run.fldCode);
  const std::vector<std::string> want = {"Done |",   "\u2612|FORMCHECKBOX", " colour |", "Green|FORMDROPDOWN", " bare  again |",
                                         "\u2612|FORMCHECKBOX"};
  EXPECT_EQ(texts, want);
  // Here the macro element alone is taken out and the rest keeps its order, unlike the bad parts
  // in the next test, which cost the field all its settings.
  EXPECT_EQ(runs[1].fldForm,
            "<w:ffData><w:name w:val=\"Check1\"/><w:enabled/><w:checkBox><w:sizeAuto/><w:checked/></w:checkBox></w:ffData>");

  const auto written = export_test::body(d);
  EXPECT_TRUE(export_test::contains(written, "<w:checked/>"));
  EXPECT_FALSE(export_test::contains(written, "Evil"));
  EXPECT_TRUE(export_test::contains(written, "FORMDROPDOWN"));
  EXPECT_EQ(xmllint(test::document_xml(written)), "");
}

// Settings that do not pass the vetting are left behind; the field itself stays one.
TEST(FieldsImport, FormFieldsWhoseSettingsFailStayFields) {
  struct Case {
    const char* what;
    std::string instruction, result, data, shown;
  } cases[] = {
      {"a text field with an unknown element", " FORMTEXT ", r("typed"), "<w:ffData><w:bad/></w:ffData>", "typed"},
      {"a drop-down with text inside", " FORMDROPDOWN ", r("Red"), "<w:ffData><w:ddList>text</w:ddList></w:ffData>", "Red"},
      {"a check box with a script attribute", " FORMCHECKBOX ", "", "<w:ffData><w:checkBox w:onclick=\"x\"/></w:ffData>", "\u2610"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto d = import_body(p(r("Before ") + field(c.instruction, c.result, c.data) + r(" after")));
    ASSERT_EQ(d.blocks.size(), 1u);
    const auto& runs = d.blocks[0].runs;
    ASSERT_EQ(runs.size(), 3u) << test::run_texts(runs);
    EXPECT_EQ(runs[1].text, c.shown);
    EXPECT_EQ(runs[1].fld, "fld1");
    // Cuts one space from each end: " FORMTEXT " with 10 characters gives the 8 of "FORMTEXT".
    EXPECT_EQ(runs[1].fldCode, std::string(c.instruction).substr(1, std::string(c.instruction).size() - 2));
    EXPECT_EQ(runs[1].fldForm, "");
    const auto written = export_test::body(d);
    EXPECT_TRUE(export_test::contains(written, c.instruction)) << written;
    EXPECT_FALSE(export_test::contains(written, "ffData")) << written;
    EXPECT_EQ(xmllint(test::document_xml(written)), "");
  }
}

TEST(FieldsImport, EquationsComeInAsLatex) {
  const std::string inline_eq = "<m:oMath><m:sSup><m:e><m:r><m:t>x</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t></m:r>"
                                "</m:sup></m:sSup></m:oMath>";
  const std::string display = "<m:oMathPara><m:oMath><m:f><m:num><m:r><m:t>a</m:t></m:r></m:num><m:den><m:r><m:t>b"
                              "</m:t></m:r></m:den></m:f></m:oMath></m:oMathPara>";
  const auto d = import_body(p(r("so ") + inline_eq + r(" holds")) + p(display));
  ASSERT_EQ(d.blocks.size(), 2u);
  ASSERT_EQ(d.blocks[0].runs.size(), 3u);
  EXPECT_EQ(d.blocks[0].runs[1].math, "{x}^{2}");
  // A paragraph with nothing but a display equation becomes an equation block, with its LaTeX in
  // tex; the inline one above stays a run with its LaTeX in math.
  EXPECT_EQ(d.blocks[1].kind, "equation");
  EXPECT_EQ(d.blocks[1].tex, "\\frac{a}{b}");
}

}  // namespace
