/*
 * Exports documents with chart blocks and inspects the entries of the written package. A chart
 * leaves by one of three ways: its kept part is copied, a new part is made from its table, or its
 * picture is used. The tests check which way is taken, how the parts are numbered, and that the
 * drawing, relationship and content type agree with the part. The kept part writer is also called
 * directly for its refusals.
 */
#include <gtest/gtest.h>

#include "chartkeep/chartkeep.hpp"
#include "export_test_support.hpp"

namespace {

using namespace export_test;

// An image block that also carries a chart table, so the writer can fall back to the picture.
// Width and height of zero stand for no given size.
docx::Block chart_block(std::string type, float w = 0, float h = 0, std::string alt = "") {
  docx::Block b;
  b.kind = "image";
  b.mime = "image/png";
  b.data = "iVBORw0KGgpjaGFydCBwaWN0dXJl";  // base64 of a PNG signature and a few bytes
  b.widthPx = w;
  b.heightPx = h;
  b.alt = std::move(alt);
  b.chart = docx::Chart{std::move(type), "T", {"Category", "A"}, {{"x", "1"}, {"y", "2"}}};
  return b;
}

docx::Document with_blocks(std::vector<docx::Block> blocks) {
  docx::Document d;
  d.blocks = std::move(blocks);
  return d;
}

TEST(ChartWriteBody, PartsNamesAndSizes) {
  // A radar chart cannot be made from a table, so this block goes out as its picture and takes no
  // chart number.
  docx::Block refused = chart_block("radar");
  docx::Block kept = chart_block("line");
  // The id chart9 does not decide the file name. The block is the second chart written, so its
  // part becomes chart2.xml.
  kept.chartPart = docx::Shape{"chart9", "<c:chartSpace xmlns:c=\"c\"><c:chart/></c:chartSpace>", {}, {}, ""};
  docx::Block kept_with_workbook = chart_block("pie");
  // The relationship to a workbook stops this part from being copied, and the pie is made from the
  // table of the block instead.
  kept_with_workbook.chartPart = docx::Shape{"chart8", "<c:chartSpace/>", {{"rId1", "package", "x.xlsx", false}}, {}, ""};
  const auto list = entries(with_blocks({chart_block("column", 1200, 600, "it's"), refused, kept, kept_with_workbook}));
  const auto n = names(list);
  const std::string doc = part(list, "word/document.xml");
  const std::string rels = part(list, "word/_rels/document.xml.rels");
  const std::string types = part(list, "[Content_Types].xml");
  // The width of 1200 pixels is more than the column: 9072 twips at 635 EMU each are 5760720, and
  // the height is scaled alike to half of that, 2880360. Blocks without a size get 5334000 by
  // 2857500, which is 560 by 300 pixels at 9525 EMU each.
  struct { const char* what; bool holds; } cases[] = {
      {"first chart is chart1", has_part(list, "word/charts/chart1.xml")},
      {"with its relationships part", has_part(list, "word/charts/_rels/chart1.xml.rels")},
      {"the kept chart is chart2, bytes as kept",
       part(list, "word/charts/chart2.xml") == "<c:chartSpace xmlns:c=\"c\"><c:chart/></c:chartSpace>"},
      {"a kept chart naming a workbook goes as its made chart", contains(part(list, "word/charts/chart3.xml"), "<c:pieChart>")},
      {"no fourth chart", !has_part(list, "word/charts/chart4.xml")},
      {"the refused chart goes as its picture", count(doc, "<pic:pic") == 1},
      {"three chart drawings", count(doc, "drawingml/2006/chart\"><c:chart ") == 3},
      {"scaled to the 9072-twip column", contains(doc, "<wp:extent cx=\"5760720\" cy=\"2880360\"/>")},
      {"default size", contains(doc, "<wp:extent cx=\"5334000\" cy=\"2857500\"/>")},
      {"alt escaped generally", contains(doc, "descr=\"it&apos;s\"")},
      {"relationship to the chart", contains(rels, "relationships/chart\" Target=\"charts/chart1.xml\"")},
      {"content type of the chart", contains(types, "PartName=\"/word/charts/chart1.xml\" ContentType=\"" +
                                                       std::string(docx::kChartContentType) + "\"")},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.holds) << c.what;
  // The made chart reads back to its table.
  EXPECT_EQ(docx::read_chart_part(part(list, "word/charts/chart1.xml")),
            (docx::Chart{"column", "T", {"Category", "A"}, {{"x", "1"}, {"y", "2"}}}));
}

// A chart block as the reader makes it (kind "chart", no picture) is written like the page's.
TEST(ChartWriteBody, ChartBlocksOfTheReader) {
  // The block has no picture data, so a chart that can be neither copied nor made has nothing to
  // fall back on.
  auto reader_block = [](std::optional<docx::Wrap> wrap, bool kept) {
    docx::Block b;
    b.kind = "chart";
    b.widthPx = 560;
    b.heightPx = 300;
    b.wrap = std::move(wrap);
    b.chart = docx::Chart{"bar", "", {"Category", "A"}, {{"x", "1"}}};
    if (kept) b.chartPart = docx::Shape{"chart1", "<c:chartSpace xmlns:c=\"c\"><c:chart/></c:chartSpace>", {}, {}, ""};
    return b;
  };
  // A block with a square wrap is written as an anchored drawing. It is the only one of the three
  // with a wrap, hence the single anchor counted below.
  docx::Wrap square;
  square.mode = "square";
  square.h = {"column", "right", 0};
  square.v = {"paragraph", "", 0};
  docx::Block unknown = reader_block(std::nullopt, false);
  unknown.chart->type = "radar";  // neither kept nor made, and no picture: nothing is written
  const auto list = entries(with_blocks({reader_block(std::nullopt, true), reader_block(square, false), unknown}));
  const std::string doc = part(list, "word/document.xml");
  EXPECT_EQ(part(list, "word/charts/chart1.xml"), "<c:chartSpace xmlns:c=\"c\"><c:chart/></c:chartSpace>");
  EXPECT_EQ(docx::read_chart_part(part(list, "word/charts/chart2.xml")), (docx::Chart{"bar", "", {"Category", "A"}, {{"x", "1"}}}));
  // The radar block leaves no part behind and uses up no number.
  EXPECT_FALSE(has_part(list, "word/charts/chart3.xml"));
  EXPECT_EQ(count(doc, "drawingml/2006/chart\"><c:chart "), 2u);
  EXPECT_EQ(count(doc, "<wp:anchor "), 1u);
  EXPECT_EQ(count(doc, "<pic:pic"), 0u);
}

TEST(ChartWriteBody, KeptPartsRefusedUnlessPlain) {
  // The last row holds 4194304 spaces and the 15 characters of the tag, so it is over the limit by
  // the length of the tag. The third field is the list of relationships, and a single one is
  // enough to refuse the part.
  struct { const char* what; docx::Shape s; bool kept; } cases[] = {
      {"plain", {"chart1", "<c:chartSpace/>", {}, {}, ""}, true},
      {"an id with a slash", {"../x", "<c:chartSpace/>", {}, {}, ""}, false},
      {"not a chart space", {"chart1", "<w:document/>", {}, {}, ""}, false},
      {"names a workbook", {"chart1", "<c:chartSpace/>", {{"rId1", "package", "../embeddings/a.xlsx", false}}, {}, ""}, false},
      {"over 4 MiB", {"chart1", "<c:chartSpace/>" + std::string(4194304, ' '), {}, {}, ""}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(docx::write_kept_chart_parts(c.s, 3).has_value(), c.kept) << c.what;
  auto p = docx::write_kept_chart_parts({"chart1", "<c:chartSpace/>", {}, {}, ""}, 3);
  ASSERT_TRUE(p);
  // The number passed in names the files, not the id of the shape. The target is relative to the
  // word folder, while the part names start at the root of the package.
  EXPECT_EQ(p->target, "charts/chart3.xml");
  // Two parts are written even though the shape has no relationships. The count must be an ASSERT
  // because the next line reads the second element.
  ASSERT_EQ(p->parts.size(), 2u);
  EXPECT_EQ(p->parts[1].name, "word/charts/_rels/chart3.xml.rels");
}

}  // namespace
