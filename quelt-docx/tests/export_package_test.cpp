// The package as a whole: which entries it holds and in what order, how they are
// archived, content types, relationships, document properties and the settings part.
#include <gtest/gtest.h>

#include "export/doc_properties.hpp"
#include "export/rels.hpp"
#include "export_test_support.hpp"
#include "xmllint.hpp"

namespace export_test {
namespace {

using docx::Document;

TEST(ExportPackage, EntriesAndTheirOrder) {
  struct Case {
    const char* what;
    const char* json;
    std::vector<std::string> names;
  };
  // The nine entries that every package in this test has. Optional parts are placed between
  // numbering.xml and fontTable.xml, so the font table stays last.
  const std::vector<std::string> plain = {"[Content_Types].xml", "_rels/.rels",       "docProps/core.xml",
                                          "docProps/app.xml",    "word/document.xml", "word/_rels/document.xml.rels",
                                          "word/styles.xml",     "word/numbering.xml", "word/fontTable.xml"};
  // The vectors are compared as a whole, so a missing part, an extra one or a change of order
  // fails alike. The kind "Foot" and the edit value "ReadOnly" show that these words are matched
  // by exact letter case: the first falls through to an endnote, the second writes no settings
  // part.
  std::vector<Case> cases = {
      {"nothing extra", R"({"blocks":[]})", plain},
      {"header and footer texts, notes of both kinds, comments, protection",
       R"({"header":"H","footer":"F","blocks":[{"kind":"p","runs":[{"text":"x","noteId":"a"},{"text":"y","noteId":"b"}]}],
           "notes":[{"id":"a","kind":"foot","runs":[]},{"id":"b","kind":"end","runs":[]}],
           "comments":[{"id":"c1","author":"Ann","text":"hi"}],
           "protection":{"edit":"readOnly","enforced":true}})",
       {"[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "docProps/app.xml", "word/document.xml",
        "word/_rels/document.xml.rels", "word/styles.xml", "word/numbering.xml", "word/header1.xml", "word/footer1.xml",
        "word/footnotes.xml", "word/comments.xml", "word/commentsExtended.xml", "word/endnotes.xml",
        "word/settings.xml", "word/fontTable.xml"}},
      {"page numbers alone make a footer", R"({"pageNumbers":true})",
       {"[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "docProps/app.xml", "word/document.xml",
        "word/_rels/document.xml.rels", "word/styles.xml", "word/numbering.xml", "word/footer1.xml",
        "word/fontTable.xml"}},
      {"a note of another kind is an endnote",
       R"({"notes":[{"id":"a","kind":"Foot","runs":[]}]})",
       {"[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "docProps/app.xml", "word/document.xml",
        "word/_rels/document.xml.rels", "word/styles.xml", "word/numbering.xml", "word/endnotes.xml",
        "word/fontTable.xml"}},
      {"protection in another letter case writes no settings",
       R"({"protection":{"edit":"ReadOnly","enforced":true}})", plain},
      {"odd and even pages without furniture write no settings", R"({"differentOddEven":true})", plain},
  };
  for (const auto& c : cases) EXPECT_EQ(names(entries(doc(c.json))), c.names) << c.what;
  // With a furniture record the default header never comes from the header text.
  auto furnished = entries(doc(R"({"header":"H","furniture":[{"role":"footer","blocks":[]}]})"));
  EXPECT_FALSE(has_part(furnished, "word/header1.xml"));
}

TEST(ExportPackage, EveryEntryIsDeflatedAndDated1980) {
  auto package = docx::write_docx_package(doc(R"({"footer":"F","blocks":[{"kind":"p","runs":[{"text":"x"}]}]})"), kTime);
  ASSERT_TRUE(package.has_value()) << package.error();
  // Local file headers: method at offset 8, time at 10, date at 12.
  std::size_t headers = 0;
  // The raw bytes are scanned for the signature that opens each local file header in a ZIP
  // archive, because the method and the time stamps are not among the names and contents that
  // unzip returns here.
  for (std::size_t at = package->find("PK\x03\x04"); at != std::string::npos; at = package->find("PK\x03\x04", at + 4)) {
    // ZIP stores its numbers with the low byte first. The cast to unsigned char keeps bytes from
    // 0x80 up from being widened as negative values.
    auto u16 = [&](std::size_t o) {
      return static_cast<unsigned>(static_cast<unsigned char>((*package)[at + o])) |
             static_cast<unsigned>(static_cast<unsigned char>((*package)[at + o + 1])) << 8;
    };
    EXPECT_EQ(u16(8), 8u) << "DEFLATE";
    EXPECT_EQ(u16(10), 0u) << "00:00:00";
    // The date packs years since 1980 from bit 9, the month from bit 5 and the day below: 0, 1 and
    // 1 give 32 + 1 = 0x21.
    EXPECT_EQ(u16(12), 0x21u) << "1980-01-01";
    ++headers;
  }
  // The count ties the scan to the real number of entries. Without it, a scan that found no header
  // would run no check and still pass.
  EXPECT_EQ(headers, unzip(*package).size());
  // The same document gives the same bytes.
  EXPECT_EQ(*package, *docx::write_docx_package(doc(R"({"footer":"F","blocks":[{"kind":"p","runs":[{"text":"x"}]}]})"), kTime));
}

TEST(ExportPackage, EveryPartIsWellFormed) {
  // The document puts markup characters and quotes into titles, authors, tags and notes, and the
  // footer holds U+0001, which XML 1.0 cannot represent. The kept pair named w:edit matters too:
  // written beside the real edit value it would repeat an attribute, which makes a part malformed.
  auto d = doc(R"({"title":"A & B <c>","author":"Ann \"Lee\"","header":"Top & tail","footer":"x\u0001y","pageNumbers":true,
    "blocks":[{"kind":"p","style":"Heading1","runs":[{"text":"<tag> & 'q'"}]},
              {"kind":"list","items":[{"runs":[{"text":"i"}],"markerHidden":true}]},
              {"kind":"table","rows":[[{"runs":[{"text":"c"}],"rowspan":2},{"runs":[{"text":"d"}]}],[{"runs":[{"text":"e"}]}]]},
              {"kind":"p","runs":[{"text":"n","noteId":"1"},{"text":"del","change":"c1","comments":["t1"]}]}],
    "notes":[{"id":"1","kind":"foot","runs":[{"text":"note"},{"br":true},{"text":"two"}]}],
    "changes":[{"id":"c1","kind":"del","author":"Bo <b>"}],
    "comments":[{"id":"t1","author":"Cy","text":"a\nb","replies":[{"id":"r1","text":"re"}]}],
    "protection":{"edit":"forms","kept":[["w:hash","abc="],["w:edit","no"]]}})");
  auto package = docx::write_docx_package(d, kTime);
  ASSERT_TRUE(package.has_value()) << package.error();
  for (const auto& [name, bytes] : unzip(*package)) EXPECT_EQ(xmllint(bytes), "") << name;
}

TEST(ExportRelationships, ContentTypesAndRels) {
  auto list = entries(doc(R"({"blocks":[{"kind":"p","runs":[{"text":"a","link":"https://a.example/?x=1&y=2"},{"text":"b","link":"mailto:b@example"}]}]})"));
  std::string rels = part(list, "word/_rels/document.xml.rels");
  // Both links are external targets, and each gets a relationship of its own in addition to the
  // three fixed ones.
  EXPECT_EQ(count(rels, "<Relationship "), 5u);  // styles, numbering, font table, two links
  // Ids for relationships made during the export begin at rId10, so the second link gets rId11.
  // The ampersand in the address has to be escaped in the attribute.
  EXPECT_TRUE(contains(rels, "<Relationship Id=\"rId10\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships/hyperlink\" Target=\"https://a.example/?x=1&amp;y=2\" TargetMode=\"External\"/>"));
  EXPECT_TRUE(contains(rels, "Id=\"rId11\""));
  std::string types = part(list, "[Content_Types].xml");
  EXPECT_EQ(count(types, "<Default "), 2u);
  // A second export starts at rId10 again.
  std::string again = part(entries(doc(R"({"blocks":[{"kind":"p","runs":[{"text":"a","link":"https://x.example/"}]}]})")), "word/_rels/document.xml.rels");
  EXPECT_TRUE(contains(again, "Id=\"rId10\""));

  std::string bare = part(entries(doc("{}")), "word/_rels/document.xml.rels");
  EXPECT_EQ(count(bare, "<Relationship "), 3u);
  // The package relationships are compared in full, since this is where a reader begins: it finds
  // the main document and both property parts through these targets.
  EXPECT_EQ(part(entries(doc("{}")), "_rels/.rels"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"word/document.xml\"/><Relationship Id=\"rId2\" "
            "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
            "Target=\"docProps/core.xml\"/><Relationship Id=\"rId3\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
            "Target=\"docProps/app.xml\"/></Relationships>");
}

TEST(ExportRelationships, MediaDefaultsAndKeptIds) {
  docx::MediaList media = {{"image1.jpg", "x"}, {"image2.jpeg", "y"}, {"image3.JPG", "z"}};
  docx::PackageFacts facts;
  // The facts hold only a pointer, so the media list, and likewise the kept relationships below,
  // must outlive the calls that use them.
  facts.media = &media;
  std::string types = docx::write_content_types(facts);
  EXPECT_TRUE(contains(types, "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/><Default Extension=\"jpg\" "
                              "ContentType=\"image/jpeg\"/>"));
  // Extensions are folded to lower case and listed once: jpg, jpeg and JPG add two defaults to the
  // two that a package without media has.
  EXPECT_EQ(count(types, "<Default "), 4u);

  // A kept id the export made itself is renamed; one it did not make stays; a renamed
  // id never meets another.
  std::vector<docx::KeptRel> kept = {{"document", "rId10", "t", "a.xml"},
                                     {"document", "rId5", "t", "b.xml"},
                                     {"document", "rIdK4", "t", "c.xml"},
                                     {"document", "rId10", "t", "d.xml"}};
  facts.keptRels = &kept;
  docx::ExportRels rels;
  // This must come before the relationships are written: the added image takes rId10, and without
  // it the kept rId10 would meet no id made by the export.
  docx::add_document_relationship(rels, docx::kImageRelType, "media/image1.png", false);
  std::string text = docx::write_document_rels(facts, rels);
  EXPECT_TRUE(contains(text, "<Relationship Id=\"rIdK3\" Type=\"t\" Target=\"a.xml\"/>")) << text;
  EXPECT_TRUE(contains(text, "<Relationship Id=\"rId5\" Type=\"t\" Target=\"b.xml\"/>"));
  EXPECT_TRUE(contains(text, "<Relationship Id=\"rIdK4\" Type=\"t\" Target=\"c.xml\"/>"));
  EXPECT_TRUE(contains(text, "<Relationship Id=\"rIdK6\" Type=\"t\" Target=\"d.xml\"/>")) << text;

  // The extension comes back in lower case. A dot in a folder name does not count, and a file name
  // without a dot is returned whole.
  EXPECT_EQ(docx::part_extension("word/_rels/x.xml.RELS"), "rels");
  EXPECT_EQ(docx::part_extension("a.b/noext"), "noext");
  EXPECT_TRUE(docx::has_non_word_char("rId-1"));
  EXPECT_FALSE(docx::has_non_word_char("rId_1"));
  // It must be the colon that is refused, since the slash in media/image1.png passes. The second
  // example ends in the UTF-8 bytes of U+0085, a control character above the ASCII range.
  EXPECT_TRUE(docx::has_forbidden_target_char("http://x"));
  EXPECT_TRUE(docx::has_forbidden_target_char("a\xC2\x85"));
  EXPECT_FALSE(docx::has_forbidden_target_char("media/image1.png"));
}

TEST(ExportRelationships, RegeneratedParts) {
  // The picture has no content because only its name counts: image1.png is in the list and so is
  // made anew, while image2.png in the same folder is not. For headers and footers the number in
  // the name makes no difference, and their relationship parts are included.
  docx::MediaList media = {{"image1.png", ""}};
  struct Case {
    const char* name;
    bool regenerated;
  };
  for (auto c : std::vector<Case>{{"word/header7.xml", true},
                                  {"word/_rels/footer2.xml.rels", true},
                                  {"word/settings.xml", true},
                                  {"word/media/image1.png", true},
                                  {"word/media/image2.png", false},
                                  {"customXml/item1.xml", false},
                                  {"word/fontTable.xml", false}})
    EXPECT_EQ(docx::is_regenerated_part(c.name, media), c.regenerated) << c.name;
}

TEST(ExportProperties, CoreAndApp) {
  struct Case {
    const char* json;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // Blank text is treated as absent, so an author of spaces writes no dc:creator, whereas
  // cp:lastModifiedBy is written even when empty. A created date is trimmed but otherwise kept as
  // given, with fraction and offset. One that is missing or cannot be read, such as "yesterday",
  // gives way to the time that also fills modified.
  std::vector<Case> cases = {
      {R"({"generator":"  ","author":"   ","lastSavedBy":""})",
       {"<cp:lastModifiedBy></cp:lastModifiedBy>",
        "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2026-03-04T05:06:07Z</dcterms:created>",
        "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2026-03-04T05:06:07Z</dcterms:modified>"},
       {"<dc:creator>", "<dc:title>"}},
      {R"({"title":"Q & A","author":"Ann","created":" 2020-02-03T04:05:06.5+01:00 ","lastSavedBy":"Bo"})",
       {"<dc:title>Q &amp; A</dc:title>", "<dc:creator>Ann</dc:creator>", "<cp:lastModifiedBy>Bo</cp:lastModifiedBy>",
        ">2020-02-03T04:05:06.5+01:00</dcterms:created>"},
       {}},
      {R"({"created":"yesterday"})", {">2026-03-04T05:06:07Z</dcterms:created>"}, {}},
  };
  for (const auto& c : cases) {
    auto list = entries(doc(c.json));
    std::string core = part(list, "docProps/core.xml");
    for (const auto& piece : c.in) EXPECT_TRUE(contains(core, piece)) << c.json << "\n" << core;
    for (const auto& piece : c.out) EXPECT_FALSE(contains(core, piece)) << c.json;
  }
  // A blank generator falls back to the default application name; any other is trimmed and used as
  // it stands.
  EXPECT_TRUE(contains(part(entries(doc(R"({"generator":" "})")), "docProps/app.xml"),
                       "<Application>Morsund Tavlen</Application>"));
  EXPECT_TRUE(contains(part(entries(doc(R"({"generator":" Morsund Tavlen 0.8.1 "})")), "docProps/app.xml"),
                       "<Application>Morsund Tavlen 0.8.1</Application>"));
}

TEST(ExportProperties, CustomProperties) {
  // 600 characters of preferences give three pieces: 255, 255 and 90.
  std::string style(600 - docx::zotero_preferences("", "ABCDEFGH").size() + 3, 'x');
  std::string prefs = docx::zotero_preferences(style, "ABCDEFGH");
  ASSERT_EQ(prefs.size(), 600u);
  auto text = docx::custom_properties_text(true, std::nullopt, style, "ABCDEFGH");
  ASSERT_TRUE(text.has_value());
  // Pids for new properties start at 2, so the three pieces have pids 2, 3 and 4 while their names
  // count from 1.
  for (int n = 1; n <= 3; ++n)
    EXPECT_TRUE(contains(*text, "pid=\"" + std::to_string(n + 1) + "\" name=\"ZOTERO_PREF_" + std::to_string(n) + "\""));
  EXPECT_FALSE(contains(*text, "ZOTERO_PREF_4"));
  EXPECT_TRUE(contains(docx::zotero_preferences("", "S"), "http://www.zotero.org/styles/apa\""));

  // Kept properties go back as they came; the new ones are numbered above the largest kept pid.
  const auto property = [](const std::string& pid, const std::string& name) {
    return "<property fmtid=\"{x}\"" + (pid.empty() ? std::string() : " pid=\"" + pid + "\"") + " name=\"" + name +
           "\"><vt:lpwstr>v</vt:lpwstr></property>";
  };
  // The first new pid is the largest kept one plus one, wherever that stands: 2, 7 and 5 give 8.
  // In the second case the old preferences are dropped and "Client" keeps pid 3, so numbering goes
  // on at 4. Without a readable pid it begins at 2.
  struct Case {
    const char* what;
    std::vector<std::string> kept;
    std::uint32_t first_new;
  } cases[] = {
      {"pids 2, 7 and 5", {property("2", "A"), property("7", "B"), property("5", "C")}, 8},
      {"old preferences give way", {property("2", "ZOTERO_PREF_1"), property("3", "Client")}, 4},
      {"no readable pid", {property("", "A"), property("x", "B")}, 2},
      {"none kept", {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string kept_text = "<Properties>";
    for (const auto& p : c.kept) kept_text += p;
    kept_text += "</Properties>";
    auto merged = docx::custom_properties_text(true, kept_text, "apa", "S");
    ASSERT_TRUE(merged.has_value());
    EXPECT_TRUE(contains(*merged, "pid=\"" + std::to_string(c.first_new) + "\" name=\"ZOTERO_PREF_1\"")) << *merged;
    // Kept properties must reappear byte for byte, except the old preferences. The check after the
    // loop makes sure that their old value "v" is gone and not merely joined by a new entry.
    for (const auto& p : c.kept)
      if (!contains(p, "ZOTERO_")) EXPECT_TRUE(contains(*merged, p)) << p;
    EXPECT_FALSE(contains(*merged, "name=\"ZOTERO_PREF_1\"><vt:lpwstr>v<"));
  }
  std::string kept =
      "<Properties><property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"ZOTERO_PREF_1\">"
      "<vt:lpwstr>old</vt:lpwstr></property><property fmtid=\"{x}\" pid=\"3\" name=\"Client\"><vt:lpwstr>c</vt:lpwstr>"
      "</property></Properties>";
  // With the first argument false the kept text comes back untouched, old preferences included,
  // and with nothing kept there is no text at all.
  EXPECT_EQ(docx::custom_properties_text(false, kept, "apa", "S"), kept);
  EXPECT_EQ(docx::custom_properties_text(false, std::nullopt, "apa", "S"), std::nullopt);

  // A pid of 0 means that none could be read: a negative number gives it, and so does 4294967296,
  // one more than 32 bits can hold. A leading plus is accepted.
  EXPECT_EQ(docx::property_pid("<property pid=\"+7\" name=\"a\">"), 7u);
  EXPECT_EQ(docx::property_pid("<property pid=\"-7\">"), 0u);
  EXPECT_EQ(docx::property_pid("<property pid=\"4294967296\">"), 0u);
  // The second property is never closed, so only the first is collected.
  EXPECT_EQ(docx::collect_kept_custom_properties("<property a>1</property><property b>").size(), 1u);
}

TEST(ExportSettings, ProtectionAndEvenPages) {
  struct Case {
    const char* json;
    std::optional<std::string> element;  // inside w:settings
  };
  // An empty optional means that no settings part is written, as with the edit value "none" even
  // when enforced. In the first case the kept w:hash goes back, the w:salt with a space in its
  // value is dropped, and the kept w:edit does not replace or repeat the real one. Even pages need
  // a furniture record here; the flag alone was shown above to write nothing.
  std::vector<Case> cases = {
      {R"({"protection":{"edit":"trackedChanges","enforced":false,"kept":[["w:hash","a+/="],["w:salt","has space"],["w:edit","x"]]}})",
       "<w:documentProtection w:edit=\"trackedChanges\" w:enforcement=\"0\" w:hash=\"a+/=\"/>"},
      {R"({"protection":{"edit":"comments","enforced":true}})", "<w:documentProtection w:edit=\"comments\" w:enforcement=\"1\"/>"},
      {R"({"protection":{"edit":"none","enforced":true}})", std::nullopt},
      {R"({"differentOddEven":true,"furniture":[{"role":"headerEven","blocks":[]}]})", "<w:evenAndOddHeaders/>"},
  };
  for (const auto& c : cases) {
    auto text = docx::settings_text(doc(c.json));
    // This stops the test on a mismatch, so the element is never read from an empty optional
    // below.
    ASSERT_EQ(text.has_value(), c.element.has_value()) << c.json;
    // The element must directly follow a closing bracket and be the last thing inside w:settings,
    // which also shows that no attribute was added after the expected ones.
    if (text) EXPECT_TRUE(contains(*text, "<w:settings xmlns:w=") && contains(*text, ">" + *c.element + "</w:settings>")) << *text;
  }
}

}  // namespace
}  // namespace export_test
