// Content controls: their properties filtered one way in and out, and controls read
// around runs and around body paragraphs, then written back as w:sdt.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "keep/keep.hpp"
#include "xmllint.hpp"

namespace {

using namespace quelt;

const std::string W14 = " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";
const std::string W15 = " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"";

// The filter judges the properties as a whole: it gives back the text it keeps, or nullopt when
// one part is outside the vocabulary. A refused child is not cut out to save its neighbours. In
// these cases just white space, declarations of known prefixes and a repeated attribute are
// dropped quietly.
TEST(FieldsControls, PropertiesAreFilteredToTheirVocabulary) {
  const std::string alias = "<w:sdtPr><w:alias w:val=\"Name\"/></w:sdtPr>";
  const std::string check = "<w:sdtPr><w14:checkbox><w14:checked w14:val=\"1\"/><w14:checkedState w14:val=\"2612\" "
                            "w14:font=\"MS Gothic\"/><w14:uncheckedState w14:val=\"2610\" w14:font=\"MS Gothic\"/>"
                            "</w14:checkbox></w:sdtPr>";
  struct Case {
    const char* what;
    std::string in;
    std::optional<std::string> out;
  };
  // check.substr(8) skips "<w:sdtPr", eight characters, so the declaration lands between the name
  // and the ">". In the row with both namespaces the input's own values "u" and "v" are replaced,
  // xmlns:w goes, and w14 comes before w15 although w15 is used first. A mark such as "@NS@"
  // inside a value must come through untouched while the declaration still goes on the root.
  const std::vector<Case> cases = {
      {"plain", alias, alias},
      {"white space dropped", "<w:sdtPr>\n  <w:alias w:val=\"Name\"/>\n</w:sdtPr>", alias},
      {"empty root", "<w:sdtPr/>", "<w:sdtPr/>"},
      {"empty pair", "<w:sdtPr></w:sdtPr>", "<w:sdtPr></w:sdtPr>"},
      {"second root", alias + "<w:sdtPr/>", std::nullopt},
      {"other root", "<w:rPr/>", std::nullopt},
      {"nested root", "<w:sdtPr><w:sdtPr/></w:sdtPr>", std::nullopt},
      {"building block", "<w:sdtPr><w:docPartObj/></w:sdtPr>", std::nullopt},
      {"run look", "<w:sdtPr><w:rPr><w:b/><w:color w:val=\"FF0000\"/></w:rPr></w:sdtPr>",
       "<w:sdtPr><w:rPr><w:b/><w:color w:val=\"FF0000\"/></w:rPr></w:sdtPr>"},
      {"look outside run look", "<w:sdtPr><w:b/></w:sdtPr>", std::nullopt},
      {"look after run look", "<w:sdtPr><w:rPr/><w:b/></w:sdtPr>", std::nullopt},
      {"check box", check, "<w:sdtPr" + W14 + check.substr(8)},
      {"both namespaces", "<w:sdtPr xmlns:w=\"u\" xmlns:w14=\"v\"><w15:appearance w15:val=\"hidden\"/><w14:checkbox/></w:sdtPr>",
       "<w:sdtPr" + W14 + W15 + "><w15:appearance w15:val=\"hidden\"/><w14:checkbox/></w:sdtPr>"},
      {"foreign declaration", "<w:sdtPr xmlns:mc=\"x\"/>", std::nullopt},
      {"foreign attribute", "<w:sdtPr><w:id r:id=\"1\"/></w:sdtPr>", std::nullopt},
      {"long attribute name", "<w:sdtPr><w:id w:" + std::string(39, 'a') + "=\"1\"/></w:sdtPr>", std::nullopt},
      {"escaped ampersand", "<w:sdtPr><w:tag w:val=\"a&amp;b's\"/></w:sdtPr>", "<w:sdtPr><w:tag w:val=\"a&amp;b's\"/></w:sdtPr>"},
      {"tab in value", "<w:sdtPr><w:tag w:val=\"a&#9;b\"/></w:sdtPr>", std::nullopt},
      {"2000 bytes", "<w:sdtPr><w:tag w:val=\"" + std::string(2000, 'a') + "\"/></w:sdtPr>",
       "<w:sdtPr><w:tag w:val=\"" + std::string(2000, 'a') + "\"/></w:sdtPr>"},
      {"2001 bytes", "<w:sdtPr><w:tag w:val=\"" + std::string(2001, 'a') + "\"/></w:sdtPr>", std::nullopt},
      {"comment", "<w:sdtPr><!-- x --></w:sdtPr>", std::nullopt},
      {"text", "<w:sdtPr>x</w:sdtPr>", std::nullopt},
      {"repeated attribute", "<w:sdtPr><w:tag w:val=\"a\" w:val=\"b\"/></w:sdtPr>", "<w:sdtPr><w:tag w:val=\"a\"/></w:sdtPr>"},
      {"mark in a value", "<w:sdtPr><w:tag w:val=\"@NS@\"/><w14:checkbox/></w:sdtPr>",
       "<w:sdtPr" + W14 + "><w:tag w:val=\"@NS@\"/><w14:checkbox/></w:sdtPr>"},
      {"too long", "<w:sdtPr>" + std::string(16000, ' ') + "</w:sdtPr>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(docx::keep_sdt_properties(c.in), c.out) << c.what;
  // The two tags take 9 and 10 bytes, so 16000 - 19 spaces make exactly 16000 bytes, which passes;
  // the last row of the table, with 16000 spaces and so 16019 bytes, is refused. The length is
  // thus judged before the white space is dropped, since both would shrink to the same empty pair.
  EXPECT_EQ(docx::keep_sdt_properties("<w:sdtPr>" + std::string(16000 - 19, ' ') + "</w:sdtPr>"), "<w:sdtPr></w:sdtPr>");
}

TEST(FieldsControls, ControlsAroundRunsAndParagraphsComeInAndGoBack) {
  const std::string box = "<w:sdt><w:sdtPr><w:id w:val=\"7\"/><w14:checkbox><w14:checked w14:val=\"0\"/></w14:checkbox>"
                          "</w:sdtPr><w:sdtContent><w:r><w:t>\u2610</w:t></w:r></w:sdtContent></w:sdt>";
  const std::string drop = "<w:sdt><w:sdtPr><w:dropDownList><w:listItem w:displayText=\"Red\" w:value=\"r\"/>"
                           "<w:listItem w:displayText=\"Blue\" w:value=\"b\"/></w:dropDownList></w:sdtPr><w:sdtContent>"
                           "<w:r><w:t>Re</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>d</w:t></w:r></w:sdtContent></w:sdt>";
  const std::string block = "<w:sdt><w:sdtPr><w:alias w:val=\"Part\"/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>one</w:t>"
                            "</w:r></w:p><w:p><w:r><w:t>two</w:t></w:r></w:p></w:sdtContent></w:sdt>";
  // A docPartObj is refused by the property filter, so the wrapper goes while the paragraph inside
  // stays as an ordinary block.
  const std::string toc = "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/></w:docPartObj>"
                          "</w:sdtPr><w:sdtContent><w:p><w:r><w:t>Contents</w:t></w:r></w:p></w:sdtContent></w:sdt>";
  const std::string nested = "<w:sdt><w:sdtPr><w:alias w:val=\"Outer\"/></w:sdtPr><w:sdtContent><w:sdt><w:sdtPr>"
                             "<w:alias w:val=\"Inner\"/></w:sdtPr><w:sdtContent><w:r><w:t>in</w:t></w:r></w:sdtContent>"
                             "</w:sdt></w:sdtContent></w:sdt>";
  const auto d = test::import_body("<w:p><w:r><w:t xml:space=\"preserve\">Done </w:t></w:r>" + box +
                                   "<w:r><w:t xml:space=\"preserve\"> colour </w:t></w:r>" + drop + "</w:p>" + block + toc +
                                   "<w:p>" + nested + "</w:p>");
  ASSERT_EQ(d.blocks.size(), 5u);
  const auto& runs = d.blocks[0].runs;
  ASSERT_GE(runs.size(), 5u);
  EXPECT_EQ(runs[1].text, "\u2610");
  EXPECT_EQ(runs[1].sdt, "sdt1");
  EXPECT_EQ(runs[1].sdtPr, "<w:sdtPr" + W14 + "><w:id w:val=\"7\"/><w14:checkbox><w14:checked w14:val=\"0\"/></w14:checkbox></w:sdtPr>");
  EXPECT_EQ(runs[3].sdt, "sdt2");
  EXPECT_FALSE(runs[3].sdtPr.empty());
  EXPECT_EQ(runs[4].sdt, "sdt2");
  // The properties sit on the first run of a control. A later piece with the same name leaves them
  // empty, and the block control below follows the same rule across its paragraphs.
  EXPECT_TRUE(runs[4].sdtPr.empty());
  EXPECT_EQ(d.blocks[1].sdt, "sdt3");
  EXPECT_EQ(d.blocks[1].sdtPr, "<w:sdtPr><w:alias w:val=\"Part\"/></w:sdtPr>");
  EXPECT_EQ(d.blocks[2].sdt, "sdt3");
  EXPECT_TRUE(d.blocks[2].sdtPr.empty());
  EXPECT_TRUE(d.blocks[3].sdt.empty());  // the contents wrapper is not kept, and not counted
  // The names jump from "sdt3" to "sdt5", so the number in a name must not be taken as a count of
  // the controls kept.
  EXPECT_EQ(d.blocks[4].runs[0].sdt, "sdt5");  // the outer control; the inner one is counted
  bool told = false;
  // The leading "1" is part of the match: the inner control of the nested pair is the one counted,
  // and the contents wrapper must not raise the number to 2.
  for (const auto& n : d.importNotes) told = told || n.starts_with("1 content control came in as the content it held");
  EXPECT_TRUE(told);

  const std::string written = export_test::body(d);
  // The search text ends in ">", so w:sdtPr and w:sdtContent do not match. The four are the check
  // box, the drop-down, the block control, written once around both its paragraphs, and the outer
  // control of the nested pair.
  EXPECT_EQ(export_test::count(written, "<w:sdt>"), 4u);
  EXPECT_TRUE(export_test::contains(written, "<w14:checked w14:val=\"0\"/>"));
  EXPECT_EQ(xmllint(test::document_xml(written)), "");
}

// Around rows and cells, controls are kept as a list of layers, outermost first, so nesting
// survives here where a run or paragraph keeps just one control.
TEST(FieldsControls, ControlsAroundTableRowsAndCellsBecomeLayers) {
  const auto tc = [](const std::string& t) { return "<w:tc><w:p><w:r><w:t>" + t + "</w:t></w:r></w:p></w:tc>"; };
  const auto sdt = [](const std::string& alias, const std::string& inner) {
    return "<w:sdt><w:sdtPr><w:alias w:val=\"" + alias + "\"/></w:sdtPr><w:sdtContent>" + inner + "</w:sdtContent></w:sdt>";
  };
  const std::string row1 = "<w:tr>" + sdt("Cell", tc("a")) + tc("b") + "</w:tr>";
  const std::string row2 = "<w:tr>" + tc("c") + sdt("Outer", sdt("Inner", tc("d"))) + "</w:tr>";
  std::string five = tc("e");
  // Each turn wraps what the last one made, so "L0" ends up innermost and "L4" outermost. With
  // four layers kept, "L0" is the one that is lost.
  for (int k = 0; k < 5; ++k) five = sdt("L" + std::to_string(k), five);
  const std::string row3 = "<w:tr>" + five + "</w:tr>";
  const auto d = test::import_body("<w:tbl>" + sdt("Rows", row1 + row2) + row3 + "</w:tbl>");
  ASSERT_EQ(d.blocks.size(), 1u);
  const auto& t = d.blocks[0];
  ASSERT_EQ(t.rows.size(), 3u);
  ASSERT_EQ(t.rowSdt.size(), 3u);
  ASSERT_EQ(t.rowSdt[0].size(), 1u);
  EXPECT_EQ(t.rowSdt[0][0].pr, "<w:sdtPr><w:alias w:val=\"Rows\"/></w:sdtPr>");
  EXPECT_EQ(t.rowSdt[1].size(), 1u);
  EXPECT_TRUE(t.rowSdt[2].empty());
  ASSERT_EQ(t.rows[0][0].sdtWrap.size(), 1u);
  ASSERT_EQ(t.rows[1][1].sdtWrap.size(), 2u);
  EXPECT_EQ(t.rows[1][1].sdtWrap[0].pr, "<w:sdtPr><w:alias w:val=\"Outer\"/></w:sdtPr>");
  EXPECT_EQ(t.rows[2][0].sdtWrap.size(), 4u);  // the innermost of five is counted
  bool told = false;
  for (const auto& n : d.importNotes) told = told || n.starts_with("1 content control came in");
  EXPECT_TRUE(told);
  const std::string written = export_test::body(d);
  // Eight is one for "Rows", written once although both of its rows record it, one for "Cell", two
  // for "Outer" and "Inner", and four for the layers left of the five.
  EXPECT_EQ(export_test::count(written, "<w:sdt>"), 8u);
  EXPECT_EQ(xmllint(test::document_xml(written)), "");
}

TEST(FieldsControls, ControlsAmongACellsParagraphsComeInAndGoBack) {
  const auto para = [](const std::string& t) { return "<w:p><w:r><w:t>" + t + "</w:t></w:r></w:p>"; };
  const auto sdt = [](const std::string& alias, const std::string& inner) {
    return "<w:sdt><w:sdtPr><w:alias w:val=\"" + alias + "\"/></w:sdtPr><w:sdtContent>" + inner + "</w:sdtContent></w:sdt>";
  };
  struct Case {
    const char* name;
    std::string cell;
    std::vector<std::string> sdts;  // each paragraph block's control, "" for none
    std::size_t written;            // w:sdt elements written back
    bool counted;                   // a control came in as plain content
  };
  // In the nested case "Out" covers both paragraphs, so both read "sdt1" and "In" is the one
  // counted. The empty control has no paragraph to carry its name, so nothing is written back, and
  // yet the import notes tell of it.
  const std::vector<Case> cases = {
      {"two paragraphs in one control, one after it", sdt("Pair", para("a") + para("b")) + para("c"),
       {"sdt1", "sdt1", ""}, 1, false},
      {"two controls side by side", sdt("One", para("a")) + sdt("Two", para("b")), {"sdt1", "sdt2"}, 2, false},
      {"a control in a control: the outer one is kept", sdt("Out", sdt("In", para("a")) + para("b")),
       {"sdt1", "sdt1"}, 1, true},
      {"an empty control records nothing", sdt("None", "") + para("a") + para("b"), {"", ""}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = test::import_body("<w:tbl><w:tr><w:tc>" + c.cell + "</w:tc></w:tr></w:tbl>");
    ASSERT_EQ(d.blocks.size(), 1u);
    const auto& blocks = d.blocks[0].rows.at(0).at(0).blocks;
    std::vector<std::string> got;
    for (const auto& b : blocks) got.push_back(b.sdt);
    EXPECT_EQ(got, c.sdts);
    if (!blocks.empty() && !blocks[0].sdt.empty()) EXPECT_FALSE(blocks[0].sdtPr.empty());
    // Equal names mean one control, whose second paragraph must not repeat the properties. Two
    // empty names are equal too, so the last case also checks that a paragraph without a control
    // has no properties.
    if (blocks.size() > 1 && blocks[1].sdt == blocks[0].sdt) EXPECT_TRUE(blocks[1].sdtPr.empty());
    bool told = false;
    for (const auto& n : d.importNotes) told = told || n.starts_with("1 content control came in");
    // Compared both ways, so a note that turns up when no control was lost fails as well as one
    // that is missing.
    EXPECT_EQ(told, c.counted);
    const std::string written = export_test::body(d);
    EXPECT_EQ(export_test::count(written, "<w:sdt>"), c.written) << written;
    EXPECT_EQ(xmllint(test::document_xml(written)), "");
  }
}

}  // namespace
