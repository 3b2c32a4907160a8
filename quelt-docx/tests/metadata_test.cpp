// Author and creation date, and the sensitivity label's part and relationship.
#include <gtest/gtest.h>

#include <string>

#include "metadata/metadata.hpp"

namespace {

using quelt::docx::check_label_metadata;
using quelt::docx::check_label_relationships;
using quelt::docx::is_label_relationship;
using quelt::docx::KeptRel;

const std::string kLabelNs = "http://schemas.microsoft.com/office/2020/mipLabelMetadata";
const std::string kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const std::string kLabelType = "http://schemas.microsoft.com/office/2020/02/relationships/classificationlabels";

// Wraps the given XML in a complete label list. It declares just the clbl prefix, so a row that
// uses another prefix tests the namespace errors, and label("") is a valid list without entries.
std::string label(const std::string& inside) {
  return "<?xml version=\"1.0\"?><clbl:labelList xmlns:clbl=\"" + kLabelNs + "\">" + inside + "</clbl:labelList>";
}

// UTF-16 little- or big-endian with its mark, from ASCII text.
std::string utf16(const std::string& ascii, bool little) {
  // Each ASCII character becomes two bytes, one of them zero: "<" is 3C 00 in little-endian and 00
  // 3C in big-endian. The zero is appended as a char, since the string literal "\0" would append
  // nothing.
  std::string out = little ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
  for (char c : ascii) {
    if (little) out += c, out += '\0';
    else out += '\0', out += c;
  }
  return out;
}

// Turns the result into one string, empty when the metadata is accepted and the error text when
// not, so that the table below needs a single column for both.
std::string reason(const std::string& bytes) {
  auto r = check_label_metadata(bytes);
  return r ? std::string() : r.error();
}

TEST(Metadata, LabelPartChecks) {
  // The ids are short placeholders in braces. The row that uses them is accepted, so the check
  // does not look at the form of an id.
  const std::string entry = R"(<clbl:label id="{1}" enabled="1" method="Standard" siteId="{2}"/>)";
  // The encoding rows come first. The lone surrogate is built with an explicit length of 8 because
  // it holds zero bytes: mark, "<", D800 and then ">" where the second half should be. Further
  // down, an extension list may hold text, elements and CDATA that a label entry may not, but
  // instructions, undeclared entities and references to control characters are refused there as
  // well.
  struct Case {
    const char* what;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"a plain label list", label(entry), ""},
      {"the root as an empty element", "<labelList xmlns=\"" + kLabelNs + "\"/>", ""},
      {"UTF-8 with byte-order marks first", "\xEF\xBB\xBF\xEF\xBB\xBF" + label(entry), ""},
      {"UTF-16 little-endian", utf16(label(entry), true), ""},
      {"UTF-16 big-endian", utf16(label(entry), false), ""},
      {"UTF-16 of odd length", utf16(label(entry), true) + "x", "label metadata contains incomplete UTF-16"},
      {"a lone surrogate", std::string("\xFF\xFE" "<\0" "\x00\xD8" ">\0", 8), "label metadata is not valid UTF-16"},
      {"not UTF-8", label("\xC3"), "label metadata is not valid UTF-8"},
      {"a form feed", label("\f"), "label metadata contains invalid XML control characters"},
      {"a C1 control", label("\xC2\x85"), "label metadata contains invalid XML control characters"},
      {"white space inside a label", label("<clbl:label id=\"a\">\n\t </clbl:label>"), ""},
      {"text inside a label", label("<clbl:label id=\"a\">x</clbl:label>"), "label metadata contains unexpected text"},
      {"a child inside a label", label("<clbl:label><clbl:x/></clbl:label>"),
       "label metadata has content inside a label entry"},
      {"anything inside an extension list", label("<clbl:extLst><clbl:ext a=\"&amp;\">t&#65;<![CDATA[x]]></clbl:ext></clbl:extLst>"), ""},
      {"an instruction inside an extension list", label("<clbl:extLst><?pi x?></clbl:extLst>"),
       "label metadata contains unsupported XML content"},
      {"an undeclared entity in an extension list", label("<clbl:extLst>&nbsp;</clbl:extLst>"),
       "label metadata contains an undeclared entity"},
      {"a reference to a control character", label("<clbl:extLst>&#1;</clbl:extLst>"),
       "label metadata contains an invalid XML character reference"},
      {"another child of the list", label("<clbl:other/>"), "label metadata has an unsupported child of labelList"},
      {"a root in another namespace", "<labelList xmlns=\"urn:x\"/>",
       "label metadata must have one labelList root in the Office label namespace"},
      {"a second root", label("") + "<clbl:labelList xmlns:clbl=\"" + kLabelNs + "\"/>",
       "label metadata must have one labelList root in the Office label namespace"},
      {"an undeclared prefix", label("<x:label/>"), "label metadata uses an undeclared namespace"},
      {"an undeclared attribute prefix", label("<clbl:label y:a=\"1\"/>"),
       "label metadata uses an undeclared attribute namespace"},
      {"a repeated attribute", label("<clbl:label a=\"1\" a=\"2\"/>"),
       "label metadata has malformed or duplicate attributes"},
      {"an attribute value with a bad reference", label("<clbl:label a=\"&bogus;\"/>"),
       "label metadata has an invalid attribute value"},
      {"a declaration after the root", label("") + "<?xml version=\"1.0\"?>",
       "label metadata has an XML declaration after its root"},
      {"a comment anywhere", label("<!-- c -->" + entry) + "<!-- d -->", ""},
      {"a document type", "<!DOCTYPE x>" + label(""), "label metadata contains unsupported XML content"},
      {"an unclosed root", "<clbl:labelList xmlns:clbl=\"" + kLabelNs + "\">", "label metadata is not well-formed XML"},
      {"no root at all", "  ", "label metadata has an incomplete XML root"},
  };
  // The full message is compared, so rewording an error in the checker means changing its rows
  // here.
  for (const auto& c : cases) EXPECT_EQ(reason(c.bytes), c.reason) << c.what;
}

// Runs the limit once in UTF-8 and once in UTF-16, which shows that it counts the bytes as they
// came and not the characters.
TEST(Metadata, LabelPartSizeBoundary) {
  // Padded with white space after the root: the size alone decides.
  const std::string base = label("");
  for (bool sixteen : {false, true}) {
    std::string at_limit = sixteen ? utf16(base, true) : base;
    // The length 2 is needed, as the literal would otherwise end at its zero byte. Padding by
    // whole characters keeps the UTF-16 even: the base is two bytes of mark plus two for each
    // character, so the loop lands on the limit exactly.
    const std::string pad = sixteen ? std::string(" \0", 2) : std::string(" ");
    while (at_limit.size() < quelt::docx::kLabelMaxBytes) at_limit += pad;
    // 262144 is 256 * 1024. This fails if the constant changes or if the padding steps over it.
    ASSERT_EQ(at_limit.size(), 262144u);
    EXPECT_EQ(reason(at_limit), "") << sixteen;
    // One character more is refused. For UTF-16 that is two bytes, so the text is still whole and
    // the size is the single thing wrong with it.
    EXPECT_EQ(reason(at_limit + (sixteen ? pad : " ")), "label metadata exceeds the 256 KB preservation limit")
        << sixteen;
  }
}

// Makes the relationships namespace the default one, so the elements put inside need no prefix.
std::string rels(const std::string& inside) {
  return "<?xml version=\"1.0\"?><Relationships xmlns=\"" + kRelsNs + "\">" + inside + "</Relationships>";
}
// `more` is placed right behind the Target attribute, so it has to start with its own space. The
// defaults make a relationship that is accepted.
std::string label_rel(const std::string& id = "rId9", const std::string& more = "",
                      const std::string& target = "docMetadata/LabelInfo.xml") {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kLabelType + "\" Target=\"" + target + "\"" + more + "/>";
}

TEST(Metadata, LabelRelationshipChecks) {
  // External, with a web target and an unknown attribute: all of these are refused on a label
  // relationship but pass here, because those rules apply to the label's own relationship.
  const std::string other = R"(<Relationship Id="rId1" Type="urn:other" Target="http://x" TargetMode="External" z="1"/>)";
  // The id rows cover a first character that is a digit and a length of 129 bytes, "a" and 128
  // times "b". The last row puts 1048576 spaces inside the root, so the text is longer than that
  // by the length of the tags. A form feed between elements is accepted here, though the label
  // part above refuses one.
  struct Case {
    const char* what;
    std::string text;
    std::string reason;  // "" when the label relationship comes back
  } cases[] = {
      {"one plain label relationship among others", rels(other + label_rel()), ""},
      {"a leading slash on the target", rels(label_rel("rId9", "", "/docMetadata/LabelInfo.xml")), ""},
      {"TargetMode Internal", rels(label_rel("rId9", " TargetMode=\"Internal\"")), ""},
      {"another prefix for the namespace",
       "<p:Relationships xmlns:p=\"" + kRelsNs + "\"><p:Relationship Id=\"a\" Type=\"" + kLabelType +
           "\" Target=\"docMetadata/LabelInfo.xml\"/></p:Relationships>",
       ""},
      {"none", rels(other), "the metadata has no package sensitivity-label relationship"},
      {"two", rels(label_rel("a") + label_rel("b")), "the package has more than one sensitivity-label relationship"},
      {"external", rels(label_rel("a", " TargetMode=\"External\"")),
       "the sensitivity-label relationship is not an ordinary internal relationship"},
      {"an extra attribute", rels(label_rel("a", " x=\"1\"")),
       "the sensitivity-label relationship is not an ordinary internal relationship"},
      {"an id that starts with a digit", rels(label_rel("9a")),
       "the sensitivity-label relationship has an unsupported id or target"},
      {"an id of 129 bytes", rels(label_rel("a" + std::string(128, 'b'))),
       "the sensitivity-label relationship has an unsupported id or target"},
      {"another target", rels(label_rel("a", "", "docMetadata/Other.xml")),
       "the sensitivity-label relationship has an unsupported id or target"},
      {"another namespace", "<Relationships xmlns=\"urn:x\"/>", "package relationships have an unsupported namespace"},
      {"a nested element", rels("<Relationship Id=\"a\"><Relationship/></Relationship>"),
       "package relationships contain an unsupported element"},
      {"an entity", rels("&amp;"), "package relationships contain unsupported or incomplete XML"},
      {"a form feed between elements", rels("\f" + label_rel()), ""},
      {"not well formed", "<Relationships xmlns=\"" + kRelsNs + "\">", "package relationships are not well-formed XML"},
      {"too long", rels(std::string(1048576, ' ')), "package relationships exceed the label preservation limit"},
  };
  for (const auto& c : cases) {
    auto got = check_label_relationships(c.text);
    EXPECT_EQ(got ? std::string() : got.error(), c.reason) << c.what;
    // A success hands back the relationship that was found, not just a yes. With the unrelated one
    // listed first, the type shows that the right one was picked.
    if (got) EXPECT_EQ(got->type, kLabelType);
  }
}

// The same rules applied to a record already taken out of its XML. It must belong to the package
// and not to the document. One slash before the target is allowed and two are not; "_a-b.c" is a
// good id, while an empty one or one with a colon is not.
TEST(Metadata, LabelRelationshipRecord) {
  struct Case {
    KeptRel rel;
    bool ok;
  } cases[] = {
      {{"package", "rId1", kLabelType, "docMetadata/LabelInfo.xml"}, true},
      {{"package", "_a-b.c", kLabelType, "/docMetadata/LabelInfo.xml"}, true},
      {{"document", "rId1", kLabelType, "docMetadata/LabelInfo.xml"}, false},
      {{"package", "", kLabelType, "docMetadata/LabelInfo.xml"}, false},
      {{"package", "r:1", kLabelType, "docMetadata/LabelInfo.xml"}, false},
      {{"package", "rId1", kLabelType, "//docMetadata/LabelInfo.xml"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_label_relationship(c.rel), c.ok) << c.rel.id << " " << c.rel.target;
}

TEST(Metadata, CoreProperties) {
  // The title stands before the author and must not be taken for it. The xsi:type attribute on the
  // date must not get in the way of reading its text.
  const std::string core =
      R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
      R"(xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" )"
      R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:title>T</dc:title><dc:creator>Ana Ruiz</dc:creator>)"
      R"(<dcterms:created xsi:type="dcterms:W3CDTF">2024-03-01T09:30:00Z</dcterms:created></cp:coreProperties>)";
  // The pair is author first, then creation time, which comes back as the text that was written,
  // not parsed or moved to another time zone.
  EXPECT_EQ(quelt::docx::read_core_properties(core), std::make_pair(std::string("Ana Ruiz"), std::string("2024-03-01T09:30:00Z")));
  // No core properties at all is not an error: both strings are empty.
  EXPECT_EQ(quelt::docx::read_core_properties(std::nullopt), std::make_pair(std::string(), std::string()));
  // A byte-order mark before the declaration, as many writers put it.
  EXPECT_EQ(quelt::docx::read_core_properties("\xEF\xBB\xBF<?xml version=\"1.0\"?>" + core).first, "Ana Ruiz");
}

}  // namespace
