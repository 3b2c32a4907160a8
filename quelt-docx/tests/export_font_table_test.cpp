// The font table a save writes: a Word file read and written again from the model (its own
// parts dropped) names the faces it uses with what its table said of them, so that another
// program substitutes a missing face as Word does.
#include <gtest/gtest.h>

#include "export_test_support.hpp"
#include "export/fonts.hpp"
#include "import/settings.hpp"
#include "import_test_support.hpp"
#include "quelt-container/src/base64.hpp"
#include "xmllint.hpp"

namespace export_test {
namespace {

// These entries serve both as input and as expected output, so they are spelled the way the writer
// spells them: altName, panose1, charset, family, pitch, with no space between. Another order or
// spacing here would fail the comparison though the meaning were the same.
const std::string kOpenSans =
    R"(<w:font w:name="Open Sans"><w:altName w:val="Segoe UI"/><w:panose1 w:val="020B0606030504020204"/>)"
    R"(<w:charset w:val="00"/><w:family w:val="swiss"/><w:pitch w:val="variable"/></w:font>)";
// Has no panose1, so a writer that filled in a value for it would be caught. The altName also
// carries non-ASCII text through the save.
const std::string kMincho =
    R"(<w:font w:name="MS Mincho"><w:altName w:val="MS 明朝"/><w:charset w:val="80"/><w:family w:val="modern"/>)"
    R"(<w:pitch w:val="fixed"/></w:font>)";
const std::string kUnused = R"(<w:font w:name="Unused Face"><w:family w:val="roman"/></w:font>)";

// `fonts` goes in as ready-made attributes and `text` as ready-made XML; nothing is escaped.
std::string run_in(std::string_view fonts, std::string_view text) {
  return "<w:r><w:rPr><w:rFonts " + std::string(fonts) + "/></w:rPr><w:t>" + std::string(text) + "</w:t></w:r>";
}

// Names three faces: Open Sans, Courier Plain for Latin text and MS Mincho for East Asian text.
// None of the tables below describes Courier Plain, so it is the face that has to be added with
// nothing said of it.
const std::string kBody = "<w:p>" + run_in(R"(w:ascii="Open Sans" w:hAnsi="Open Sans")", "Latin") +
                          run_in(R"(w:ascii="Courier Plain" w:hAnsi="Courier Plain" w:eastAsia="MS Mincho")", "和文") +
                          "</w:p>";

// Works on a copy, so the caller's document keeps its parts and its flag. With sourceParts cleared
// the writer has only the model to build the font table from.
std::vector<docx::PackageEntry> saved(docx::Document d, bool keep_source) {
  if (!keep_source) d.sourceParts.clear();
  d.sourceUnedited = false;
  return entries(d);
}

TEST(ExportFontTable, TheFacesTheDocumentUsesWithWhatTheFileSaidOfThem) {
  struct Case {
    const char* what;
    std::string fonts;  // the file's font table entries; empty: the file has none
    bool keepSource;    // the file's own parts travel with the document
    std::vector<std::string> has;
    std::vector<std::string> lacks;
  };
  // The first case drops the unused face, because a table built from the model lists what the
  // document names. The third keeps it, because the file's own table is carried over and only
  // added to. There the two old entries are looked for as one joined string, which shows that
  // nothing was put between them or reordered.
  const std::vector<Case> cases = {
      {"written from the model: each face with its altName, PANOSE, charset, family and pitch",
       kOpenSans + kMincho + kUnused, false,
       {kOpenSans, kMincho, R"(<w:font w:name="Courier Plain"></w:font>)"},
       {"Unused Face"}},
      {"a file without a font table: the faces named, nothing said of them", "", false,
       {R"(<w:font w:name="Open Sans"></w:font>)", R"(<w:font w:name="MS Mincho"></w:font>)"},
       {"altName"}},
      {"the file's own table lacking a face: the face added, the rest as it came", kOpenSans + kUnused, true,
       {kOpenSans + kUnused, R"(<w:font w:name="Courier Plain"></w:font>)", R"(<w:font w:name="MS Mincho"></w:font>)"},
       {}},
  };
  for (const auto& c : cases) {
    quelt::test::Parts parts;
    // An empty string means no font table part at all, not a table without entries.
    if (!c.fonts.empty()) parts.push_back({"word/fontTable.xml", quelt::test::word_part("w:fonts", c.fonts)});
    const docx::Document d = quelt::test::import_body(kBody, parts);
    const auto list = saved(d, c.keepSource);
    const std::string table = part(list, "word/fontTable.xml");
    for (const auto& piece : c.has) EXPECT_TRUE(contains(table, piece)) << c.what << ": " << piece << "\n" << table;
    for (const auto& piece : c.lacks) EXPECT_FALSE(contains(table, piece)) << c.what << ": " << piece;
    // Each face once, and the styles' face too.
    EXPECT_EQ(count(table, R"(w:name="Open Sans")"), 1u) << c.what;
    // The styles part names faces of its own. They are read from the part just written, so the
    // check follows the default styles if their faces change.
    for (const auto& face : docx::faces_named({part(list, "word/styles.xml")}))
      EXPECT_TRUE(contains(table, "w:name=\"" + face + "\"")) << c.what << ": " << face;
    EXPECT_EQ(xmllint(table), "") << c.what;
    // A part is found through its relationship and its content type. Without both of these, a
    // program opening the file would not find the font table, however right its contents.
    EXPECT_TRUE(contains(part(list, "word/_rels/document.xml.rels"),
                         R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable" Target="fontTable.xml")"))
        << c.what;
    EXPECT_TRUE(contains(part(list, "[Content_Types].xml"),
                         R"(<Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/>)"))
        << c.what;
  }
}

TEST(ExportFontTable, TheSavedFileReadsBackTheSameFaces) {
  const docx::Document d =
      quelt::test::import_body(kBody, {{"word/fontTable.xml", quelt::test::word_part("w:fonts", kOpenSans + kMincho)}});
  // A copy, because the faces of `d` are compared with those read back at the end.
  docx::Document model = d;
  model.sourceParts.clear();
  model.sourceUnedited = false;
  auto package = docx::write_docx_package(model, kTime);
  ASSERT_TRUE(package.has_value()) << package.error();
  quelt::test::ScratchDir dir;
  // Goes through a real file, so the reader sees the finished package and not the writer's list of
  // parts.
  auto again = docx::read_docx(dir.write("again.docx", *package));
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(again->fontClasses, d.fontClasses);
  // Two, although the body names three faces: the source table says nothing of Courier Plain. The
  // saved table does have an empty entry for it, and reading that must not add a third, or the
  // comparison above would fail. The size is asserted first because the next line indexes the
  // list.
  ASSERT_EQ(d.fontClasses.size(), 2u);
  EXPECT_EQ(d.fontClasses[0].alt, "Segoe UI");
}

TEST(ExportFontTable, ATableThatNamesEveryFaceGoesBackAsItCame) {
  // Odd spacing and a face the body does not use: kept byte for byte.
  const std::string table = "<?xml version=\"1.0\"?>\n" +
                            quelt::test::word_part("w:fonts", "\n  " + kOpenSans + "\n  " + kMincho + kUnused +
                                                                  R"(<w:font w:name="courier plain"/>)" + "\n");
  // The table spells the last face "courier plain". Names are matched without regard to case, so
  // this list lacks nothing and the table comes back unchanged.
  std::vector<std::string> faces = {"Open Sans", "MS Mincho", "Courier Plain"};
  EXPECT_EQ(docx::extended_font_table(table, faces, {}), table);
  // One it lacks goes in before the end of the table.
  auto grown = docx::extended_font_table(table, {"Open Sans", "New Face"}, {});
  // Courier Plain is not asked for in this call, and its entry stays all the same: faces are
  // added, never removed. The new entry goes straight before the closing tag, after the line break
  // that was already there.
  ASSERT_TRUE(grown.has_value());
  EXPECT_TRUE(contains(*grown, R"(<w:font w:name="courier plain"/>)" "\n" R"(<w:font w:name="New Face"></w:font></w:fonts>)"));
  // Not a font table, or one whose w is not Word's: none, and the model's is written.
  EXPECT_EQ(docx::extended_font_table("<w:document xmlns:w=\"x\"/>", faces, {}), std::nullopt);
  // The prefix alone is not enough; it has to be bound to Word's namespace.
  EXPECT_EQ(docx::extended_font_table("<w:fonts xmlns:w=\"urn:other\"></w:fonts>", faces, {}), std::nullopt);
  // Cut off inside the opening tag, so there is no end of table to insert before.
  EXPECT_EQ(docx::extended_font_table("<w:fonts", faces, {}), std::nullopt);
}

TEST(ExportFontTable, AKeptTableWithItsEmbeddedFontsIsTheOnlyOne) {
  docx::Document d;
  // The r:id points into the table's own relationships part, so table, relationships and font file
  // have to be kept together. A table written afresh from the model would lose the link to the
  // embedded font.
  const std::string table = quelt::test::word_part(
      "w:fonts", R"(<w:font w:name="Open Sans"><w:embedRegular r:id="rId1" w:fontKey="{00000000-0000-0000-0000-000000000000}"/></w:font>)");
  // Kept parts hold their bytes as base64, so the contents are encoded here before they go into
  // the document.
  const auto kept = [&](std::string name, std::string type, const std::string& bytes) {
    docx::KeptPart part;
    part.name = std::move(name);
    part.contentType = std::move(type);
    quelt::container::base64_encode(bytes, part.data);
    d.keptParts.push_back(std::move(part));
  };
  kept("word/_rels/fontTable.xml.rels", "application/vnd.openxmlformats-package.relationships+xml",
       quelt::test::relationships(
           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/font" Target="fonts/font1.odttf"/>)"));
  kept("word/fontTable.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml", table);
  kept("word/fonts/font1.odttf", "application/vnd.openxmlformats-officedocument.obfuscatedFont", std::string(64, 'f'));
  // Links the main document to the kept table. The writer has to see this link and leave out its
  // own, as a second one would name the same target again.
  d.keptRels.push_back({"document", "rId9", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable",
                        "fontTable.xml"});
  const auto list = entries(d);
  std::size_t tables = 0;
  // Each comparison adds 0 or 1, so this counts the entries of that name. The same part name twice
  // would make the package invalid.
  for (const auto& e : list) tables += e.name == "word/fontTable.xml";
  EXPECT_EQ(tables, 1u);
  EXPECT_EQ(part(list, "word/fontTable.xml"), table);
  EXPECT_TRUE(has_part(list, "word/fonts/font1.odttf"));
  EXPECT_EQ(count(part(list, "word/_rels/document.xml.rels"), "relationships/fontTable"), 1u);
  EXPECT_EQ(count(part(list, "[Content_Types].xml"), "/word/fontTable.xml"), 1u);
}


// A file whose own parts travel with it: an edit that brings in a face adds it to the
// file's table, the rest as it came; no edit, the table as it came.
TEST(ExportFontTable, TheFilesOwnTableTakesTheFacesAnEditBringsIn) {
  const std::string table = quelt::test::word_part("w:fonts", kOpenSans + kUnused);
  // A small but complete package, with content types, the root relationship and the document's
  // own, since it is imported as a whole file and its parts are written back. Both paragraphs use
  // Open Sans, so a new face can only come from the edit.
  const quelt::test::Parts file = {
      {"[Content_Types].xml",
       R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
       R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
       R"(<Default Extension="xml" ContentType="application/xml"/>)"
       R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
       R"(<Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/>)"
       R"(</Types>)"},
      {"_rels/.rels", quelt::test::relationships(R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)")},
      {"word/document.xml", quelt::test::document_xml("<w:p>" + run_in(R"(w:ascii="Open Sans" w:hAnsi="Open Sans")", "One") +
                                                      "</w:p><w:p>" + run_in(R"(w:ascii="Open Sans" w:hAnsi="Open Sans")", "Two") +
                                                      "</w:p>")},
      {"word/_rels/document.xml.rels", quelt::test::relationships(R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable" Target="fontTable.xml"/>)")},
      {"word/fontTable.xml", table}};
  struct Case {
    const char* what;
    const char* font;  // the face the first paragraph is set in afresh; none: not edited
    std::string want;
  };
  // The closing tag </w:fonts> is 10 characters long, so the last case cuts it off, adds the new
  // entry and closes the table again. Unused Face stays in all three, since this table is the
  // file's own.
  const std::vector<Case> cases = {
      {"not edited", nullptr, table},
      {"edited in a face the file has", "Open Sans", table},
      {"edited in a new face", "New Face",
       table.substr(0, table.size() - 10) + R"(<w:font w:name="New Face"></w:font></w:fonts>)"},
  };
  for (const auto& c : cases) {
    // Imported again for each case, because the edit below changes the document.
    auto d = quelt::test::import_parts(file);
    ASSERT_TRUE(d.has_value()) << d.error();
    ASSERT_FALSE(d->sourceParts.empty());
    ASSERT_EQ(d->blocks.size(), 2u);
    // Set for the edited cases too, and not cleared by the edit; the changed paragraph is still
    // expected in the output.
    d->sourceUnedited = true;
    if (c.font) {
      // The first paragraph is cut to a single run, so its text and its face are the ones set
      // here. The second is left alone and serves as the proof that the rest of the file came
      // through.
      d->blocks[0].runs.resize(1);
      d->blocks[0].runs[0].text = "Changed";
      d->blocks[0].runs[0].font = c.font;
      d->blocks[0].sourceCount = 1;
    }
    auto package = docx::write_docx_package(*d, kTime);
    ASSERT_TRUE(package.has_value()) << package.error();
    std::string main, got;
    // Both strings start empty, so a part missing from the package fails the comparisons below.
    for (const auto& [name, bytes] : unzip(*package)) {
      if (name == "word/fontTable.xml") got = bytes;
      if (name == "word/document.xml") main = bytes;
    }
    if (c.font) EXPECT_TRUE(contains(main, "Changed")) << c.what;
    // The paragraph not edited is the file's own: the package was spliced, not written afresh.
    EXPECT_TRUE(contains(main, "<w:p>" + run_in(R"(w:ascii="Open Sans" w:hAnsi="Open Sans")", "Two") + "</w:p>")) << main;
    EXPECT_EQ(got, c.want) << c.what;
  }
}

}  // namespace
}  // namespace export_test
