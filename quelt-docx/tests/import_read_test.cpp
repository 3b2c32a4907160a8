// The entry of the Word import: its error sentences, the title, the defaults of a bare
// package, settings, and the notices of the closing steps.
#include <gtest/gtest.h>

#include "import/import.hpp"
#include "import/settings.hpp"
#include "import/state.hpp"
#include "import_test_support.hpp"

using namespace quelt::docx;
using namespace quelt::test;

namespace {

const std::string kParagraph = "<w:p><w:r><w:t>Hello</w:t></w:r></w:p>";

// Turns a success into a plain word that matches no expected sentence, so a file that imports by
// mistake fails with a readable text and error() is asked only of a failed result.
std::string error_of(const std::string& path) {
  auto doc = read_docx(path);
  return doc ? std::string("imported") : doc.error();
}

}  // namespace

TEST(ReadDocx, EndsWithOneOfItsSentences) {
  ScratchDir dir;
  std::string compound = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  // The zeros are added as a counted string, since a string built from a plain literal would end
  // at the first zero byte.
  compound += std::string(600, '\0');
  // Beginning and end are compared separately because the middle of a sentence may carry detail
  // the test does not fix. An empty end matches whatever follows.
  struct Case {
    std::string path;
    std::string starts;  // the sentence begins so
    std::string ends;    // and ends so
  };
  // This path is only formed, never written, so opening it must fail.
  const std::string missing = dir.path("missing.docx");
  // The package itself is sound; the run and its text close in the wrong order. The failure
  // therefore comes from reading the part, and its sentence begins with the path.
  const std::string broken = dir.write(
      "broken.docx", package_bytes({{"word/document.xml", document_xml("<w:p><w:r><w:t>x</w:r></w:t></w:p>")}}));
  const std::vector<Case> cases = {
      {missing, "cannot open " + missing + ": No such file or directory", ""},
      {dir.write("seven.docx", "PK\x03\x04xyz"), "not a .docx: i/o error: not a readable zip package: ", ""},
      {dir.write("old.docx", compound),
       "not a .docx: this is an older Word file or one protected with a password, and Tavlen cannot open those "
       "(i/o error: not a readable zip package: ",
       "it is an older Word document (.doc), or one protected with a password)"},
      {dir.write("notes.docx", "plain text that calls itself a Word file\n"),
       "not a .docx: i/o error: not a readable zip package: it is a plain text file", ""},
      {dir.write("empty.docx", package_bytes({{"word/styles.xml", word_part("w:styles", "")},
                                              {"docProps/core.xml", "<x/>"}})),
       "no word/document.xml: this is not a Word document", ""},
      {broken, broken + " is not readable: ", ""},
  };
  for (const Case& c : cases) {
    const std::string error = error_of(c.path);
    EXPECT_TRUE(error.starts_with(c.starts)) << c.path << "\n" << error;
    EXPECT_TRUE(error.ends_with(c.ends)) << error;
    if (c.starts == "not a .docx: ") {
      EXPECT_EQ(error.find("older Word"), std::string::npos) << error;
    }
  }
  // The exact sentence of a file with no document part at all.
  EXPECT_EQ(error_of(cases[4].path), "no word/document.xml: this is not a Word document");
}

TEST(ReadDocx, TitleIsTheFirstParagraphWithRunsElseTheFileName) {
  // The first paragraph that has runs decides alone. If its text is blank the file name is used,
  // and the later paragraph is not tried; a paragraph without runs is skipped. Leading spaces stay
  // in the title. Only the last extension is removed from a file name, and a byte that is no UTF-8
  // becomes U+FFFD.
  struct Case {
    std::string body;
    std::string file;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"<w:p><w:r><w:t xml:space=\"preserve\">  Report 2024</w:t></w:r></w:p>", "a.docx", "  Report 2024"},
      {"<w:p><w:r><w:t xml:space=\"preserve\">   </w:t></w:r></w:p><w:p><w:r><w:t>Later</w:t></w:r></w:p>",
       "notes.docx", "notes"},
      {"", "minutes.final.docx", "minutes.final"},
      {"<w:p/><w:p><w:r><w:t>First text</w:t></w:r></w:p>", "x.docx", "First text"},
      {"", "\xFF.docx", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    auto doc = import_parts({{"word/document.xml", document_xml(c.body)}}, c.file);
    ASSERT_TRUE(doc.has_value()) << doc.error();
    EXPECT_EQ(doc->title, c.title) << c.body;
  }
  // With no blocks and a path that has no file name, neither source gives a title, and the fixed
  // wording steps in.
  EXPECT_EQ(import_title({}, "/"), "Imported document");
}

TEST(ReadDocx, ABarePackageTakesEveryDefault) {
  const Document doc = import_body(kParagraph);
  EXPECT_EQ(doc.author, "");
  EXPECT_EQ(doc.created, "");
  // A third state beside on and off: the styles said nothing about widow control.
  EXPECT_EQ(doc.widowDefault, "unset");
  EXPECT_EQ(doc.page, default_page());
  EXPECT_EQ(doc.bodyFont, "");
  EXPECT_EQ(doc.bodySizePt, 10.0f);
  EXPECT_EQ(doc.lang, "");
  EXPECT_FALSE(doc.differentOddEven);
  EXPECT_FALSE(doc.protection.has_value());
  EXPECT_FALSE(doc.settings.has_value());
  EXPECT_TRUE(doc.importNotes.empty());
  EXPECT_TRUE(doc.keptFragments.empty());
  EXPECT_TRUE(doc.keptCharts.empty());
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_EQ(doc.blocks[0].kind, "p");
  EXPECT_EQ(doc.blocks[0].style, "Body");
  EXPECT_EQ(run_texts(doc.blocks[0].runs), "Hello");
  // The JSON of a fresh document carries the default page and no optional record.
  const std::string json = document_to_json(new_document());
  // Compared as text, so the order of the keys and the one decimal place are part of what is fixed
  // here.
  EXPECT_NE(json.find(R"("page":{"widthMm":210.0,"heightMm":297.0,"margins":[25.0,25.0,25.0,25.0],"landscape":false})"),
            std::string::npos)
      << json;
  // An absent optional record must leave out its key altogether; writing it as null would fail
  // too.
  for (const char* key : {"\"lineNumbers\"", "\"sectionDirection\"", "\"protection\"", "\"settings\""}) {
    EXPECT_EQ(json.find(key), std::string::npos) << key;
  }
}

TEST(ReadDocx, APartRefusedWhileReadIsToldOnceAndNotByTheNextImport) {
  // Each part packs 2 MiB into a few KiB while the directory says 100 KiB: the package
  // check passes and every read of the part is refused for its ratio. The document's
  // properties are read last of all, and are told all the same.
  const std::string spaces(2 << 20, ' ');
  struct Case {
    const char* part;
    std::string xml;
  };
  const Case cases[] = {
      {"word/styles.xml", word_part("w:styles", spaces)},
      {"docProps/core.xml",
       R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties">)" + spaces +
           "</cp:coreProperties>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    // The part under test is listed second, after the document, and the index 1 passed to
    // declare_size below refers to that place. Changing the order would falsify the size of the
    // document instead.
    std::string zip = package_bytes({{"word/document.xml", document_xml(kParagraph)}, {c.part, c.xml}});
    declare_size(zip, 1, 100 * 1024);
    ScratchDir dir;
    auto doc = read_docx(dir.write("ratio.docx", zip));
    ASSERT_TRUE(doc.has_value()) << doc.error();
    // Exactly one notice, however often the import asks for the refused part. The assertion also
    // guards the index in the next lines.
    ASSERT_EQ(doc->importNotes.size(), 1u);
    EXPECT_TRUE(doc->importNotes[0].starts_with(std::string("The part ") + c.part + " ")) << doc->importNotes[0];
    EXPECT_TRUE(doc->importNotes[0].ends_with(". It was left out of the document")) << doc->importNotes[0];
    // A refused attempt still counts as read: the record tells which parts were asked for, not
    // which succeeded.
    EXPECT_TRUE(part_was_read(c.part));

    // The notices and the record of parts read live outside the returned document, so a second
    // import in the same process shows whether they are cleared at the start. Without that, the
    // old notice would turn up in an unrelated document.
    const Document second = import_body(kParagraph);
    EXPECT_TRUE(second.importNotes.empty());
    EXPECT_FALSE(part_was_read(c.part));
  }
}

TEST(ReadDocx, APictureOfZerosIsRefusedAloneWhileMarkupAsRepetitiveIsRead) {
  // Four MiB of zeros pack to a few KiB: no picture, where a long run of markup is nothing odd.
  const std::string picture =
      R"(<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">)"
      R"(<wp:extent cx="914400" cy="914400"/><wp:docPr id="1" name="p"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
      R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
      R"(<pic:blipFill><a:blip r:embed="rIdP"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)";
  // Ties the rIdP named in the drawing to the image part; without this entry the picture could not
  // be found and the count of images would prove nothing.
  const std::string rels = relationships(
      R"(<Relationship Id="rIdP" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/>)");
  struct Case {
    const char* what;
    std::string picture_bytes;
    std::size_t images;
    std::size_t notes;
  };
  // Zeros pack about as tightly at 1 MiB as at 4 MiB, so the second row shows that the ratio alone
  // does not refuse a picture: it must also be larger than a floor, and exactly 1 MiB is still
  // accepted.
  const Case cases[] = {
      {"a picture of zeros", std::string(4 << 20, '\0'), 0, 1},
      {"a picture at the floor", std::string(1 << 20, '\0'), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The body carries 4 MiB of spaces, as repetitive as the refused picture, and must be read all
    // the same. The limit on pictures must not spread to markup.
    auto doc = import_parts({{"word/document.xml", document_xml(kParagraph + picture + std::string(4 << 20, ' '))},
                             {"word/_rels/document.xml.rels", rels},
                             {"word/media/image1.png", c.picture_bytes}});
    ASSERT_TRUE(doc.has_value()) << doc.error();
    std::size_t images = 0;
    // The comparison adds 1 for an image block and 0 for another kind.
    for (const auto& b : doc->blocks) images += b.kind == "image";
    EXPECT_EQ(images, c.images);
    ASSERT_EQ(doc->importNotes.size(), c.notes);
    if (c.notes) {
      // The packed size stands between the two checked pieces and is left open, since it depends
      // on the compressor.
      EXPECT_TRUE(doc->importNotes[0].starts_with("The part word/media/image1.png is ")) << doc->importNotes[0];
      EXPECT_TRUE(doc->importNotes[0].ends_with(" packed and 4 MB unpacked, more than 200 to 1. It was left out of the document"))
          << doc->importNotes[0];
    }
    // The text before the picture survives in both rows: a refused picture costs its own block and
    // not the document.
    EXPECT_EQ(run_texts(doc->blocks.at(0).runs), "Hello");
  }
}

TEST(ReadDocx, PartsNeverKeptAreNamedInDirectoryOrder) {
  struct Case {
    Parts extra;
    std::vector<std::string> notes;
  };
  // The first row lists the vbaProject part before the activeX one, which is not alphabetical, so
  // a sorted notice would fail. One part takes the singular wording. An image that no relationship
  // mentions gives no notice.
  const std::vector<Case> cases = {
      {{{"word/vbaProject.bin", "x"}, {"word/activeX/activeX1.xml", "<x/>"}},
       {"2 parts were left out on purpose: word/vbaProject.bin, word/activeX/activeX1.xml"}},
      {{{"word/vbaData.xml", "<x/>"}}, {"1 part was left out on purpose: word/vbaData.xml"}},
      {{{"word/media/image1.png", "png"}}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(import_body(kParagraph, c.extra).importNotes, c.notes);
  }
}

TEST(ReadDocx, SettingsGiveOddEvenProtectionAndTheWriteProtectionNotice) {
  struct Case {
    std::string settings;  // "" for no part
    bool odd_even;
    std::optional<Protection> protection;
    std::vector<std::string> notes;
  };
  // Longer than the import keeps: in the readOnly row the hash is left out, while the salt and the
  // spin count beside it stay.
  const std::string long_hash(601, 'A');
  // A tag without a value switches odd and even headers on. Protection needs a kind: with w:edit
  // missing or none there is no record, even when enforcement is 1. With a real kind the record is
  // kept although enforcement is 0, marked as not enforced. Write protection never becomes a
  // record; it gives just the notice.
  const std::vector<Case> cases = {
      {"", false, std::nullopt, {}},
      {"<w:evenAndOddHeaders w:val=\"0\"/>", false, std::nullopt, {}},
      {"<w:evenAndOddHeaders/>", true, std::nullopt, {}},
      {"<w:evenAndOddHeaders w:val=\"1\"/>", true, std::nullopt, {}},
      {"<w:evenAndOddHeaders w:val=\"true\"/>", true, std::nullopt, {}},
      {"<w:evenAndOddHeaders />", true, std::nullopt, {}},  // read as XML, spaces and all
      {"<w:documentProtection w:edit=\"none\" w:enforcement=\"1\"/>", false, std::nullopt, {}},
      {"<w:documentProtection w:enforcement=\"1\"/>", false, std::nullopt, {}},
      {"<w:documentProtection w:edit=\"forms\" w:enforcement=\"0\"/>", false, Protection{"forms", false, {}}, {}},
      {"<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"on\" w:hashValue=\"" + long_hash +
           "\" w:saltValue=\"c2FsdA==\" w:spinCount=\"100000\"/>",
       false, Protection{"readOnly", true, {{"w:saltValue", "c2FsdA=="}, {"w:spinCount", "100000"}}}, {}},
      {"<w:writeProtection w:recommended=\"1\"/>", false, std::nullopt, {"Word's read-only password was not kept"}},
  };
  for (const Case& c : cases) {
    Parts parts;
    // An empty string leaves the part out of the package altogether, which is a different path
    // from a settings part with nothing in it.
    if (!c.settings.empty()) parts.push_back({"word/settings.xml", word_part("w:settings", c.settings)});
    const Document doc = import_body(kParagraph, parts);
    EXPECT_EQ(doc.differentOddEven, c.odd_even) << c.settings;
    EXPECT_EQ(doc.protection, c.protection) << c.settings;
    EXPECT_EQ(doc.importNotes, c.notes) << c.settings;
  }
}

TEST(ReadDocx, WidowDefaultLanguageAndBodyFontComeFromTheStyles) {
  struct Case {
    std::string doc_defaults;
    std::string widow;
    std::string lang;
  };
  // Each row sets one default and checks that the other keeps its empty state. Widow control
  // present without a value means on. The word english is not accepted as a language tag, so the
  // language stays empty rather than taking the raw text.
  const std::vector<Case> cases = {
      {"<w:pPrDefault><w:pPr><w:widowControl w:val=\"0\"/></w:pPr></w:pPrDefault>", "off", ""},
      {"<w:pPrDefault><w:pPr><w:widowControl/></w:pPr></w:pPrDefault>", "on", ""},
      {"<w:rPrDefault><w:rPr><w:lang w:val=\"de-CH\"/></w:rPr></w:rPrDefault>", "unset", "de-CH"},
      {"<w:rPrDefault><w:rPr><w:lang w:val=\"english\"/></w:rPr></w:rPrDefault>", "unset", ""},
  };
  for (const Case& c : cases) {
    const std::string styles = word_part("w:styles", "<w:docDefaults>" + c.doc_defaults + "</w:docDefaults>");
    const Document doc = import_body(kParagraph, {{"word/styles.xml", styles}});
    EXPECT_EQ(doc.widowDefault, c.widow) << c.doc_defaults;
    EXPECT_EQ(doc.lang, c.lang) << c.doc_defaults;
  }
}

TEST(ReadDocx, TheThemeIsReadThroughTheMainRelationshipsAndBulletRelsOnlyWhenNeeded) {
  struct Case {
    std::string target;
    std::string part;
  };
  // Three forms of target: relative to the word folder, absolute from the root of the package, and
  // climbing out of the folder with two dots. Each must resolve to the stored part name.
  for (const Case& c : {Case{"theme/theme1.xml", "word/theme/theme1.xml"}, Case{"/word/theme/theme1.xml", "word/theme/theme1.xml"},
                        Case{"../customXml/ThemeData.xml", "customXml/ThemeData.xml"}}) {
    // The type is a mere x, so the theme has to be found here without the help of its relationship
    // type.
    const std::string rels = relationships(R"(<Relationship Id="rId9" Type="x" Target=")" + c.target + R"("/>)");
    // The document returned is dropped on purpose; the test looks at the record of parts that this
    // import leaves behind.
    import_body(kParagraph, {{"word/_rels/document.xml.rels", rels},
                             {c.part, "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>"},
                             {"word/numbering.xml", word_part("w:numbering", "")},
                             {"word/_rels/numbering.xml.rels", relationships("")}});
    EXPECT_TRUE(part_was_read(c.part)) << c.target;
    // The part is in the package, but the numbering is empty and has no picture bullet that would
    // need its relationships.
    EXPECT_FALSE(part_was_read("word/_rels/numbering.xml.rels"));
  }
}

TEST(ReadDocx, DocumentProtectionReaderTakesTheFirstTag) {
  EXPECT_FALSE(read_document_protection("<w:settings/>").has_value());
  // A tag that is cut off before its closing bracket gives no protection, not a half-filled one.
  EXPECT_FALSE(read_document_protection("<w:documentProtection w:edit=\"readOnly\"").has_value());
  const auto p = read_document_protection(
      "<w:documentProtection w:edit=\"trackedChanges\" w:enforcement=\"true\" w:formatting=\"1\" w:other=\"x\"/>"
      "<w:documentProtection w:edit=\"comments\"/>");
  ASSERT_TRUE(p.has_value());
  // The second tag is ignored. The word true counts as enforced, w:formatting is kept as a pair
  // with its prefix, and the unknown w:other is dropped.
  EXPECT_EQ(*p, (Protection{"trackedChanges", true, {{"w:formatting", "1"}}}));
}

namespace {

// A font the page may lack falls back by the class the font table gives it.
TEST(ImportRead, FontTableClassesFromFamilyPitchAndPanose) {
  // Fixed pitch beats the family, so Fixed Roman is monospace although its family is roman. PANOSE
  // decides when the family is auto or missing. Odd has a value in each field, but none in an
  // accepted form.
  const std::string table = quelt::test::word_part(
      "w:fonts",
      R"(<w:font w:name="Consolas"><w:panose1 w:val="020B0609020204030204"/><w:family w:val="modern"/><w:pitch w:val="fixed"/></w:font>)"
      R"(<w:font w:name="Fixed Roman"><w:family w:val="roman"/><w:pitch w:val="fixed"/></w:font>)"
      R"(<w:font w:name="Segoe UI"><w:family w:val="swiss"/><w:pitch w:val="variable"/></w:font>)"
      R"(<w:font w:name="Georgia"><w:family w:val="roman"/></w:font>)"
      R"(<w:font w:name="By Panose Sans"><w:panose1 w:val="020B0502040204020203"/><w:family w:val="auto"/></w:font>)"
      R"(<w:font w:name="By Panose Mono"><w:panose1 w:val="02000009000000000000"/></w:font>)"
      R"(<w:font w:name="Unsaid"><w:family w:val="auto"/><w:pitch w:val="variable"/></w:font>)"
      R"(<w:font w:name="Odd"><w:charset w:val="8"/><w:family w:val="fancy"/><w:pitch w:val="wide"/><w:panose1 w:val="02"/></w:font>)"
      R"(<w:font w:name="Charset"><w:charset w:val="80"/></w:font>)"
      R"(<w:font w:name="Empty"/>)");
  const auto classes = quelt::docx::read_font_classes(table);
  // Name, class, then charset, family, pitch and PANOSE as kept for the save: only in Word's forms.
  std::vector<std::vector<std::string>> got;
  // Flattened to plain strings so that one comparison covers all fields and a failure prints whole
  // rows.
  for (const auto& c : classes) got.push_back({c.name, c.kind, c.charset, c.family, c.pitch, c.panose});
  // Eight rows for ten fonts: Odd and Empty leave nothing worth keeping and get no entry. Unsaid
  // and Charset have no class but stay, because their other fields are still needed for the save.
  // The order is that of the table.
  const std::vector<std::vector<std::string>> want = {
      {"Consolas", "monospace", "", "modern", "fixed", "020B0609020204030204"},
      {"Fixed Roman", "monospace", "", "roman", "fixed", ""},
      {"Segoe UI", "sans-serif", "", "swiss", "variable", ""},
      {"Georgia", "serif", "", "roman", "", ""},
      {"By Panose Sans", "sans-serif", "", "auto", "", "020B0502040204020203"},
      {"By Panose Mono", "monospace", "", "", "", "02000009000000000000"},
      {"Unsaid", "", "", "auto", "variable", ""},
      {"Charset", "", "80", "", "", ""}};
  EXPECT_EQ(got, want);
  // The import carries them in the model.
  const auto d = quelt::test::import_body("<w:p><w:r><w:t>x</w:t></w:r></w:p>", {{"word/fontTable.xml", table}});
  // Compared with the result of the direct call, so the import must pass on the same entries in
  // the same order, including those without a class.
  EXPECT_EQ(d.fontClasses, classes);
}

}  // namespace
