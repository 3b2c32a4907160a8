#include <gtest/gtest.h>

#include <string>

#include "ns/ns.hpp"
#include "xmllint.hpp"

using namespace quelt::docx;

namespace {

const std::string W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string WS = "http://purl.oclc.org/ooxml/wordprocessingml/main";
const std::string R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string W14 = "http://schemas.microsoft.com/office/word/2010/wordml";
const std::string W15 = "http://schemas.microsoft.com/office/word/2012/wordml";
const std::string MC = "http://schemas.openxmlformats.org/markup-compatibility/2006";

}  // namespace

TEST(Namespaces, PartsThatNeedNoChangeGiveNothing) {
  const std::string cases[] = {
      "<w:document xmlns:w=\"" + W + "\" xmlns:r='" + R + "'><w:body/></w:document>",
      "<w:document xmlns:w = \"" + WS + "\"\n><w:body/></w:document>",
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship/></Relationships>",
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>",
      "<x:a xmlns:x=\"urn:private\"/>",
      "no markup at all",
  };
  for (const auto& c : cases) EXPECT_EQ(canonicalise_namespaces(c), std::nullopt) << c;
}

TEST(Namespaces, Rewrites) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      // The main namespace as default namespace.
      {"<document xmlns=\"" + W + "\"><body></body></document>",
       "<w:document xmlns:w=\"" + W + "\"><w:body></w:body></w:document>"},
      // Another prefix for the main namespace, Transitional and Strict.
      {"<x:p xmlns:x=\"" + W + "\"><x:r x:val=\"1\"/></x:p>", "<w:p xmlns:w=\"" + W + "\"><w:r w:val=\"1\"/></w:p>"},
      {"<x:p xmlns:x=\"" + WS + "\"><x:r/></x:p>", "<w:p xmlns:w=\"" + WS + "\"><w:r/></w:p>"},
      // A canonical prefix bound to a namespace of its own.
      {"<w:p xmlns:w=\"urn:mine\"><w:r/></w:p>", "<other-w:p xmlns:other-w=\"urn:mine\"><other-w:r/></other-w:p>"},
      // A redeclared prefix applies inside its element only.
      {"<x:a xmlns:x=\"" + W + "\"><x:b xmlns:x=\"" + R + "\"><x:c/></x:b><x:d/></x:a>",
       "<w:a xmlns:w=\"" + W + "\"><r:b xmlns:r=\"" + R + "\"><r:c/></r:b><w:d/></w:a>"},
      // Markup-compatibility lists follow the renaming and collapse their white space.
      {"<w:document xmlns:w=\"" + W + "\" xmlns:x14=\"" + W14 + "\" xmlns:w15=\"" + W15 + "\" xmlns:mc=\"" + MC +
           "\" mc:Ignorable=\" x14\t\tw15\n\"/>",
       "<w:document xmlns:w=\"" + W + "\" xmlns:w14=\"" + W14 + "\" xmlns:w15=\"" + W15 + "\" xmlns:mc=\"" + MC +
           "\" mc:Ignorable=\"w14 w15\"/>"},
      // Unprefixed attributes keep their names; Requires is still mapped.
      {"<m:Choice xmlns:m=\"" + MC + "\" xmlns:x14=\"" + W14 + "\" Requires=\"x14\" Id=\"1\"/>",
       "<mc:Choice xmlns:mc=\"" + MC + "\" xmlns:w14=\"" + W14 + "\" Requires=\"w14\" Id=\"1\"/>"},
      // Single quotes become double quotes, a double quote inside becomes &quot;.
      {"<x:a xmlns:x=\"" + W + "\" t='say \"x\"'/>", "<w:a xmlns:w=\"" + W + "\" t=\"say &quot;x&quot;\"/>"},
      // A default and an xmlns:w declaration of the main namespace become one.
      {"<document xmlns=\"" + W + "\" xmlns:w=\"" + W + "\"/>", "<w:document xmlns:w=\"" + W + "\"/>"},
      // Everything else passes through as written; end tags lose their white space.
      {"<?xml version=\"1.0\"?>\n<!-- c --><x:a xmlns:x=\"" + W + "\">t&amp;<![CDATA[<>]]><?pi d?></x:a >",
       "<?xml version=\"1.0\"?>\n<!-- c --><w:a xmlns:w=\"" + W + "\">t&amp;<![CDATA[<>]]><?pi d?></w:a>"},
      // An "xmlns" that only looks like a declaration: tags are written anew, names stay.
      {"<a  b='1'><!-- xmlns:w=\"urn:x\" --></a>", "<a b=\"1\"><!-- xmlns:w=\"urn:x\" --></a>"},
  };
  for (const auto& c : cases) {
    const auto out = canonicalise_namespaces(c.in);
    ASSERT_TRUE(out) << c.in;
    EXPECT_EQ(*out, c.out) << c.in;
    EXPECT_EQ(xmllint(*out), "") << *out;
  }
}

TEST(Namespaces, UnreadablePartsGiveNothing) {
  const std::string cases[] = {
      "<x:a xmlns:x=\"" + W + "\"><x:b></x:a>",
      "<x:a xmlns:x=\"" + W + "\" t=\"1\" t=\"2\"/>",
      "<x:a xmlns:x=\"" + W + "\" t/>",
      "<x:a xmlns:x=\"" + W + "\">",
      "<x:a xmlns:x=\"" + W + "\"/></x:a>",
  };
  for (const auto& c : cases) EXPECT_EQ(canonicalise_namespaces(c), std::nullopt) << c;
}

TEST(Namespaces, TablesAndPrefixes) {
  EXPECT_EQ(TRANSITIONAL_NAMESPACES.size(), 16u);
  EXPECT_EQ(STRICT_NAMESPACES.size(), 7u);
  EXPECT_EQ(canonical_prefix(W), "w");
  EXPECT_EQ(canonical_prefix("urn:schemas-microsoft-com:office:word"), "w10");
  EXPECT_EQ(canonical_prefix("http://purl.oclc.org/ooxml/drawingml/chart"), "c");
  EXPECT_EQ(canonical_prefix(W + "/"), std::nullopt);
  for (const char* p : {"a", "c", "m", "o", "r", "v", "w", "wp", "mc", "pic", "w10", "w14", "w15", "wps", "wpg", "wp14"}) {
    EXPECT_TRUE(is_reserved_prefix(p)) << p;
  }
  EXPECT_FALSE(is_reserved_prefix(""));
  EXPECT_FALSE(is_reserved_prefix("x14"));
}

TEST(Namespaces, PrefixListsSplitAtXmlWhiteSpaceOnly) {
  auto rename = [](std::string_view p) -> std::optional<std::string> {
    if (p == "x14") return "w14";
    return std::nullopt;
  };
  EXPECT_EQ(rename_prefix_list(" x14\tw15\n", rename), (std::vector<std::string>{"w14", "w15"}));
  EXPECT_EQ(rename_prefix_list("", rename), std::vector<std::string>{});
  EXPECT_EQ(rename_prefix_list("a\xC2\xA0" "b", rename), std::vector<std::string>{"a\xC2\xA0" "b"});
  // Only XML's own white space separates: a form feed (never legal in XML text) stays inside a prefix.
  EXPECT_EQ(rename_prefix_list("a\fb c", rename), (std::vector<std::string>{"a\fb", "c"}));
}

TEST(Namespaces, ScopesOpenAndClose) {
  NamespaceScopes scopes;
  const std::string xml = "<a xmlns:x=\"" + W + "\" xmlns:w=\"urn:z\"/>";
  XmlReader r(xml);
  const XmlEvent tag = r.next();
  auto renamed = rename_namespace_prefixes(scopes, tag);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->text, "<a xmlns:w=\"" + W + "\" xmlns:other-w=\"urn:z\"");
  EXPECT_EQ(replacement_prefix(scopes, "x"), "w");
  EXPECT_EQ(rename_qualified_name(scopes, "x:val", true), "w:val");
  EXPECT_EQ(rename_qualified_name(scopes, "val", true), "val");
  pop_namespace_scope(scopes);
  EXPECT_TRUE(scopes.bindings.empty());
  EXPECT_EQ(replacement_prefix(scopes, "x"), std::nullopt);
  pop_namespace_scope(scopes);  // nothing open: nothing happens
}
