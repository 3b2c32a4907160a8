// Picture bullets written into the numbering part with their own relationships, and
// carried through a Word file and back.
#include <gtest/gtest.h>

#include "export/export.hpp"
#include "export/pictures.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "quelt-container/src/base64.hpp"
#include "xmllint.hpp"

namespace {

namespace docx = quelt::docx;
using export_test::contains;
using export_test::count;

// The tail alone makes one picture differ from another, so png("a") and png("b") count as two
// pictures and png("a") used twice counts as one. The result is base64, the form in which the JSON
// carries bulletData.
std::string png(std::string_view tail) {
  std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(tail);
  std::string out;
  quelt::container::base64_encode(bytes, out);
  return out;
}

// Data and text are pasted into the JSON unescaped, so neither may hold a quote or a backslash;
// base64 and the plain item names used here meet that.
std::string bullet_list(const std::string& data, const std::string& text) {
  return R"({"kind":"list","ordered":false,"bulletMime":"image/png","bulletData":")" + data +
         R"(","items":[{"runs":[{"text":")" + text + R"("}]}]})";
}

std::string document_of(const std::vector<std::string>& blocks) {
  std::string json = R"({"blocks":[)";
  for (std::size_t k = 0; k < blocks.size(); ++k) json += (k ? "," : "") + blocks[k];
  return json + "]}";
}

// A piece that does not occur gives npos, the largest value, so in a less-than check it counts as
// lying after each piece that was found.
std::vector<std::size_t> positions(const std::string& text, const std::vector<std::string>& pieces) {
  std::vector<std::size_t> out;
  for (const auto& p : pieces) out.push_back(text.find(p));
  return out;
}

TEST(ExportPictureBullets, NumberingPartAndItsRelationships) {
  struct Case {
    const char* what;
    std::vector<std::string> pictures;  // one bullet list per picture
    // Distinct pictures that get a bullet, at most 32; lists with the same picture share one.
    std::size_t bullets;
    std::vector<std::string> num_ids;  // each list's numId, in order
  };
  // Thirty-three different pictures meet the ids 10000 to 10031, so the last one finds no id left.
  std::vector<std::string> many;
  for (int k = 0; k < 33; ++k) many.push_back(png("n" + std::to_string(k)));
  std::vector<std::string> many_ids;
  for (int k = 0; k < 32; ++k) many_ids.push_back(std::to_string(10000 + k));
  many_ids.push_back("");  // the 33rd keeps its list's own numbering
  const std::vector<Case> cases = {
      {"none", {}, 0, {}},
      {"one picture twice", {png("a"), png("a")}, 1, {"10000", "10000"}},
      {"three pictures", {png("a"), png("b"), png("c")}, 3, {"10000", "10001", "10002"}},
      {"thirty-three pictures", many, 32, many_ids},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> blocks;
    for (std::size_t k = 0; k < c.pictures.size(); ++k) blocks.push_back(bullet_list(c.pictures[k], "item" + std::to_string(k)));
    const auto entries = export_test::entries(export_test::doc(document_of(blocks)));
    for (const auto& e : entries) {
      if (e.name.ends_with(".xml") || e.name.ends_with(".rels")) EXPECT_EQ(xmllint(e.bytes), "") << e.name;
    }
    const std::string numbering = export_test::part(entries, "word/numbering.xml");
    EXPECT_EQ(count(numbering, "<w:numPicBullet "), c.bullets);
    EXPECT_EQ(contains(numbering, "xmlns:v=\"urn:schemas-microsoft-com:vml\""), c.bullets > 0);
    EXPECT_EQ(export_test::has_part(entries, "word/_rels/numbering.xml.rels"), c.bullets > 0);
    // The checks below need a first and a last bullet; with none, the last id would come out as
    // 9999.
    if (c.bullets == 0) continue;
    const std::string rels = export_test::part(entries, "word/_rels/numbering.xml.rels");
    EXPECT_EQ(count(rels, "<Relationship "), c.bullets);
    // The numbering part counts its relationships from rId1 in a list of its own, apart from the
    // document's relationships.
    EXPECT_TRUE(contains(rels, R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/)"));
    // Bullets before every definition; their definitions after all others; their nums last.
    const std::string last = std::to_string(10000 + c.bullets - 1);
    // at[0] is the first bullet, at[1] the first definition of any kind, at[2] the first bullet
    // list's definition and at[3] the first num. With three pictures the last id is 10002.
    const auto at = positions(numbering, {"<w:numPicBullet ", "<w:abstractNum ", "<w:abstractNum w:abstractNumId=\"10000\"",
                                          "<w:num ", "<w:num w:numId=\"" + last + "\">"});
    EXPECT_LT(at[0], at[1]);
    // The definition that follows 10000 must be 10001. With one bullet both searches give npos,
    // which shows that 10000 is the last definition.
    EXPECT_EQ(numbering.find("<w:abstractNum ", at[2] + 1) , numbering.find("<w:abstractNum w:abstractNumId=\"10001\"", at[2] + 1));
    EXPECT_LT(at[2], at[3]);
    // A bullet's num and its definition carry the same number, for instance 10031 for both in the
    // row with thirty-three pictures.
    EXPECT_TRUE(contains(numbering, "<w:num w:numId=\"" + last + "\"><w:abstractNumId w:val=\"" + last + "\"/></w:num></w:numbering>"))
        << "the picture bullets' nums close the part";
    EXPECT_TRUE(contains(numbering, R"(<v:shape id="_x0000_i1025" type="#_x0000_t75" style="width:9pt;height:9pt" o:bullet="t"><v:imagedata r:id="rId1" o:title=""/>)"));
    const std::string document = export_test::part(entries, "word/document.xml");
    for (const auto& id : c.num_ids) {
      if (!id.empty()) EXPECT_TRUE(contains(document, "<w:numId w:val=\"" + id + "\"/>")) << id;
    }
    // 10032 is the id the 33rd picture would take if the limit of 32 did not hold.
    EXPECT_FALSE(contains(document, "<w:numId w:val=\"10032\"/>"));
  }
}

TEST(ExportPictureBullets, LevelsAndEscapedNames) {
  // The argument is the picture bullet's id, repeated in the levels as w:lvlPicBulletId. The
  // deepest level has w:ilvl 8 and an indent of 9 * 720 = 6480 twips.
  const std::string levels = docx::write_picture_bullet_levels(4);
  EXPECT_EQ(count(levels, "<w:lvl "), 9u);
  EXPECT_TRUE(contains(levels, R"(<w:lvl w:ilvl="8"><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="&#61623;"/><w:lvlPicBulletId w:val="4"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="6480" w:hanging="360"/></w:pPr>)"));
  const std::string part = R"(<w:numbering a="1"><w:abstractNum w:abstractNumId="0"/><w:num w:numId="1"/></w:numbering>)";
  auto [numbering, rels] = docx::write_picture_bullet_numbering(part, {"a&b.png"}, {});
  EXPECT_TRUE(contains(rels, "Target=\"media/a&amp;b.png\""));
  // The two namespaces go in ahead of the attributes the root already has, and the bullets follow
  // its opening tag directly, before the first definition.
  EXPECT_TRUE(numbering.starts_with(R"(<w:numbering xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" a="1"><w:numPicBullet )"));
  // With no pictures the part comes back byte for byte and the relationships are empty.
  auto [same, none] = docx::write_picture_bullet_numbering(part, {}, {});
  EXPECT_EQ(same, part);
  EXPECT_EQ(none, "");
  // A part without the places the bullets go comes back unchanged.
  auto [bare, no_rels] = docx::write_picture_bullet_numbering("<w:numbering x=\"1\"></w:numbering>", {"a.png"}, {});
  EXPECT_EQ(bare, "<w:numbering x=\"1\"></w:numbering>");
  EXPECT_EQ(no_rels, "");
}

TEST(ExportPictureBullets, APictureBulletSurvivesAWordRoundTrip) {
  using namespace quelt::test;
  // Raw bytes this time, not base64, because this string becomes the media part itself.
  const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + "dot";
  // The ids form a chain the import has to follow: num 5 names definition 3, whose level 0 names
  // picture bullet 0, whose image is rIdB, which the numbering part's own relationships resolve to
  // media/dot.png.
  const std::string numbering = word_part(
      "w:numbering",
      R"(<w:numPicBullet w:numPicBulletId="0"><w:pict><v:shape id="b" type="#_x0000_t75" style="width:9pt;height:9pt" o:bullet="t" xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"><v:imagedata r:id="rIdB" o:title=""/></v:shape></w:pict></w:numPicBullet>)"
      R"(<w:abstractNum w:abstractNumId="3"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="&#61623;"/><w:lvlPicBulletId w:val="0"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>)"
      R"(<w:num w:numId="5"><w:abstractNumId w:val="3"/></w:num>)");
  const Parts parts = {
      {"word/document.xml",
       document_xml(R"(<w:p><w:pPr><w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="5"/></w:numPr></w:pPr><w:r><w:t>First</w:t></w:r></w:p>)"
                    R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="5"/></w:numPr></w:pPr><w:r><w:t>Second</w:t></w:r></w:p>)")},
      {"word/_rels/document.xml.rels",
       relationships(R"(<Relationship Id="rIdN" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>)")},
      {"word/numbering.xml", numbering},
      {"word/_rels/numbering.xml.rels",
       relationships(R"(<Relationship Id="rIdB" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/dot.png"/>)")},
      {"word/media/dot.png", picture}};
  auto first = import_parts(parts);
  ASSERT_TRUE(first) << first.error();
  // Finds the first list among the top-level blocks. The pointer leads into the document passed
  // in, so that document must outlive it.
  auto bullet_of = [](const docx::Document& d) -> const docx::Block* {
    for (const auto& b : d.blocks)
      if (b.kind == "list") return &b;
    return nullptr;
  };
  const docx::Block* before = bullet_of(*first);
  ASSERT_NE(before, nullptr);
  // Without this check the comparison after the second read would also hold if both bullets were
  // empty.
  ASSERT_FALSE(before->bulletData.empty()) << "the Word file's picture bullet came in";
  auto package = docx::write_docx_package(*first, export_test::kTime);
  ASSERT_TRUE(package) << package.error();
  // read_docx is given a path, so the package goes through a file in a scratch folder.
  ScratchDir dir;
  auto second = docx::read_docx(dir.write("again.docx", *package));
  ASSERT_TRUE(second) << second.error();
  const docx::Block* after = bullet_of(*second);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->bulletData, before->bulletData);
  EXPECT_EQ(after->bulletMime, "image/png");
  // Both paragraphs use num 5, so they stay two items of one list although only the first has a
  // paragraph style.
  ASSERT_EQ(after->items.size(), 2u);
}

}  // namespace
