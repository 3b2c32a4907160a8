// word/settings.xml kept and written back.
#include <gtest/gtest.h>

#include <string>

#include "settings/settings.hpp"

namespace {

using quelt::docx::KeptSettings;
using quelt::docx::read_settings_xml;
using quelt::docx::write_settings_xml;

// Feeds small settings parts to the reader and kept settings to the writer, and compares the
// results as text. Reading gives either nothing or a KeptSettings: the root's attributes and a
// list of child names, each with its XML, in document order. Writing takes that value, adds
// document protection and the odd/even header switch from its own arguments, and gives a whole
// part or nothing. The tests cover which children are kept, the limits on number and size, rebuilt
// note properties, placement on writing, and a full round trip. These declarations serve as the
// root's attributes unless a case passes its own.
const std::string kNs =
    R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math")"
    R"( xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml")"
    R"( xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml")"
    R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="w14 w15")";

// A second argument replaces the default declarations altogether, which lets a case bind w or mc
// to something else. It is joined straight onto the tag name, so it has to begin with a space.
std::string settings(const std::string& children, const std::string& ns = kNs) {
  return "<?xml version=\"1.0\"?>\n<w:settings" + ns + ">" + children + "</w:settings>";
}

// The kept item names, with the text of the ones asked for.
std::string items(const std::optional<KeptSettings>& kept) {
  // "none" stands for a part of which nothing is kept, while an empty text means the part was
  // accepted but none of its children were. The case with xml:space expects the empty text and the
  // one with a foreign root expects "none".
  if (!kept) return "none";
  std::string out;
  for (const auto& [name, text] : kept->items) out += (out.empty() ? "" : " ") + name;
  return out;
}

TEST(Settings, WhatIsKept) {
  // The line breaks and indentation are deliberate content: the check after the table compares
  // this element whole, so whitespace lost between its children would show.
  const std::string compat =
      "<w:compat>\n  <w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
      "w:val=\"15\"/>\n</w:compat>";
  // The expected names follow document order. A child that can't be kept costs only itself, as
  // with the comment inside w:zoom, where w:defaultTabStop still comes through; a wrong root, a
  // rebound w or mc, or a document type costs the whole part.
  struct Case {
    const char* what;
    std::string xml;
    std::string items;
  } cases[] = {
      {"allow-listed children, byte for byte", settings("<w:zoom w:percent=\"100\"/><w:proofState w:spelling=\"clean\"/>" + compat +
                                                        "<w:rsids><w:rsidRoot w:val=\"00A1\"/></w:rsids><w:docVars><w:docVar w:name=\"a\" w:val=\"&amp;b\"/></w:docVars>"),
       "w:zoom w:proofState w:compat w:rsids w:docVars"},
      {"never carried", settings("<w:writeProtection/><w:attachedTemplate r:id=\"rId1\"/><w:mailMerge/><w:updateFields w:val=\"true\"/>"
                                 "<mc:AlternateContent/><w:defaultTabStop w:val=\"720\"/>"),
       "w:defaultTabStop"},
      {"markers for protection and odd/even headers", settings("<w:documentProtection w:edit=\"forms\"/><w:evenAndOddHeaders/>"),
       "w:documentProtection w:evenAndOddHeaders"},
      {"a child with a comment or its own namespace", settings("<w:zoom><!-- c --></w:zoom><w:view xmlns:x=\"urn:x\"/><w:defaultTabStop w:val=\"1\"/>"),
       "w:defaultTabStop"},
      {"an attribute in the xml prefix", settings("<w:captions xml:space=\"preserve\"/>"), ""},
      {"w14 and w15 docIds; not w15 discardImageEditingData",
       settings("<w14:docId w14:val=\"1\"/><w15:docId w15:val=\"{2}\"/><w15:discardImageEditingData/>"), "w14:docId w15:docId"},
      {"math properties under m only", settings("<m:mathPr><m:mathFont m:val=\"Cambria Math\"/></m:mathPr><w:mathPr/>"), "m:mathPr"},
      {"the first of two", settings("<w:zoom w:percent=\"90\"/><w:zoom w:percent=\"100\"/>"), "w:zoom"},
      {"w bound elsewhere", settings("<w:zoom/>", " xmlns:w=\"urn:x\""), "none"},
      {"mc bound elsewhere", settings("<w:zoom/>", " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" xmlns:mc=\"urn:x\""),
       "none"},
      {"a self-closing root", "<w:settings" + kNs + "/>", "none"},
      {"another root", "<w:document" + kNs + "/>", "none"},
      {"a document type", "<!DOCTYPE x>" + settings("<w:zoom/>"), "none"},
      {"301 children", settings([] {
         // All 301 children share one name, so they shrink to a single item before the limit on
         // their number is applied.
         std::string s;
         for (int i = 0; i < 301; ++i) s += "<w:zoom w:percent=\"" + std::to_string(i) + "\"/>";
         return s;
       }()),
       "w:zoom"},  // repeats are dropped first, so only one counts
  };
  for (const auto& c : cases) EXPECT_EQ(items(read_settings_xml(c.xml)), c.items) << c.what;

  // The table compares names only; this reading checks the kept text and the attributes.
  auto kept = read_settings_xml(settings("<w:zoom w:percent=\"100\"/>" + compat));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->items[1].second, compat);
  // The attributes keep the order of the root tag, and mc:Ignorable is the last one in kNs.
  EXPECT_EQ(kept->attrs.back(), std::make_pair(std::string("mc:Ignorable"), std::string("w14 w15")));
}

TEST(Settings, LimitsOfThePart) {
  // 301 distinct kept children keep nothing; 300 keep all.
  auto many = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<w14:docId w14:val=\"" + std::to_string(i) + "\"/>";
    return s;
  };
  // Distinct names are needed: use one prefix per child.
  std::string ns = kNs, children;
  // Binds p0 to p300 to the same namespace as w14, so that each docId is an allowed element while
  // its written name differs from the others. Under one shared prefix they would be repeats and
  // count once.
  for (int i = 0; i < 301; ++i) {
    ns += " xmlns:p" + std::to_string(i) + "=\"http://schemas.microsoft.com/office/word/2010/wordml\"";
    children += "<p" + std::to_string(i) + ":docId/>";
  }
  EXPECT_EQ(items(read_settings_xml(settings(children, ns))), "none");
  // Cuts off the last child, p300, and leaves p0 to p299, which is exactly 300. The declarations
  // stay at 301, so it is the children that count towards the limit.
  const std::string trimmed = children.substr(0, children.rfind("<p300"));
  EXPECT_NE(items(read_settings_xml(settings(trimmed, ns))), "none");
  (void)many;
  // More than 256 KiB of kept XML keeps nothing.
  EXPECT_EQ(items(read_settings_xml(settings("<w:docVars><w:docVar w:name=\"a\" w:val=\"" + std::string(262144, 'x') + "\"/></w:docVars>"))),
            "none");
  // An mc:Ignorable value holding ":" is dropped; the rest stays.
  auto kept = read_settings_xml(settings("<w:zoom/>", " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" mc:Ignorable=\"a:b\""));
  ASSERT_TRUE(kept);
  // Only xmlns:w is left of the two attributes given.
  EXPECT_EQ(kept->attrs.size(), 1u);
}

// Note properties are the exception to keeping children byte for byte: they are put together again
// from the parts that are accepted.
TEST(Settings, FootnotePropertiesAreRebuilt) {
  auto kept = read_settings_xml(settings(
      "<w:footnotePr><w:numFmt w:val=\"lowerRoman\"/><w:footnote w:id=\"-1\"/><w:pos w:val=\"beneathText\"/></w:footnotePr>"
      "<w:endnotePr><w:numFmt w:val=\"a b\"/></w:endnotePr>"));
  ASSERT_TRUE(kept);
  // The endnote element has a single child, whose value "a b" is not accepted, so nothing of it
  // remains and it makes no item.
  ASSERT_EQ(kept->items.size(), 1u);
  // w:pos now stands before w:numFmt although the input had them the other way round, and the
  // w:footnote reference is gone.
  EXPECT_EQ(kept->items[0].second,
            "<w:footnotePr><w:pos w:val=\"beneathText\"/><w:numFmt w:val=\"lowerRoman\"/></w:footnotePr>");
}

TEST(Settings, WritingPlacesProtectionAndOddEven) {
  const std::string prot = "<w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/>";
  // Has to spell out the same two declarations as kept.attrs below, in the same order, because the
  // written part is compared with it character for character.
  const std::string head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:settings)" + std::string(
      R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml">)");
  KeptSettings kept;
  kept.attrs = {{"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
                {"xmlns:w14", "http://schemas.microsoft.com/office/word/2010/wordml"}};
  // w14:docId sits between two w: children on purpose. Protection is expected after it and
  // directly before w:defaultTabStop, so the docId doesn't count as a child that protection must
  // precede.
  kept.items = {{"w:zoom", "<w:zoom w:percent=\"100\"/>"},
                {"w14:docId", "<w14:docId w14:val=\"1\"/>"},
                {"w:defaultTabStop", "<w:defaultTabStop w:val=\"720\"/>"}};
  // The two flags say whether the document has protection and odd/even headers at the time of
  // writing. A kept marker with empty text only reserves the position; the flag decides whether
  // anything is written there. The last cases show that items are checked again on writing, and
  // that a repeated name refuses the part, whereas reading keeps the first of the two.
  struct Case {
    const char* what;
    std::vector<quelt::docx::TextPair> items;
    bool protection, odd_even;
    std::string body;  // between the root tags; "none" for no part
  } cases[] = {
      {"protection before the first child placed after it", kept.items, true, false,
       "<w:zoom w:percent=\"100\"/><w14:docId w14:val=\"1\"/>" + prot + "<w:defaultTabStop w:val=\"720\"/>"},
      {"odd/even after the last placed child", kept.items, false, true,
       "<w:zoom w:percent=\"100\"/><w14:docId w14:val=\"1\"/><w:defaultTabStop w:val=\"720\"/><w:evenAndOddHeaders/>"},
      {"markers hold their places", {{"w:evenAndOddHeaders", ""}, {"w:zoom", "<w:zoom/>"}, {"w:documentProtection", ""}}, true, true,
       "<w:evenAndOddHeaders/><w:zoom/>" + prot},
      {"a marker without its setting writes nothing", {{"w:documentProtection", ""}, {"w:zoom", "<w:zoom/>"}}, false, false, "<w:zoom/>"},
      {"nothing to write", {{"w:documentProtection", ""}}, false, false, "none"},
      {"an item that no longer passes", {{"w:zoom", "<w:zoom><!-- x --></w:zoom>"}}, false, false, "none"},
      {"a repeated name", {{"w:zoom", "<w:zoom/>"}, {"w:zoom", "<w:zoom/>"}}, false, false, "none"},
      {"an item under another name", {{"w:zoom", "<w:view/>"}}, false, false, "none"},
  };
  for (const auto& c : cases) {
    KeptSettings s{kept.attrs, c.items};
    auto got = write_settings_xml(s, c.protection ? std::optional<std::string_view>(prot) : std::nullopt, c.odd_even);
    // Cuts the body out by length: the head in front and the 13 characters of the closing
    // w:settings tag behind.
    EXPECT_EQ(got ? got->substr(head.size(), got->size() - head.size() - 13) : "none", c.body) << c.what;
    // The cut above goes by length alone, so the text of the head needs its own check.
    if (got) EXPECT_TRUE(got->starts_with(head)) << c.what;
  }
  // No declaration of w: refused.
  EXPECT_FALSE(write_settings_xml(KeptSettings{{}, kept.items}, std::nullopt, false));
}

TEST(Settings, ReadThenWriteKeepsEveryChild) {
  // Children that are all kept, in an order the writer has no reason to change, with neither
  // protection nor odd/even headers to add.
  const std::string children = "<w:zoom w:percent=\"120\"/><w:proofState w:spelling=\"clean\" w:grammar=\"clean\"/>"
                               "<w:defaultTabStop w:val=\"708\"/><w:characterSpacingControl w:val=\"doNotCompress\"/>"
                               "<w14:docId w14:val=\"3A\"/>";
  auto kept = read_settings_xml(settings(children));
  ASSERT_TRUE(kept);
  auto written = write_settings_xml(*kept, std::nullopt, false);
  ASSERT_TRUE(written);
  // The '>' in front and the closing tag behind make the children the entire content of the root,
  // so nothing may be added around them.
  EXPECT_NE(written->find(">" + children + "</w:settings>"), std::string::npos) << *written;
  // Reading the result again must give an equal value, which also covers the root's attributes
  // that the text search leaves out.
  EXPECT_EQ(read_settings_xml(*written), kept);
}

}  // namespace
