// Packages written by other programs, and damaged ones: what the reader makes of them.
#include <gtest/gtest.h>

#include "import/import.hpp"
#include "import/rels.hpp"
#include "import/state.hpp"
#include "import_test_support.hpp"
#include "quelt-container/src/base64.hpp"

using namespace quelt::docx;
using quelt::test::document_xml;
using quelt::test::import_parts;
using quelt::test::outline;
using quelt::test::relationships;

namespace {

// Puts the core-properties relationship first and the main part second, so a reader that simply
// took the first entry would end up at docProps/core.xml. The caller's type_ns replaces the
// transitional namespace, which lets the same helper build a strict package.
std::string office_document_rel(std::string_view target, std::string_view type_ns =
                                                               "http://schemas.openxmlformats.org/officeDocument/2006/"
                                                               "relationships") {
  return relationships(R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
                       R"(<Relationship Id="rId1" Type=")" +
                       std::string(type_ns) + R"(/officeDocument" Target=")" + std::string(target) + R"("/>)");
}

}  // namespace

TEST(MainPart, NamedByTheRootRelationships) {
  // Two cases fall back to word/document.xml: no root relationships part at all (nullopt), and one
  // that is present but lists nothing. In the others the target decides, and a leading slash is
  // dropped because the expected part names carry none.
  struct Case {
    std::optional<std::string> rels;
    std::string main;
  } cases[] = {
      {std::nullopt, "word/document.xml"},
      {office_document_rel("/word/document2.xml"), "word/document2.xml"},
      {office_document_rel("word/document22.xml"), "word/document22.xml"},
      {office_document_rel("word/main.xml", "http://purl.oclc.org/ooxml/officeDocument/relationships"), "word/main.xml"},
      {relationships(""), "word/document.xml"},
  };
  for (const Case& c : cases) {
    // The conditional needs both branches to have the same type, hence the spelled-out
    // optional<string_view>. The view points into c.rels, which outlives the call.
    EXPECT_EQ(main_part_name(c.rels ? std::optional<std::string_view>(*c.rels) : std::nullopt), c.main);
  }
  // The relationships name puts _rels/ before the last path segment and adds .rels after it. A
  // part at the package root therefore gets a plain _rels/ prefix with no folder ahead of it.
  EXPECT_EQ(part_rels_name("word/document2.xml"), "word/_rels/document2.xml.rels");
  EXPECT_EQ(part_rels_name("main.xml"), "_rels/main.xml.rels");
}

TEST(MainPart, WordOnlinePackageIsRead) {
  // The main part and its relationships under other names, with a link through them.
  const std::string body =
      R"(<w:p><w:r><w:t>Hello online</w:t></w:r></w:p>)"
      R"(<w:p><w:hyperlink r:id="rId7"><w:r><w:t>site</w:t></w:r></w:hyperlink></w:p>)";
  auto doc = import_parts({
      {"_rels/.rels", office_document_rel("/word/document2.xml")},
      {"word/document2.xml", document_xml(body)},
      {"word/_rels/document2.xml.rels",
       relationships(R"(<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.org/" TargetMode="External"/>)")},
  });
  ASSERT_TRUE(doc) << doc.error();
  ASSERT_EQ(outline(doc->blocks), (std::vector<std::string>{"p:Hello online", "p:site"}));
  // Its relationships were read under their own name, not the usual one.
  EXPECT_TRUE(part_was_read("word/_rels/document2.xml.rels"));
  // The usual name is checked as well, because outline shows the link's text but not whether rId7
  // was resolved through the right part.
  EXPECT_FALSE(part_was_read("word/_rels/document.xml.rels"));
}

// The drawings of a main part under another name read that part's relationships and the
// theme it names: a shape filled with a picture keeps the picture, theme colours paint.
TEST(MainPart, WordOnlineDrawingsUseTheirOwnPartsRelationshipsAndTheme) {
  // Just the eight signature bytes and two of filler, so there is no picture to decode. The checks
  // below look at what the shape carries along: the relationship id and the media name.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "px";
  const std::string ns =
      R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
      R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")";
  // Builds one paragraph holding an inline rectangle; the argument is the fill element, placed
  // after the geometry inside wps:spPr. At 9525 EMU to the pixel, 952500 by 476250 is 100 by 50
  // pixels.
  const auto shape = [&](const std::string& fill) {
    return "<w:p><w:r><w:drawing" + ns +
           R"(><wp:inline><wp:extent cx="952500" cy="476250"/><wp:docPr id="1" name="S"/><a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">)"
           R"(<wps:wsp><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="952500" cy="476250"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>)" +
           fill + "</wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
  };
  const std::string body = shape(R"(<a:blipFill><a:blip r:embed="rId3"/><a:stretch/></a:blipFill>)") +
                           shape(R"(<a:solidFill><a:schemeClr val="accent1"/></a:solidFill>)");
  const std::string rels = relationships(
      R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/fill.png"/>)"
      R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/>)");
  const std::string theme =
      R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:themeElements><a:clrScheme name="t">)"
      R"(<a:accent1><a:srgbClr val="12AB56"/></a:accent1></a:clrScheme></a:themeElements></a:theme>)";
  // The second pass uses the usual part name with the same body, relationships and theme, so a
  // failure in the first pass alone points at the handling of the name.
  for (const bool online : {true, false}) {
    SCOPED_TRACE(online ? "word/document2.xml" : "word/document.xml");
    const std::string main = online ? "word/document2.xml" : "word/document.xml";
    auto doc = import_parts({
        {"_rels/.rels", office_document_rel("/" + main)},
        {main, document_xml(body)},
        {online ? "word/_rels/document2.xml.rels" : "word/_rels/document.xml.rels", rels},
        {"word/media/fill.png", png},
        {"word/theme/theme1.xml", theme},
    });
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->blocks.size(), 2u);
    ASSERT_TRUE(doc->blocks[0].shape && doc->blocks[1].shape);
    const Shape& filled = *doc->blocks[0].shape;
    // The part has two relationships, rId3 and rId4, but the shape keeps just the one its own XML
    // refers to.
    ASSERT_EQ(filled.rels.size(), 1u);
    EXPECT_EQ(filled.rels[0].id, "rId3");
    ASSERT_EQ(filled.media.size(), 1u);
    EXPECT_TRUE(filled.media[0].name.ends_with("fill.png")) << filled.media[0].name;
    std::string svg;
    const std::string& url = doc->blocks[1].shape->svg;
    // The drawing is held as a data URL whose base64 payload follows the first comma. Without a
    // comma, npos + 1 wraps to 0 and the whole string goes to the decoder.
    ASSERT_TRUE(quelt::container::base64_decode(std::string_view(url).substr(url.find(',') + 1), svg).has_value());
    // The theme writes 12AB56 and the SVG has it in lower case. Finding it shows that accent1 was
    // resolved through rId4 to the theme part.
    EXPECT_NE(svg.find("fill=\"#12ab56\""), std::string::npos) << svg;
    // Has an effect in the online pass only; in the other pass that part is the right one to read.
    EXPECT_FALSE(part_was_read("word/_rels/document.xml.rels") && online);
  }
}

namespace {

using quelt::test::get_u16;
using quelt::test::get_u32;
using quelt::test::put_le;

// The package of one stored word/document.xml (the first entry), for byte surgery.
std::string stored_document(const std::string& xml) {
  // Stored, not deflated, so that the XML bytes lie in the archive as they are and a test can
  // change one of them in place.
  return quelt::test::make_zip({quelt::test::entry("word/document.xml", xml, /*stored=*/true)});
}
// A local header is 30 fixed bytes, then the name and the extra field, whose lengths sit at
// offsets 26 and 28. For word/document.xml, 17 characters, and no extra field the data starts at
// 47. The offsets are absolute, so this holds for an entry at the very start of the archive.
std::size_t data_start(const std::string& zip) { return 30 + get_u16(zip, 26) + get_u16(zip, 28); }
// Sets a field of the first entry in both its local and its central header.
void set_both(std::string& zip, std::size_t local_at, std::size_t central_at, std::uint64_t v) {
  // local_at counts from the start of the archive, where the first local header lies, while
  // central_at counts from the start of the central header. Both fields are two bytes wide.
  put_le(zip, local_at, v, 2);
  put_le(zip, quelt::test::central_header(zip, 0) + central_at, v, 2);
}

// Reads through a real file so that the message holds a path, then swaps that path for {path},
// since the scratch directory's name is not fixed. A package that unexpectedly opens gives
// "imported", which shows up plainly in the failed comparison.
std::string import_error(const std::string& bytes) {
  quelt::test::ScratchDir dir;
  const std::string path = dir.write("t.docx", bytes);
  auto doc = read_docx(path);
  if (doc) return "imported";
  std::string error = doc.error();
  if (error.starts_with(path)) error.replace(0, path.size(), "{path}");
  return error;
}

// Writes the byte order mark, then each character with a zero byte beside it: 'A' becomes 41 00 in
// little-endian and 00 41 in big-endian. This is right for ASCII input only.
std::string utf16(std::string_view ascii, bool little) {
  std::string out = little ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
  for (char c : ascii) {
    out += little ? c : '\0';
    out += little ? '\0' : c;
  }
  return out;
}

}  // namespace

TEST(MainPart, DamageIsNamed) {
  const std::string xml = document_xml("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>");
  // C3 opens a two-byte UTF-8 sequence, and '(' cannot be its second byte.
  std::string bad_utf8 = stored_document(document_xml("<w:p><w:r><w:t>\xC3(</w:t></w:r></w:p>"));
  std::string crc = stored_document(xml);
  // "Hello" becomes "Jello": same length and still well-formed XML, so the checksum is the one
  // thing that no longer fits.
  crc[data_start(crc) + xml.find("Hello")] = 'J';
  std::string encrypted = stored_document(xml);
  // The general purpose flags are at offset 6 of the local header and 8 of the central one; bit 0
  // marks the entry as encrypted.
  set_both(encrypted, 6, 8, 1);
  std::string method = stored_document(xml);
  // The compression method is at offset 8 locally and 10 centrally. 97 is neither stored (0) nor
  // deflate (8).
  set_both(method, 8, 10, 97);
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"not UTF-8", bad_utf8, "{path} was not opened: The part word/document.xml cannot be read (not valid UTF-8)."},
      {"checksum", crc,
       "{path} was not opened: The part word/document.xml cannot be read (its data does not match its checksum; the "
       "file is damaged)."},
      {"encrypted", encrypted, "{path} was not opened: The part word/document.xml cannot be read (it is encrypted)."},
      {"compression", method,
       "{path} was not opened: The part word/document.xml cannot be read (it is packed with a compression method "
       "Tavlen cannot unpack)."},
      {"missing", quelt::test::make_zip({quelt::test::entry("word/styles.xml", "<x/>")}),
       "no word/document.xml: this is not a Word document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(import_error(c.bytes), c.error);
  }
}

TEST(MainPart, Utf16WithItsMarkIsRead) {
  // The first 55 characters of document_xml's output are cut off so that the UTF-16 declaration
  // takes their place. The count depends on that helper's opening text and has to change with it.
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-16"?>)" +
                          document_xml("<w:p><w:r><w:t>Wide text</w:t></w:r></w:p>").substr(55);
  for (bool little : {true, false}) {
    auto doc = import_parts({{"word/document.xml", utf16(xml, little)}});
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(outline(doc->blocks), (std::vector<std::string>{"p:Wide text"}));
  }
}

TEST(MainPart, NulCharactersStayOut) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL and what follows it; a plain literal turned into a string would end
  // at "a". The footnotes part has its NUL inside a tag, and the import must still succeed.
  auto doc = import_parts({{"word/document.xml", document_xml("<w:p><w:r><w:t>a\0b</w:t></w:r></w:p>"s)},
                           {"word/footnotes.xml", "<w:footnotes\0/>"s}});
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(outline(doc->blocks), (std::vector<std::string>{"p:ab"}));
}

