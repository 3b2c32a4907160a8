// Keeping a chart's Word parts: the references and kinds, the plan every kept chart
// passes, the macro and link checks, the import's budget.
#include <gtest/gtest.h>

#include <map>

#include "chartkeep/chartkeep.hpp"
#include "quelt-container/src/base64.hpp"
#include "quelt-container/tests/test_zip.hpp"
#include "quelt-embed/tests/cfb_builder.hpp"

namespace {

using namespace quelt;
using docx::ChartKeepRefusal;

// Namespace declarations to splice into a start tag. chart_xml puts both on the root, so the text
// a case passes for the inside may use the c: and r: prefixes without declaring them.
constexpr const char* kC = R"(xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart")";
constexpr const char* kR = R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
const std::string kPackageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/package";
const std::string kOleType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject";
const std::string kStyleType = "http://schemas.microsoft.com/office/2011/relationships/chartStyle";
const std::string kImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const std::string kShapesType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartUserShapes";
const std::string kSheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// A KeptPart carries its bytes as base64 text, so the cases of the plan pass raw part bytes
// through here first. package_has_macros and check_ole_object take the raw bytes instead.
std::string b64(std::string_view bytes) {
  std::string out;
  container::base64_encode(bytes, out);
  return out;
}

// Builds a real ZIP with a content type list and a workbook part, then appends the extra entries
// in order. The default list names no macro type and neither default entry is a macro part, so
// when a workbook is reported as having macros, the cause is what the case passed in.
std::string workbook(std::vector<std::pair<std::string, std::string>> extra = {},
                     std::string types = "<Types><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>") {
  std::vector<container::ZipEntrySource> e = {test::entry("[Content_Types].xml", types),
                                              test::entry("xl/workbook.xml", "<workbook/>")};
  for (auto& [n, c] : extra) e.push_back(test::entry(n, c));
  return test::make_zip(e);
}

std::string chart_xml(std::string inside = "") {
  return std::string("<c:chartSpace ") + kC + " " + kR + "><c:chart/>" + inside + "</c:chartSpace>";
}

// The id is fixed at chart1, and a relationship finds its part by having a target equal to the
// part's name. A case that tests one rule therefore keeps those two strings the same, and the case
// about letter case makes them differ on purpose.
docx::Shape shape_with(std::vector<docx::ShapeRel> rels, std::vector<docx::KeptPart> media, std::string xml = chart_xml()) {
  return docx::Shape{"chart1", std::move(xml), std::move(rels), std::move(media), ""};
}

TEST(ChartKeep, ChartExRequirementsReferencesAndParts) {
  // The value is read as a list of words split at spaces, and one word made of cx and digits alone
  // is enough. "a cx15 b" passes on its middle word, while cx has no digit and cx1a has a letter
  // after its digit.
  struct { std::string_view value; bool yes; } requires_cases[] = {
      {"cx1", true}, {"mc cx2", true}, {"a cx15 b", true}, {"cx", false}, {"cxa", false}, {"cx1a", false}, {"", false}};
  for (const auto& c : requires_cases) EXPECT_EQ(docx::requires_chartex(c.value), c.yes) << c.value;

  const std::string ex = "http://schemas.microsoft.com/office/drawing/2014/chartex";
  // A reference is given only when the uri is the chartex one and exactly one chart element has an
  // id. Two charts give nothing rather than the first of them. The id comes back with its XML
  // references resolved, so rId&amp;1 in the text is rId&1 to the caller.
  struct { std::string fragment; std::optional<std::string> id; } refs[] = {
      {"<a:graphicData uri=\"" + ex + "\"><cx:chart r:id=\"rId7\"/></a:graphicData>", "rId7"},
      {"<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><cx:chart r:id=\"rId7\"/></a:graphicData>",
       std::nullopt},
      {"<a:graphicData uri=\"" + ex + "\"><cx:chart r:id=\"a\"/><cx:chart r:id=\"b\"/></a:graphicData>", std::nullopt},
      {"<a:graphicData uri=\"" + ex + "\"><cx:chart/></a:graphicData>", std::nullopt},
      {"<a:graphicData uri=\"" + ex + "\"><cx:chart r:id=\"rId&amp;1\"/></a:graphicData>", "rId&1"},
  };
  for (const auto& c : refs) EXPECT_EQ(docx::chart_reference(c.fragment), c.id) << c.fragment;

  // The namespace of the root element decides, not its prefix or the declarations it carries. The
  // second text declares the chartex namespace but has its root in the ordinary chart namespace,
  // so it is no chartex part. The third uses the namespace as the default, without a prefix, and
  // is one.
  EXPECT_TRUE(docx::is_chartex_part("<cx:chartSpace xmlns:cx=\"" + ex + "\"/>"));
  EXPECT_FALSE(docx::is_chartex_part(std::string("<c:chartSpace ") + kC + " xmlns:cx=\"" + ex + "\"/>"));
  EXPECT_TRUE(docx::is_chartex_part("<chartSpace xmlns=\"" + ex + "\"/>"));
}

TEST(ChartKeep, PlanRefusals) {
  const std::string good_book = b64(workbook());
  std::vector<docx::ShapeRel> many;
  // The ids run from rId1 to rId33 with no repeat, and they share one target that the case
  // supplies as a part. This keeps the duplicate id and missing part rules out of the case and
  // leaves the number of relationships as what is refused.
  for (int i = 1; i <= 33; ++i) many.push_back({"rId" + std::to_string(i), kStyleType, "style.xml", false});
  const std::string style = "<cs:chartStyle xmlns:cs=\"x\"/>";
  // Well-formed XML with the wrong root for a chart style. The case that uses it gives it the
  // style's relationship type and content type, so the refusal has to come from looking inside the
  // part.
  const std::string colour = "<cs:colorStyle xmlns:cs=\"x\"/>";
  struct Case {
    const char* what;
    docx::Shape shape;
    std::optional<ChartKeepRefusal> refusal;  // none: accepted
  };
  // shape_with always writes the id chart1, so the two bad ids are set after the shape is built.
  // The rest of both shapes equals the accepted case with no parts.
  docx::Shape long_id = shape_with({}, {});
  long_id.id = std::string(65, 'a');
  docx::Shape dot_id = shape_with({}, {});
  dot_id.id = "chart.1";
  // The external link cases turn on this text, which names rId1 as the chart's data. One external
  // relationship with that id is accepted. The same relationship under rId2, or a second one
  // beside it, is refused as LinkedData.
  const std::string linked_xml = chart_xml("<c:externalData r:id=\"rId1\"/>");
  // Each row expects one refusal, or none for acceptance. Macros is given for a macro-enabled
  // content type even when the workbook inside has none, and for a plain type when the workbook
  // holds a VBA project. An id in the chart text that no relationship answers is refused whatever
  // prefix is bound to the relationships namespace. In the last row the 0x400001 spaces are
  // 4194305 bytes, one more than 4 MiB before the tags are counted.
  Case cases[] = {
      {"no parts at all", shape_with({}, {}), std::nullopt},
      {"65-character id", long_id, ChartKeepRefusal::UnkeptParts},
      {"id with a dot", dot_id, ChartKeepRefusal::UnkeptParts},
      {"root is c:chart", shape_with({}, {}, std::string("<c:chart ") + kC + "/>"), ChartKeepRefusal::UnkeptParts},
      {"second top-level element", shape_with({}, {}, chart_xml() + "<x/>"), ChartKeepRefusal::UnkeptParts},
      {"a DOCTYPE", shape_with({}, {}, "<!DOCTYPE c>" + chart_xml()), ChartKeepRefusal::UnkeptParts},
      {"33 relationships", shape_with(many, {{"style.xml", "application/vnd.ms-office.chartstyle+xml", b64(style)}}),
       ChartKeepRefusal::UnkeptParts},
      {"two external links",
       shape_with({{"rId1", kPackageType, "a.xlsx", true}, {"rId2", kPackageType, "b.xlsx", true}}, {}, linked_xml),
       ChartKeepRefusal::LinkedData},
      {"an external link the chart does not name", shape_with({{"rId2", kPackageType, "a.xlsx", true}}, {}, linked_xml),
       ChartKeepRefusal::LinkedData},
      {"its one named data link", shape_with({{"rId1", kPackageType, "C:\\data\\a.xlsx", true}}, {}, linked_xml),
       std::nullopt},
      {"id rId_1", shape_with({{"rId_1", kPackageType, "a.xlsx", false}}, {{"a.xlsx", kSheet, good_book}}),
       ChartKeepRefusal::UnkeptParts},
      {"two rId1",
       shape_with({{"rId1", kPackageType, "a.xlsx", false}, {"rId1", kPackageType, "a.xlsx", false}},
                  {{"a.xlsx", kSheet, good_book}}),
       ChartKeepRefusal::UnkeptParts},
      {"r:id of no relationship", shape_with({}, {}, chart_xml("<c:userShapes r:id=\"rId9\"/>")),
       ChartKeepRefusal::UnkeptParts},
      {"r:id through another prefix",
       shape_with({}, {}, chart_xml("<q:x xmlns:q=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" q:id=\"rId9\"/>")),
       ChartKeepRefusal::UnkeptParts},
      {"macro-enabled workbook type",
       shape_with({{"rId1", kPackageType, "a.xlsm", false}}, {{"a.xlsm", "application/vnd.ms-excel.sheet.macroEnabled.12", good_book}}),
       ChartKeepRefusal::Macros},
      {"octet-stream workbook", shape_with({{"rId1", kPackageType, "a.bin", false}}, {{"a.bin", "application/octet-stream", good_book}}),
       ChartKeepRefusal::UnkeptParts},
      {"workbook with a VBA project",
       shape_with({{"rId1", kPackageType, "a.xlsx", false}},
                  {{"a.xlsx", kSheet, b64(workbook({{"xl/vbaProject.bin", "x"}}))}}),
       ChartKeepRefusal::Macros},
      {"clean workbook", shape_with({{"rId1", kPackageType, "a.xlsx", false}}, {{"a.xlsx", kSheet, good_book}}), std::nullopt},
      {"bmp picture", shape_with({{"rId1", kImageType, "p.bmp", false}}, {{"p.bmp", "image/bmp", b64("BM")}}),
       ChartKeepRefusal::UnkeptParts},
      {"svg picture", shape_with({{"rId1", kImageType, "p.svg", false}}, {{"p.svg", "image/svg+xml", b64("<svg/>")}}),
       ChartKeepRefusal::UnkeptParts},
      {"colour style where the style goes",
       shape_with({{"rId1", kStyleType, "style1.xml", false}}, {{"style1.xml", "application/vnd.ms-office.chartstyle+xml", b64(colour)}}),
       ChartKeepRefusal::UnkeptParts},
      {"user shapes naming a picture",
       shape_with({{"rId1", kShapesType, "d.xml", false}},
                  {{"d.xml", "application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml",
                    b64(std::string("<c:userShapes ") + kC + " " + kR + "><x r:embed=\"rId1\"/></c:userShapes>")}}),
       ChartKeepRefusal::UnkeptParts},
      {"name differs in case only",
       shape_with({{"rId1", kStyleType, "Style1.xml", false}}, {{"style1.xml", "application/vnd.ms-office.chartstyle+xml", b64(style)}}),
       ChartKeepRefusal::UnkeptParts},
      {"base64 with white space",
       shape_with({{"rId1", kStyleType, "style1.xml", false}},
                  {{"style1.xml", "application/vnd.ms-office.chartstyle+xml", b64(style) + "\n"}}),
       ChartKeepRefusal::UnkeptParts},
      {"chart text over 4 MiB", shape_with({}, {}, chart_xml(std::string(0x400001, ' '))), ChartKeepRefusal::UnkeptParts},
  };
  for (const auto& c : cases) {
    // Puts the row's name on failures from the checks below, which carry no message of their own.
    SCOPED_TRACE(c.what);
    const auto plan = docx::plan_kept_chart_parts(c.shape);
    if (c.refusal) {
      // This has to be an ASSERT: error() may be read only when the plan has no value. A failure
      // here ends the whole test, so the later rows are then not run.
      ASSERT_FALSE(plan.has_value());
      EXPECT_EQ(plan.error(), *c.refusal);
    } else {
      EXPECT_TRUE(plan.has_value());
    }
  }
  // The part is named p.jpg but the extension given back is jpeg, so a caller that builds a file
  // name must take the extension from the result and not cut it from the target.
  const auto jpeg = docx::resolve_kept_chart_part({"rId1", kImageType, "p.jpg", false}, {{"p.jpg", "image/jpeg", b64("x")}});
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_EQ(jpeg->extension, "jpeg");
}

TEST(ChartKeep, WorkbooksObjectsAndLinks) {
  std::string seventeen = workbook();
  // Each pass puts the four bytes that open a ZIP end record in front of the archive, 68 bytes in
  // all. The workbook behind them is unchanged and holds no macros, so the answer true comes from
  // the clutter alone.
  for (int i = 0; i < 17; ++i) seventeen.insert(0, "PK\x05\x06");
  std::vector<std::pair<std::string, std::string>> many;
  // These 2000 empty entries join the two that workbook() always writes, which makes the 2002 of
  // the case. None of their names has to do with macros.
  for (int i = 0; i < 2000; ++i) many.push_back({"e" + std::to_string(i), ""});
  // The answer false means the package was read through and no macros were found. Bytes that are
  // no ZIP, an empty string, and archives with too many signatures or entries all answer true, so
  // a caller can refuse on true without a separate error path. The names matter closely:
  // vbaData.bin counts as macros and customData.bin does not.
  struct { const char* what; std::string bytes; bool macros; } books[] = {
      {"clean", workbook(), false},
      {"vbaProject.bin", workbook({{"xl/vbaProject.bin", "x"}}), true},
      {"macro sheets", workbook({{"xl/macrosheets/sheet1.xml", "<x/>"}}), true},
      {"customData.bin", workbook({{"customData.bin", "x"}}), false},
      {"vbaData.bin", workbook({{"vbaData.bin", "x"}}), true},
      {"macro-enabled type named", workbook({}, "<Types><Override ContentType=\"application/vnd.ms-excel.sheet.macroEnabled.main+xml\"/></Types>"), true},
      {"a PNG, not a ZIP", "\x89PNG\r\n\x1a\n0000", true},
      {"no bytes at all", "", true},
      {"17 end signatures", seventeen, true},
      {"2002 entries", workbook(many), true},
  };
  for (const auto& c : books) EXPECT_EQ(docx::package_has_macros(c.bytes), c.macros) << c.what;

  // Builds a compound file whose root class id differs between cases in its first byte alone. That
  // byte is how a case picks the object class: 0x20 and 0x21 are accepted below, 0x06 is not.
  auto ole = [](std::uint8_t first, std::vector<test::CfbItem> items) {
    test::CfbSpec spec;
    spec.root_clsid = {first, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    spec.items = std::move(items);
    return test::build_cfb(spec).bytes;
  };
  // An object passes on its class and, when it holds a package stream, on that package having no
  // macros. The stream is found under both spellings, PACKAGE and Package. The 64 zero bytes are
  // built with the string constructor because a literal would end at its first zero.
  struct { const char* what; std::string bytes; bool kept; } objects[] = {
      {"Excel object without a package", ole(0x20, {{"Workbook", std::string(64, '\0')}}), true},
      {"chart object class", ole(0x21, {{"Workbook", std::string(64, '\0')}}), true},
      {"Word document class", ole(0x06, {{"WordDocument", "x"}}), false},
      {"PACKAGE stream with VBA", ole(0x20, {{"PACKAGE", workbook({{"xl/vbaProject.bin", "x"}})}}), false},
      {"Package stream, clean", ole(0x20, {{"Package", workbook()}}), true},
      {"not a compound file", "hello", false},
  };
  for (const auto& c : objects) EXPECT_EQ(docx::check_ole_object(c.bytes), c.kept) << c.what;

  const std::string named = chart_xml("<c:externalData r:id=\"rId1\"/>");
  // Web, network share, absolute drive and relative targets may stay. Other schemes may not, nor
  // may C:b.xlsx, which has a drive but no separator after the colon. The limit on length is
  // passed at 2049 characters. A control character is refused both as itself, the tab, and written
  // as the reference &#1;.
  struct { std::string target; bool keep; } links[] = {
      {"https://example.org/book.xlsx", true}, {"\\\\server\\share\\b.xlsx", true}, {"C:\\data\\b.xlsx", true},
      {"../b.xlsx", true}, {"javascript:alert(1)", false}, {"mailto:a@b", false}, {"ftp://h/b.xlsx", false},
      {"C:b.xlsx", false}, {std::string(2049, 'a'), false}, {"a\tb.xlsx", false}, {"a&#1;b", false},
  };
  for (const auto& c : links)
    EXPECT_EQ(docx::is_keepable_external_link({"rId1", kPackageType, c.target, true}, named), c.keep) << c.target;
  // The prefix of the id attribute is free as long as the root binds it to the relationships
  // namespace.
  EXPECT_TRUE(docx::is_keepable_external_link(
      {"rId1", kPackageType, "b.xlsx", true},
      "<c:chartSpace xmlns:q=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><c:externalData q:id=\"rId1\"/></c:chartSpace>"));
  // Here the prefix is bound on the externalData element itself and not on the root, and the link
  // is not kept.
  EXPECT_FALSE(docx::is_keepable_external_link(
      {"rId1", kPackageType, "b.xlsx", true},
      "<c:chartSpace><c:externalData q:id=\"rId1\" xmlns:q=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/></c:chartSpace>"));

  // The element goes with its children, with or without a prefix, and the text around it stays
  // byte for byte. The spaces before and after the first one both remain, which is why two stand
  // together in the result.
  EXPECT_EQ(docx::remove_external_data("<a> <c:externalData r:id=\"x\"><c:autoUpdate/></c:externalData> <b/><externalData/></a>"),
            "<a>  <b/></a>");
  // Text whose tags do not match gives nothing back instead of a partly cut text, so the caller
  // has to handle the empty result.
  EXPECT_EQ(docx::remove_external_data("<a><b></a>"), std::nullopt);
}

// A package in memory. Both callbacks capture this, so the object has to stay alive and in place
// while they are in use; the tests declare it in the same block as the call.
struct FakePackage {
  std::map<std::string, std::string> parts;
  std::map<std::string, std::string> types;
  std::vector<std::string> asked;
  docx::ChartPartReader reader() {
    return [this](std::string_view name) -> std::optional<std::string> {
      // Recorded before the lookup, so asked also lists names the package does not have, in the
      // order they were requested.
      asked.emplace_back(name);
      auto it = parts.find(std::string(name));
      if (it == parts.end()) return std::nullopt;
      return it->second;
    };
  }
  docx::ChartContentType typer() {
    return [this](std::string_view name) {
      auto it = types.find(std::string(name));
      // A part without a recorded type gives an empty string, whereas the reader gives no value
      // for a part that is absent.
      return it == types.end() ? std::string() : it->second;
    };
  }
};

std::string rels(std::string inner) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + inner + "</Relationships>";
}
// The arguments go into the attributes unescaped, so a caller must pass text that is already valid
// there. TargetMode is written for external links alone; without it a relationship points inside
// the package.
std::string rel(std::string id, std::string type, std::string target, bool external = false) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"" +
         (external ? " TargetMode=\"External\"" : "") + "/>";
}

TEST(ChartKeep, KeepingTheParts) {
  const std::string style = "<cs:chartStyle xmlns:cs=\"x\"/>";
  const std::string style_type = "application/vnd.ms-office.chartstyle+xml";
  const std::string xml = chart_xml();
  {
    FakePackage p;
    const auto kept = docx::keep_chart_parts("chart1", "word/charts/chart1.xml", xml, p.reader(), p.typer());
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->shape.rels.empty());
    EXPECT_EQ(kept->shape.xml, xml);
    // The relationships part is looked up first, at a path made from the chart's own: its folder,
    // then _rels, then its file name with .rels added. When it is absent the chart is still kept,
    // with no relationships and its text unchanged.
    EXPECT_EQ(p.asked.front(), "word/charts/_rels/chart1.xml.rels");
  }
  {
    // Three parts whose file names collide: the second is renamed 2-style1.xml; the third
    // would be 2-style1.xml too, which is taken, so it counts on to 3-style1.xml.
    FakePackage p;
    // The targets are written in three ways and all must resolve: style1.xml beside the chart,
    // ../a/style1.xml from word/charts up to word/a, and the ones with a leading slash from the
    // root of the package.
    p.parts["word/charts/_rels/chart1.xml.rels"] =
        rels(rel("rId1", kStyleType, "style1.xml") + rel("rId2", kStyleType, "../a/style1.xml") +
             rel("rId3", kStyleType, "/word/b/2-style1.xml") + rel("rId4", kStyleType, "/word/c/style1.xml"));
    for (const char* n : {"word/charts/style1.xml", "word/a/style1.xml", "word/b/2-style1.xml", "word/c/style1.xml"}) {
      p.parts[n] = style;
      p.types[n] = style_type;
    }
    const auto kept = docx::keep_chart_parts("chart1", "word/charts/chart1.xml", xml, p.reader(), p.typer());
    ASSERT_TRUE(kept.has_value());
    std::vector<std::string> names;
    for (const auto& m : kept->shape.media) names.push_back(m.name);
    // A taken name gets the part's position in front, and the prefix goes before the whole own
    // name. Part 1 keeps style1.xml, part 2 becomes 2-style1.xml, part 3 finds its own name
    // 2-style1.xml taken and becomes 3-2-style1.xml, and part 4 becomes 4-style1.xml.
    EXPECT_EQ(names, (std::vector<std::string>{"style1.xml", "2-style1.xml", "3-2-style1.xml", "4-style1.xml"}));
    // The relationship must follow the rename, since the target is what ties it to its part in
    // media.
    EXPECT_EQ(kept->shape.rels[1].target, "2-style1.xml");
    EXPECT_EQ(kept->shape.rels[3].target, "4-style1.xml");
  }
  {
    // The renamed name 3-style1.xml is the own name of a part kept before: counted on.
    FakePackage p;
    // Part 3 is called style1.xml, which part 1 has. Its position gives 3-style1.xml, which part 2
    // brought as its own name, so the number goes up by one to 4-style1.xml.
    p.parts["word/charts/_rels/chart1.xml.rels"] = rels(rel("rId1", kStyleType, "style1.xml") +
                                                        rel("rId2", kStyleType, "../b/3-style1.xml") +
                                                        rel("rId3", kStyleType, "../a/style1.xml"));
    for (const char* n : {"word/charts/style1.xml", "word/a/style1.xml", "word/b/3-style1.xml"}) {
      p.parts[n] = style;
      p.types[n] = style_type;
    }
    const auto kept = docx::keep_chart_parts("chart1", "word/charts/chart1.xml", xml, p.reader(), p.typer());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->shape.media[2].name, "4-style1.xml");
    EXPECT_EQ(kept->shape.rels[2].target, "4-style1.xml");
  }
  // One relationship of these kinds refuses the chart as a whole. That differs from the two blocks
  // after the loop, where an unusable object or data link is dropped and the chart itself is kept.
  struct { const char* what; std::string rels_text; ChartKeepRefusal refusal; } refused[] = {
      {"an outside hyperlink", rels(rel("rId1", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink",
                                        "https://x", true)),
       ChartKeepRefusal::UnkeptParts},
      {"a name starting with a dot", rels(rel("rId1", kStyleType, ".style.xml")), ChartKeepRefusal::UnkeptParts},
      {"a name with a space", rels(rel("rId1", kStyleType, "st yle.xml")), ChartKeepRefusal::UnkeptParts},
      {"a 101-byte name", rels(rel("rId1", kStyleType, std::string(97, 's') + ".xml")), ChartKeepRefusal::UnkeptParts},
      {"a missing part", rels(rel("rId1", kStyleType, "gone.xml")), ChartKeepRefusal::UnkeptParts},
  };
  for (const auto& c : refused) {
    FakePackage p;
    p.parts["word/charts/_rels/chart1.xml.rels"] = c.rels_text;
    const auto kept = docx::keep_chart_parts("chart1", "word/charts/chart1.xml", xml, p.reader(), p.typer());
    ASSERT_FALSE(kept.has_value()) << c.what;
    EXPECT_EQ(kept.error(), c.refusal) << c.what;
  }
  {
    // An object of the wrong type is left out, and the data link that named it is cut.
    FakePackage p;
    p.parts["word/charts/_rels/chart1.xml.rels"] = rels(rel("rId1", kOleType, "../embeddings/o.bin"));
    p.parts["word/embeddings/o.bin"] = "x";
    p.types["word/embeddings/o.bin"] = "application/octet-stream";
    const auto kept = docx::keep_chart_parts("chart1", "word/charts/chart1.xml",
                                             chart_xml("<c:externalData r:id=\"rId1\"/>"), p.reader(), p.typer());
    // A chart with a bad object survives without it. The two flags tell the causes apart:
    // object_left_out for an embedded object, link_dropped for an outside link.
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->object_left_out);
    EXPECT_FALSE(kept->link_dropped);
    // Equal to the text without externalData, so the whole element is gone. Had it stayed, its
    // r:id would name no relationship, and the plan refuses such a chart.
    EXPECT_EQ(kept->shape.xml, xml);
    EXPECT_TRUE(kept->shape.media.empty());
  }
  {
    FakePackage p;
    // Two outside links are more than the plan accepts. Neither is chosen over the other: both
    // relationships go, and so does the element that named rId1.
    p.parts["word/charts/_rels/chart1.xml.rels"] =
        rels(rel("rId1", kPackageType, "a.xlsx", true) + rel("rId2", kPackageType, "b.xlsx", true));
    const auto kept = docx::keep_chart_parts("chart1", "word/charts/chart1.xml",
                                             chart_xml("<c:externalData r:id=\"rId1\"/>"), p.reader(), p.typer());
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->link_dropped);
    EXPECT_EQ(kept->shape.xml, xml);
    EXPECT_TRUE(kept->shape.rels.empty());
  }
}

TEST(ChartKeep, TheImportBudget) {
  const std::string ex = "<cx:chartSpace xmlns:cx=\"http://schemas.microsoft.com/office/drawing/2014/chartex\"/>";
  // The third and fourth arguments set the two flags that the budget counts, first the dropped
  // link and then the missing data. The string data is the base64 text of the single part.
  auto candidate = [](std::string xml, std::string data, bool link = false, bool without = false) {
    return docx::KeptChartCandidate{docx::Shape{"chart1", std::move(xml), {}, {{"a", "t", std::move(data)}}, ""}, link, without};
  };
  docx::KeptChartBudget budget;
  budget.remaining = 10 + 6;  // 10 bytes of text, 8 base64 characters = 6 bytes
  // The cost is 10 bytes of text and 8 / 4 * 3 = 6 bytes of part data, exactly what is left, so a
  // chart may use the budget up to zero.
  auto kept = docx::charge_kept_budget(budget, candidate("0123456789", "AAAAAAAA", true, true));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(budget.remaining, 0u);
  EXPECT_EQ(budget.links_dropped, 1u);
  EXPECT_EQ(budget.without_data, 1u);
  // With nothing remaining, even one byte of text is too much.
  EXPECT_FALSE(docx::charge_kept_budget(budget, candidate("x", "")).has_value());
  budget.remaining = 1000;
  // An ordinary chart part is turned away here because its root is not a chartex one. The budget
  // must stay at 1000 afterwards: a refused candidate costs nothing.
  EXPECT_FALSE(docx::charge_chart_budget(budget, candidate(chart_xml(), "")).has_value());
  EXPECT_EQ(budget.remaining, 1000u);
  EXPECT_TRUE(docx::charge_chart_budget(budget, candidate(ex, "")).has_value());
  // Gives the first element with all it contains and drops what follows. The text has to begin
  // with that element, so a single leading space gives no result.
  EXPECT_EQ(docx::drawing_xml_prefix("<a><b/></a><c/>"), "<a><b/></a>");
  EXPECT_EQ(docx::drawing_xml_prefix(" <a/>"), std::nullopt);
}

}  // namespace
