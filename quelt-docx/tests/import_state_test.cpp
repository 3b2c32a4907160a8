/*
 * Checks the state an import keeps per thread: the names of the parts it read, the problems met
 * while reading, the document language and the fallback marks. Archives are built in memory and
 * opened with ZipArchive, then read as XML text through read_package_part or as bytes through
 * read_part_limited. Those reads record names and problems, which the later queries and messages
 * draw on. The state outlives a test, so the tests that touch it begin with reset.
 */
#include <gtest/gtest.h>

#include <thread>

#include "import/import.hpp"
#include "import/state.hpp"
#include "quelt-container/tests/test_zip.hpp"

using namespace quelt::docx;
using quelt::container::ZipArchive;
using quelt::test::entry;
using quelt::test::make_zip;

namespace {

// Carries two languages on one element so that a reader taking the East Asian one instead of w:val
// would be noticed.
const char* kStyles =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docDefaults>"
    "<w:rPrDefault><w:rPr><w:lang w:val=\"de-DE\" w:eastAsia=\"ja-JP\"/></w:rPr></w:rPrDefault>"
    "</w:docDefaults></w:styles>";

// Clears the four kinds of state for the calling thread. A new kind of state kept by the import
// needs a line here too, or it leaks from one test into the next.
void reset() {
  clear_read_part_names();
  clear_fallback_marks();
  clear_part_problems();
  set_document_language("");
}

}  // namespace

TEST(ImportState, LimitedReadsNoteWhatTheyConsumed) {
  reset();
  std::string zip = make_zip({
      entry("word/document.xml", "<document xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"),
      entry("word/media/a.png", "\x89PNG\xFF", true),
      entry("word/bad.xml", "\xFF\xFE", true),
      entry("word/bomb.xml", std::string(2 * 1048576, ' ')),
  });
  // The index counts the entries above from 0, so 3 is word/bomb.xml; reordering the list means
  // changing it. The archive still opens, and the trouble appears only when the part is read.
  quelt::test::declare_size(zip, 3, 10);  // more than its directory said, and tightly packed
  auto package = ZipArchive::open_bytes(zip);
  ASSERT_TRUE(package) << package.error();

  // Read as XML text: the namespaces come back canonical.
  EXPECT_EQ(read_package_part(*package, "word/document.xml"),
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>");
  // Asked for as bytes, a part need not be UTF-8 and comes back unchanged.
  EXPECT_EQ(read_part_limited(*package, "word/media/a.png"), "\x89PNG\xFF");
  // Not UTF-8: unreadable as text, noted, no problem.
  EXPECT_EQ(read_package_part(*package, "word/bad.xml"), std::nullopt);
  // Missing: not noted.
  EXPECT_EQ(read_package_part(*package, "word/styles.xml"), std::nullopt);
  // Packed too tightly: noted, and a problem for the notices.
  EXPECT_EQ(read_part_limited(*package, "word/bomb.xml"), std::nullopt);

  // Sorted by name and not in the order of reading, with the two failed reads included and the
  // missing styles part absent.
  EXPECT_EQ(read_part_names(),
            (std::vector<std::string>{"word/bad.xml", "word/bomb.xml", "word/document.xml", "word/media/a.png"}));
  // Looks at the first problem without removing it, so the message and the take below still find
  // it.
  const auto problem = first_part_problem();
  ASSERT_TRUE(problem);
  EXPECT_TRUE(std::holds_alternative<quelt::container::RatioTooHigh>(*problem));
  EXPECT_TRUE(not_word_document_message("/tmp/a.docx").starts_with("/tmp/a.docx was not opened: The part word/bomb.xml is "))
      << not_word_document_message("/tmp/a.docx");
  // Taking hands the problems over and empties the list. With none left, the same message call
  // falls back to its general wording.
  EXPECT_EQ(take_part_problems().size(), 1u);
  EXPECT_TRUE(take_part_problems().empty());
  EXPECT_EQ(not_word_document_message("/tmp/a.docx"), "no word/document.xml: this is not a Word document");

  forget_part_read("word/bad.xml");
  EXPECT_FALSE(part_was_read("word/bad.xml"));
  EXPECT_TRUE(part_was_read("word/document.xml"));
  // Names are matched as written: a leading slash makes a different part.
  EXPECT_FALSE(part_was_read("/word/document.xml"));
}

TEST(ImportState, DamagedPartDisappearsWithoutAProblem) {
  reset();
  std::string zip = make_zip({entry("word/document.xml", "<w:document>AAAAAAAA</w:document>", true)});
  // Spoil the stored bytes so that the checksum no longer matches.
  const std::size_t at = zip.find("AAAAAAAA");
  ASSERT_NE(at, std::string::npos);
  // One byte changes and the length does not, so the checksum is what gives the damage away.
  // Finding the text in the archive at all relies on the entry being stored uncompressed.
  zip[at] = 'B';
  auto package = ZipArchive::open_bytes(zip);
  ASSERT_TRUE(package);
  EXPECT_EQ(read_package_part(*package, "word/document.xml"), std::nullopt);
  // The name is noted although nothing was returned, which sets a damaged part apart from a
  // missing one.
  EXPECT_TRUE(part_was_read("word/document.xml"));
  EXPECT_FALSE(first_part_problem());
}

TEST(ImportState, DocumentLanguage) {
  reset();
  const std::string with_styles = make_zip({entry("word/styles.xml", kStyles)});
  const std::string without = make_zip({entry("word/document.xml", "<x/>")});

  auto a = ZipArchive::open_bytes(with_styles);
  // Reads the styles part itself, hence the noted name, and takes the document language from its
  // defaults. The comparison ignores case but not a trailing space.
  reset_import_state(*a);
  EXPECT_TRUE(part_was_read("word/styles.xml"));
  EXPECT_FALSE(differs_from_document_language("DE-de"));
  EXPECT_TRUE(differs_from_document_language("de-DE "));
  EXPECT_TRUE(differs_from_document_language("en-US"));

  // A second import on the thread starts from its own styles.
  reset();
  auto b = ZipArchive::open_bytes(without);
  reset_import_state(*b);
  // Without a styles part the language falls back to en-US, and the failed look-up leaves no name
  // behind.
  EXPECT_FALSE(differs_from_document_language("en-US"));
  EXPECT_FALSE(differs_from_document_language("EN-us"));
  EXPECT_TRUE(differs_from_document_language("de-DE"));
  EXPECT_TRUE(read_part_names().empty());
}

// The language of the style defaults as the XML reader sees the part.
TEST(ImportState, DefaultsLanguage) {
  struct Case {
    std::string styles;
    const char* lang;
  };
  // Only a w:lang inside w:docDefaults counts, the first one wins, and a value such as "english"
  // is refused. Text in comments or CDATA is not markup. When the defaults are never closed, the
  // answer is empty even though a language was seen.
  const Case cases[] = {
      {kStyles, "de-DE"},
      {"<w:docDefaults><w:lang w:eastAsia=\"zh-CN\" w:val=\"fr\"/></w:docDefaults>", "fr"},
      {"<w:lang w:val=\"fr\"/><w:docDefaults></w:docDefaults>", ""},
      {"<w:docDefaults><w:lang w:val=\"english\"/></w:docDefaults>", ""},
      {"<w:docDefaults><w:lang w:val='fr'/></w:docDefaults>", "fr"},
      {"<w:docDefaults><w:rPrDefault><w:rPr><w:lang\n w:bidi=\"ar-SA\"  w:val = \"fr-CA\"></w:lang></w:rPr></w:rPrDefault></w:docDefaults>", "fr-CA"},
      {"<w:docDefaults><!-- <w:lang w:val=\"fr\"/> --><w:lang w:val=\"de\"/></w:docDefaults>", "de"},
      {"<w:docDefaults><w:t><![CDATA[<w:lang w:val=\"fr\"/>]]></w:t></w:docDefaults>", ""},
      {"<w:docDefaults><w:lang w:val=\"fr\"/><w:lang w:val=\"de\"/></w:docDefaults>", "fr"},
      {"<w:docDefaults/><w:lang w:val=\"fr\"/>", ""},
      {"<w:docDefaults><w:lang w:val=\"fr\"/>", ""},
      {"<w:docDefaults><w:lang/></w:docDefaults>", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(doc_defaults_language(c.styles), c.lang) << c.styles;
}

TEST(ImportState, FallbackMarksAndThreads) {
  reset();
  push_fallback_mark(10, 20);
  push_fallback_mark(30, 45);
  note_part_read("word/document.xml");
  EXPECT_EQ(copy_fallback_marks(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{10, 20}, {30, 45}}));
  // A new thread starts with empty state, whatever the first one has pushed or noted.
  std::thread other([] {
    EXPECT_TRUE(copy_fallback_marks().empty());
    EXPECT_FALSE(part_was_read("word/document.xml"));
  });
  other.join();
  clear_fallback_marks();
  EXPECT_TRUE(copy_fallback_marks().empty());
}

TEST(ImportState, APartThatFailedIsNotReadAgain) {
  reset();
  // A theme whose directory understates its size: refused for its ratio once, and
  // each later ask answers at once, with no second problem.
  std::string zip = make_zip({entry("word/theme/theme1.xml", std::string(3 * 1048576, ' ')),
                              entry("word/bad.xml", "caf\xE9", true)});
  quelt::test::declare_size(zip, 0, 10);
  auto package = ZipArchive::open_bytes(zip);
  ASSERT_TRUE(package) << package.error();
  // Four rounds over both parts must leave one problem: the theme's ratio is reported the first
  // time only, and the part that is not UTF-8 adds none.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(read_package_part(*package, "word/theme/theme1.xml"), std::nullopt);
    EXPECT_EQ(read_package_part(*package, "word/bad.xml"), std::nullopt);
  }
  EXPECT_EQ(take_part_problems().size(), 1u);
  // Bytes that are not text are still bytes.
  EXPECT_EQ(read_part_limited(*package, "word/bad.xml"), "caf\xE9");
}
