/*
 * Writes small packages and non-packages to a scratch folder, opens them by path and compares the
 * outcome, down to the wording of each refusal. Two helpers are checked on literal values, with no
 * file involved. The scratch folder is deleted when its object leaves scope, so it has to outlive
 * each open in its test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "import/import.hpp"
#include "import_test_support.hpp"
#include "quelt-container/tests/test_zip.hpp"

using namespace quelt::docx;
using quelt::test::entry;
using quelt::test::make_zip;
namespace fs = std::filesystem;

namespace {

using TempDir = quelt::test::ScratchDir;

// Success comes back as the word "opened", so a file wrongly accepted fails the comparison with
// readable text. Each call opens the file afresh.
std::string error_of(const std::string& path) {
  auto opened = open_docx_package(path);
  return opened ? std::string("opened") : opened.error();
}

}  // namespace

TEST(OpenDocxPackage, RefusalsName) {
  TempDir dir;
  const std::string missing = dir.path("missing.docx");
  EXPECT_EQ(error_of(missing), "cannot open " + missing + ": No such file or directory");

  const std::string seven = dir.write("seven.docx", "PK\x03\x04abc");
  EXPECT_TRUE(error_of(seven).starts_with("not a .docx: i/o error: not a readable zip package: ")) << error_of(seven);

  // Eight leading bytes and 1024 zeros make 1032 bytes. This refusal puts the underlying i/o error
  // in parentheses, hence the check for a closing one.
  std::string compound = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  compound += std::string(1024, '\0');
  const std::string old_word = dir.write("old.docx", compound);
  EXPECT_TRUE(error_of(old_word).starts_with(
      "not a .docx: this is an older Word file or one protected with a password, and Tavlen cannot open those (i/o error: "))
      << error_of(old_word);
  EXPECT_TRUE(error_of(old_word).ends_with(")"));

  const std::string text = dir.write("notes.docx", "Just some text that someone named .docx\n");
  EXPECT_TRUE(error_of(text).starts_with("not a .docx: ")) << error_of(text);
  EXPECT_EQ(error_of(text).find("older Word file"), std::string::npos);

  // Names run from p0 to p20000, all distinct and empty, so the count is one past the limit of
  // 20000.
  std::vector<quelt::container::ZipEntrySource> many;
  for (int i = 0; i < 20001; ++i) many.push_back(entry("p" + std::to_string(i), "", true));
  const std::string crowded = dir.write("crowded.docx", make_zip(many));
  EXPECT_EQ(error_of(crowded), crowded + " was not opened: The file has 20001 parts; the most it may have is 20000.");
}

TEST(OpenDocxPackage, TakesTheEntryNamesInDirectoryOrder) {
  TempDir dir;
  const std::string path = dir.write(
      "a.docx", make_zip({entry("[Content_Types].xml", "<Types/>"), entry("word/document.xml", "<w:document/>"),
                          entry("word/media/image1.png", "png", true)}));
  // Asserted, not expected, because the next check dereferences the result.
  auto opened = open_docx_package(path);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->entry_names,
            (std::vector<std::string>{"[Content_Types].xml", "word/document.xml", "word/media/image1.png"}));
}

TEST(ImportTop, ThemePartAndMessages) {
  EXPECT_EQ(theme_part_name({{"rId3", "theme/theme1.xml"}, {"rId1", "styles.xml"}}), "word/theme/theme1.xml");
  EXPECT_EQ(theme_part_name({{"rId3", "/word/theme/theme1.xml"}}), "word/theme/theme1.xml");
  // Both targets match, the second despite its capital T. The winner is rId10, which sorts before
  // rId9 as text, and its ".." climbs out of word/.
  EXPECT_EQ(theme_part_name({{"rId9", "theme/theme1.xml"}, {"rId10", "../customXml/ThemeData.xml"}}),
            "customXml/ThemeData.xml");
  EXPECT_EQ(theme_part_name({{"rId1", "styles.xml"}}), std::nullopt);
  EXPECT_EQ(not_readable_message("/x/a.docx", "an end tag that does not match its start tag at byte 6"),
            "/x/a.docx is not readable: an end tag that does not match its start tag at byte 6");
}
