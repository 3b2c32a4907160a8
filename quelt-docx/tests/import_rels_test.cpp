/*
 * Checks how relationship and content type XML is read, and how a relationship's target becomes
 * the path of a part in the package. Most tests run a table of inputs and print the failing input.
 * Both readers keep the entries completed before damaged text, skip prefixed elements and let a
 * later entry replace an earlier one of the same name. Functions ending in _owned are held to the
 * same rules as their plain counterparts.
 */
#include <gtest/gtest.h>

#include "import/rels.hpp"

using namespace quelt::docx;

TEST(Relationships, ReadsIdAndTargetOfUnprefixedRelationships) {
  const char* xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"t\" Target=\"media/image1.png\"/>"
      "<Relationship Id=\"rId2\" Target=\"https://example.org/?a=1&amp;b=2\" TargetMode=\"External\"/>"
      "<Relationship Id=\"rId1\" Target=\"media/later.png\"/>"
      "<Relationship Id=\"rId3\"/>"
      "<Relationship Target=\"orphan.xml\"/>"
      "<pkg:Relationship Id=\"rId4\" Target=\"prefixed.xml\"/>"
      "<Relationship Id=\"r&amp;5\" Target=\"x\"></Relationship>"
      "</Relationships>";
  const RelTargets rels = read_relationships(xml);
  // Seven elements give three entries: rId1 appears twice, and the ones with no Target, no Id or a
  // prefixed name are skipped.
  EXPECT_EQ(rels.size(), 3u);
  EXPECT_EQ(lookup_owned_key(rels, "rId1"), "media/later.png");
  // Entities are decoded in the target as well as in the id, so the key to look up is "r&5" and
  // not its escaped form.
  EXPECT_EQ(lookup_owned_key(rels, "rId2"), "https://example.org/?a=1&b=2");
  EXPECT_EQ(lookup_owned_key(rels, "r&5"), "x");
  EXPECT_EQ(lookup_owned_key(rels, "rId3"), std::nullopt);
  EXPECT_EQ(lookup_owned_key(rels, "rId4"), std::nullopt);
}

TEST(Relationships, BrokenTextKeepsWhatCameBefore) {
  const RelTargets rels = read_relationships(
      "<Relationships><Relationship Id=\"a\" Target=\"1\"/><Relationship Id=\"b\" Target=\"2\"/><Relat");
  EXPECT_EQ(rels.size(), 2u);
  // A closing tag that does not match is damage too, and the entry read before it still counts.
  EXPECT_EQ(read_relationships_owned("<Relationships><Relationship Id=\"a\" Target=\"1\"/></Other>").size(), 1u);
}

TEST(PartPaths, ResolvePartPathAgainstABase) {
  struct Case {
    const char* base;
    const char* target;
    const char* part;
  };
  // Empty and "." segments vanish, and ".." removes one segment but stops at the root:
  // "../../x.xml" from "word" drops "word", has nothing more to drop and gives "x.xml". A leading
  // slash makes the base irrelevant. Letter case, percent escapes and backslashes pass through
  // unchanged.
  const Case cases[] = {
      {"word", "media/image1.png", "word/media/image1.png"},
      {"word", "../customXml/item1.xml", "customXml/item1.xml"},
      {"word", "/word/media/x.png", "word/media/x.png"},
      {"word", "//word/x.png", "word/x.png"},
      {"word", "../../x.xml", "x.xml"},
      {"word", "./a//b/", "word/a/b"},
      {"word", "", "word"},
      {"/word/", "a.xml", "word/a.xml"},
      {"", "a.xml", "a.xml"},
      {"word/webextensions/", "webextension1.xml", "word/webextensions/webextension1.xml"},
      {"word", "Media/A%20B.PNG", "word/Media/A%20B.PNG"},
      {"word", "a\\b.png", "word/a\\b.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_part_path(c.base, c.target), c.part) << c.base << " " << c.target;
  EXPECT_EQ(resolve_webextension_target("webextension1.xml"), "word/webextensions/webextension1.xml");
}

TEST(PartPaths, ResolveRelTargetTheMainReadersWay) {
  struct Case {
    const char* target;
    const char* part;
  };
  // Relative targets start from "word" and follow the rules above, after outer white space is
  // trimmed. A target with a leading slash only loses that one slash and is not normalised:
  // "//a.png" gives "/a.png", and the ".." in "/word/../x/./a.png" stays. This is where it parts
  // from resolve_part_path, which turns "//word/x.png" into "word/x.png".
  const Case cases[] = {
      {"media/image1.png", "word/media/image1.png"},
      {"./media/image1.png", "word/media/image1.png"},
      {"media//image1.png", "word/media/image1.png"},
      {"../customXml/item1.xml", "customXml/item1.xml"},
      {"../../x.xml", "x.xml"},
      {"/word/media/a.png", "word/media/a.png"},
      {"  media/a.png\t", "word/media/a.png"},
      {"/word/../x/./a.png", "word/../x/./a.png"},
      {"//a.png", "/a.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_rel_target(c.target), c.part) << c.target;
    EXPECT_EQ(resolve_target_owned(c.target), c.part) << c.target;
  }
}

TEST(PartPaths, InternalTargetMode) {
  // A missing mode means internal, while a present but empty one does not. Case is ignored, but
  // white space is not trimmed.
  EXPECT_TRUE(is_internal_target_mode(std::nullopt));
  EXPECT_TRUE(is_internal_target_mode("Internal"));
  EXPECT_TRUE(is_internal_target_mode("INTERNAL"));
  EXPECT_FALSE(is_internal_target_mode("External"));
  EXPECT_FALSE(is_internal_target_mode("internal "));
  EXPECT_FALSE(is_internal_target_mode(""));
}

TEST(ContentTypes, OverridesBeatDefaultsAndNamesCompareWithoutCase) {
  const char* xml =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"PNG\" ContentType=\"image/png\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"bin\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"main\"/>"
      "<Override PartName=\"//word/styles.xml\" ContentType=\"styles\"/>"
      "<Override PartName=\"/Word/Settings.xml\" ContentType=\"settings\"/>"
      "<Override ContentType=\"nameless\"/>"
      "<ct:Default Extension=\"gif\" ContentType=\"image/gif\"/>"
      "<Override PartName=\"/word/charts/chart1.xml\" ContentType=\"a&amp;b\"/>"
      // Two entries for one name: the later holds.
      "<Override PartName=\"/word/Numbering.xml\" ContentType=\"first\"/>"
      "<Override PartName=\"/word/numbering.xml\" ContentType=\"numbering\"/>"
      "</Types>";
  const ContentTypes types = read_content_types(xml);
  struct Case {
    const char* part;
    const char* type;
  };
  // An override wins over the default for its extension, so document.xml is "main" and not
  // "application/xml". Leading slashes and case do not matter in part names. The empty results are
  // parts that nothing matches: the gif default is prefixed, the bin default has no type, a dot in
  // a folder name does not start an extension, and a final dot leaves an empty one.
  const Case cases[] = {
      {"word/media/a.png", "image/png"},
      {"word/media/b.Png", "image/png"},
      {"word/document.xml", "main"},
      {"word/styles.xml", "styles"},
      {"word/settings.xml", "settings"},
      {"Word/Document.XML", "main"},
      {"word/numbering.xml", "numbering"},
      {"word/media/c.gif", ""},
      {"word/x.bin", ""},
      {"word/charts/chart1.xml", "a&b"},
      {"word.dir/file", ""},
      {"word/trailing.", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(part_content_type(types, c.part), c.type) << c.part;
}

TEST(ContentTypes, BrokenTextKeepsTheEntriesBefore) {
  const ContentTypes types =
      read_content_types_owned("<Types><Default Extension=\"png\" ContentType=\"image/png\"/><Override Par");
  // The text breaks off inside the Override tag, so that entry is not stored half read.
  EXPECT_EQ(types.defaults.size(), 1u);
  EXPECT_TRUE(types.overrides.empty());
}

TEST(ContentTypes, ImageTypesByExtension) {
  struct Case {
    const char* part;
    const char* type;
  };
  // The extension is what follows the last dot, in any case, and an unknown, empty or missing one
  // falls back to image/png. A name without a dot is itself looked up, which is why "jpeg" gives
  // image/jpeg.
  const Case cases[] = {
      {"media/image1.JPG", "image/jpeg"}, {"media/image1.png", "image/png"}, {"media/image1", "image/png"},
      {"media/image1.", "image/png"},     {"jpeg", "image/jpeg"},            {"a.tiff", "image/tiff"},
      {"a.emf", "image/x-emf"},           {"a.WMF", "image/x-wmf"},          {"a.hdp", "image/vnd.ms-photo"},
      {"a.svg", "image/svg+xml"},         {"a.webp", "image/webp"},          {"a.bmp", "image/bmp"},
      {"a.gif", "image/gif"},             {"a.xyz", "image/png"},
  };
  for (const auto& c : cases) EXPECT_EQ(image_content_type(c.part), c.type) << c.part;
}
