// Header and footer parts of an export: names, ids, references, part texts, and the
// round trip of sections through a written file.
#include <gtest/gtest.h>

#include "export/body.hpp"
#include "export/furniture.hpp"
#include "export/state.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "xmllint.hpp"

namespace {

namespace docx = quelt::docx;
using export_test::contains;
using export_test::count;

// The block holds one run even when the text is empty, so callers may use runs[0] of the result
// without a check, as the page field case and the table cell below do.
docx::Block p(std::string text) {
  docx::Block b = docx::new_block();
  b.kind = "p";
  docx::Run r = docx::new_run();
  r.text = std::move(text);
  b.runs.push_back(std::move(r));
  return b;
}

// An empty text gives an entry that has a role but no blocks at all, which is not the same as
// p("") with its one empty run. The default "x" makes an entry with one paragraph.
docx::Furniture furn(std::string role, std::string text = "x") {
  return docx::Furniture{std::move(role), text.empty() ? std::vector<docx::Block>{} : std::vector<docx::Block>{p(text)}};
}

// Keeps the order of the output, so a comparison with the result pins the order of the parts as
// well as their names.
std::vector<std::string> part_names(const docx::FurnitureOutput& out) {
  std::vector<std::string> names;
  for (const auto& part : out.parts) names.push_back(part.name);
  return names;
}

// Hands over the furniture of each section in the order of d.sections, hidden sections included,
// so positions in both lists agree. State and media list are new for each call, so ids and part
// numbers start afresh. The width 9071 is in twentieths of a point: 160 mm / 25.4 * 1440.
docx::FurnitureOutput write(const docx::Document& d) {
  docx::MediaList media;
  std::vector<std::vector<docx::Furniture>> sections;
  for (const auto& s : d.sections) sections.push_back(s.furniture);
  docx::DocxExportState state;
  return docx::write_furniture(state, d, d.furniture, sections, 9071, media);
}

// Each row gives document and section furniture and pins part names, their order and the reference
// elements. The document's parts have fixed numbers and ids, such as header1 with rId3 and footer1
// with rId4. In these rows a section's part has the number of its rIdS id plus 9: rIdS1 is
// header10 or footer10, rIdS2 is header11.
TEST(FurnitureWrite, SlotsNamesIdsAndReferences) {
  struct Case {
    const char* name;
    std::vector<docx::Furniture> document;
    std::vector<docx::Section> sections;
    std::vector<std::string> parts;
    std::string document_refs;
    std::string section_refs;  // of the last section
  };
  // The id matters beyond the section itself: the references of a section are looked up under it
  // in the output, so ids within one case must differ.
  auto section = [](std::string id, std::vector<docx::Furniture> f, bool hidden = false) {
    docx::Section s;
    s.id = std::move(id);
    s.break_ = "nextPage";
    s.furniture = std::move(f);
    s.hidden = hidden;
    return s;
  };
  // In "hidden and slot order" the hidden ws1 takes no rIdS id, so those of ws2 start at 1. Its
  // footer gets rIdS1 before its even header gets rIdS2, although the header was listed first. The
  // references then name headers before footers, and the default header that ws2 lacks is the
  // document's rId3. Roles are matched by exact case, so "Header" gives no part.
  const Case cases[] = {
      {"only a footer", {furn("footer")}, {}, {"footer1.xml"},
       R"(<w:footerReference w:type="default" r:id="rId4"/>)", ""},
      {"footer first before header", {furn("footerFirst"), furn("header")}, {}, {"header1.xml", "footer2.xml"},
       R"(<w:headerReference w:type="default" r:id="rId3"/><w:footerReference w:type="first" r:id="rIdFF"/>)", ""},
      {"a section's header beside the document's", {furn("header"), furn("footer")},
       {section("ws1", {furn("header", "own")})}, {"header1.xml", "footer1.xml", "header10.xml"},
       R"(<w:headerReference w:type="default" r:id="rId3"/><w:footerReference w:type="default" r:id="rId4"/>)",
       R"(<w:headerReference w:type="default" r:id="rIdS1"/><w:footerReference w:type="default" r:id="rId4"/>)"},
      {"hidden and slot order", {furn("header")},
       {section("ws1", {furn("header")}, true), section("ws2", {furn("headerEven"), furn("footer")})},
       {"header1.xml", "header9.xml", "footer9.xml", "footer10.xml", "header11.xml"},
       R"(<w:headerReference w:type="default" r:id="rId3"/>)",
       R"(<w:headerReference w:type="default" r:id="rId3"/><w:headerReference w:type="even" r:id="rIdS2"/>)"
       R"(<w:footerReference w:type="default" r:id="rIdS1"/>)"},
      {"unknown role and case", {furn("Header"), furn("side")}, {}, {}, "", ""},
      {"only a first header", {furn("headerFirst")}, {}, {"header2.xml"},
       R"(<w:headerReference w:type="first" r:id="rIdHF"/>)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    docx::Document d;
    d.header = "plain";  // never written beside furniture
    d.furniture = c.document;
    d.sections = c.sections;
    const auto out = write(d);
    EXPECT_EQ(part_names(out), c.parts);
    EXPECT_EQ(out.documentReferences, c.document_refs);
    // The plain header text set above would otherwise ask for a default header. Having document
    // furniture is enough to prevent it, even when no role in it is known.
    EXPECT_FALSE(out.defaultHeader);
    // The guard is needed because back() on an empty vector is undefined.
    if (!c.sections.empty()) {
      const auto found = out.sectionReferences.find(c.sections.back().id);
      // A section that has no entry in the map compares as an empty text, so a missing entry and
      // an empty one count as the same result.
      EXPECT_EQ(found == out.sectionReferences.end() ? "" : found->second, c.section_refs);
    }
    // Each part becomes an XML file of its own in the package, so each must be well formed by
    // itself. An empty answer from xmllint means it had nothing to report.
    for (const auto& part : out.parts) EXPECT_EQ(xmllint(part.text), "") << part.name;
  }
}

// With neither furniture nor a header text, page numbers alone ask for the default footer and
// leave the header out. The footer's reference has rId4, the id a default footer from furniture
// has too.
TEST(FurnitureWrite, DefaultsOnlyWithoutFurniture) {
  docx::Document d;
  d.pageNumbers = true;
  const auto out = write(d);
  EXPECT_FALSE(out.defaultHeader);
  EXPECT_TRUE(out.defaultFooter);
  EXPECT_EQ(out.documentReferences, R"(<w:footerReference w:type="default" r:id="rId4"/>)");
  const std::string footer = docx::write_default_footer(docx::DocxExportState{}, "", true);
  EXPECT_TRUE(contains(footer, R"(<w:jc w:val="right"/>)"));
  // Word writes a field with three such marks, for its begin, its separator and its end, so a
  // count of 3 means one complete page number field.
  EXPECT_EQ(count(footer, "<w:fldChar"), 3u);
  EXPECT_EQ(xmllint(footer), "");
}

// Writes one header part with a new state and media list, so no call depends on an earlier one.
// Each text is linted here, which lets the tests below look only for the pieces they are about.
std::string part_text(const std::vector<docx::Block>& blocks, std::int64_t width = 9071) {
  docx::MediaList media;
  docx::DocxExportState state;
  auto written = docx::write_furniture_part(state, "hdr", blocks, width, media);
  EXPECT_EQ(xmllint(written.xml), "");
  return written.xml;
}

TEST(FurnitureWrite, PartTexts) {
  // A header part without any block is not valid in Word's format, so an empty list still gives
  // one empty paragraph.
  EXPECT_TRUE(contains(part_text({}), "<w:hdr") && contains(part_text({}), "><w:p/></w:hdr>"));
  const std::string one = part_text({p("A\t\tB")});
  // Tab characters in a paragraph without tab stops of its own bring in two stops taken from the
  // width: the centre at 9071 / 2 = 4535, rounded down, and the right edge at 9071.
  EXPECT_TRUE(contains(one, R"(<w:tab w:val="center" w:pos="4535"/><w:tab w:val="right" w:pos="9071"/>)"));
  EXPECT_EQ(count(one, "<w:tab/>"), 2u);
  EXPECT_EQ(count(one, "<w:spacing w:after=\"0\"/>"), 1u);
  docx::Block own = p("x");
  own.tabs.push_back(docx::TabStop{2000, "left", ""});
  // One stop of the paragraph's own, here at 2000, is enough to keep the derived ones out.
  EXPECT_FALSE(contains(part_text({own}), "w:pos=\"4535\""));
  docx::Block field = p("");
  // The text of a field run is only the last shown value, which Word works out again. A tab inside
  // it must therefore not be written as a tab of the paragraph.
  field.runs[0].field = "page";
  field.runs[0].text = "1\t";
  EXPECT_EQ(count(part_text({field}), "<w:tab/>"), 0u);
}

// Puts a table, an ordered list and a quote into one header and looks for the text of each, so a
// block kind that the part writer skipped would show up here.
TEST(FurnitureWrite, NoContentIsDroppedSilently) {
  docx::Block table = docx::new_block();
  table.kind = "table";
  docx::Cell cell;
  cell.runs.push_back(p("in a cell").runs[0]);
  table.rows = {{cell}};
  docx::Block list = docx::new_block();
  list.kind = "list";
  list.ordered = true;
  // The two items should be marked 1. and 2., and the checks below look for these markers as
  // written text in the part.
  list.start = 1;
  for (const char* t : {"first", "second"}) {
    docx::Item item;
    item.runs.push_back(p(t).runs[0]);
    list.items.push_back(item);
  }
  docx::Block quote = p("quoted words");
  quote.kind = "blockquote";
  const std::string xml = part_text({table, list, quote});
  EXPECT_TRUE(contains(xml, "<w:tbl>"));
  EXPECT_TRUE(contains(xml, "in a cell"));
  EXPECT_TRUE(contains(xml, ">1.</w:t>") || contains(xml, ">1.<"));
  EXPECT_TRUE(contains(xml, ">2.<"));
  EXPECT_TRUE(contains(xml, "second"));
  EXPECT_TRUE(contains(xml, "quoted words"));
}

TEST(FurnitureWrite, TextWidthNeverBelowHalfAnInch) {
  docx::Page page = docx::default_page();
  // Two side margins of 150 mm make 300 mm, more than the width of an A4 page, so the plain
  // subtraction would go below zero. The result is held at 720 twentieths of a point, half an
  // inch.
  page.margins = {25, 150, 25, 150};
  EXPECT_EQ(docx::write_page_size(page).textWidth, 720);
}

// A three-section Word file read, written and read again keeps its sections and furniture.
TEST(FurnitureRoundTrip, SectionsAndHeadersSurviveASave) {
  using namespace quelt::test;
  // The ids h1, h2, hf and fe are the ones the section properties in the body refer to. A
  // reference finds its header or footer part only through this table.
  const std::string rels = relationships(
      R"(<Relationship Id="h1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)"
      R"(<Relationship Id="h2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header2.xml"/>)"
      R"(<Relationship Id="hf" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header3.xml"/>)"
      R"(<Relationship Id="fe" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>)");
  auto para = [](std::string t) { return "<w:p><w:r><w:t>" + t + "</w:t></w:r></w:p>"; };
  std::string body;
  for (int k = 0; k < 5; ++k) body += para("portrait " + std::to_string(k));
  // Section properties inside a paragraph describe the section that ends there, so these belong to
  // the five portrait paragraphs before them. The size 11906 by 16838 is A4 in twentieths of a
  // point, and titlePg switches the first page header on.
  body += R"(<w:p><w:pPr><w:sectPr><w:headerReference w:type="default" r:id="h1"/><w:headerReference w:type="first" r:id="hf"/>)"
          R"(<w:footerReference w:type="even" r:id="fe"/><w:pgSz w:w="11906" w:h="16838"/><w:titlePg/></w:sectPr></w:pPr></w:p>)";
  for (int k = 0; k < 6; ++k) body += para("landscape " + std::to_string(k));
  body += R"(<w:p><w:pPr><w:sectPr><w:headerReference w:type="default" r:id="h2"/>)"
          R"(<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/></w:sectPr></w:pPr></w:p>)";
  for (int k = 0; k < 4; ++k) body += para("letter " + std::to_string(k));
  // The last section's properties stand directly in the body, after its paragraphs. They name no
  // header of their own, and 12240 by 15840 is US Letter.
  body += R"(<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:cols w:num="2" w:space="720"/></w:sectPr>)";
  const Parts parts = {
      {"word/document.xml", document_xml(body)},
      {"word/_rels/document.xml.rels", rels},
      {"word/header1.xml", word_part("w:hdr", para("Portrait header"))},
      {"word/header2.xml", word_part("w:hdr", para("Landscape header"))},
      {"word/header3.xml", word_part("w:hdr", para("Title header"))},
      {"word/footer1.xml",
       word_part("w:ftr", R"(<w:p><w:fldSimple w:instr="PAGE"><w:r><w:t>2</w:t></w:r></w:fldSimple></w:p>)")},
      {"word/settings.xml", word_part("w:settings", "<w:evenAndOddHeaders/>")}};
  auto first = import_parts(parts);
  ASSERT_TRUE(first) << first.error();
  auto package = docx::write_docx_package(*first, export_test::kTime);
  ASSERT_TRUE(package) << package.error();
  for (const auto& [name, bytes] : export_test::unzip(*package)) {
    if (name.ends_with(".xml") || name.ends_with(".rels")) EXPECT_EQ(xmllint(bytes), "") << name;
  }
  ScratchDir dir;
  auto second = docx::read_docx(dir.write("again.docx", *package));
  ASSERT_TRUE(second) << second.error();
  // Both documents are held to the same fixed values, since comparing them only with each other
  // would also pass if both reads went wrong in the same way.
  for (const auto* d : {&*first, &*second}) {
    EXPECT_FLOAT_EQ(d->page.widthMm, 210);
    EXPECT_TRUE(d->differentFirstPage);
    EXPECT_TRUE(d->differentOddEven);
    // Three Word sections give two entries: the first section's page is the document's own page,
    // so the list holds only the sections after it.
    ASSERT_EQ(d->sections.size(), 2u);
    ASSERT_TRUE(d->sections[0].page);
    EXPECT_TRUE(d->sections[0].page->landscape);
    ASSERT_TRUE(d->sections[1].page);
    // Columns that open a new-page section start on a new page of their own size.
    EXPECT_EQ(d->sections[1].break_, "nextPage");
    // 12240 / 1440 * 25.4 is 215.9 mm. The tolerance leaves room for the rounding between
    // millimetres and twentieths of a point on the way through the file.
    EXPECT_NEAR(d->sections[1].page->widthMm, 215.9f, 0.2f);
    EXPECT_EQ(d->blocks.back().kind, "columns");
  }
  // Turns each entry into its role and the text of its first block, such as "header=Portrait
  // header". An entry without blocks gives the role with nothing after the equals sign, so runs of
  // a missing block are not touched.
  auto roles = [](const std::vector<docx::Furniture>& list) {
    std::vector<std::string> out;
    for (const auto& f : list) out.push_back(f.role + "=" + run_texts(f.blocks.empty() ? std::vector<docx::Run>{} : f.blocks[0].runs));
    return out;
  };
  EXPECT_EQ(roles(first->furniture), roles(second->furniture));
  EXPECT_EQ(roles(first->sections[0].furniture), roles(second->sections[0].furniture));
  EXPECT_EQ(first->header, second->header);
}

}  // namespace
