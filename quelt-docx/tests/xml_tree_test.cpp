/*
 * Pins down the XML tree by parsing short texts, writing the tree back and comparing strings. Many
 * cases go through round_trip, which joins parse_xml_tree and write_xml_tree, so an expected
 * string shows both what the parser keeps and how the writer spells it. Others look at the text
 * nodes, the limits on size, depth and element count, and the query helpers. One case hands the
 * written text to xmllint, so that well-formedness is not judged by the code under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/tree.hpp"
#include "xmllint.hpp"

using namespace quelt::docx;

namespace {

// A refused parse becomes nullopt, which then fails the comparison with an expected string instead
// of dereferencing an empty tree.
std::optional<std::string> round_trip(std::string_view xml) {
  auto tree = parse_xml_tree(xml);
  if (!tree) return std::nullopt;
  std::string out;
  write_xml_tree(*tree, out);
  return out;
}

std::vector<std::string> text_children(const XmlNode& n) {
  std::vector<std::string> out;
  for (const auto& c : n.children) {
    if (!c.is_element()) out.push_back(c.text);
  }
  return out;
}

}  // namespace

TEST(XmlTree, WritesBackWhatItRead) {
  struct Case {
    const char* in;
    const char* out;
  };
  // References and CDATA keep their spelling, while the declaration, comments, doctype and text
  // outside the root are dropped. Values come out in double quotes, so the inner quotes of x='say
  // "hi"' must turn into &quot;. The byte FF is not UTF-8 and becomes U+FFFD.
  const Case cases[] = {
      {"<a>x&amp;y</a>", "<a>x&amp;y</a>"},
      {"<a><![CDATA[<b>]]></a>", "<a><![CDATA[<b>]]></a>"},
      {"<?xml version=\"1.0\"?><!-- c --><a x='1'></a>", "<a x=\"1\"/>"},
      {"<a x='say \"hi\"'/>", "<a x=\"say &quot;hi&quot;\"/>"},
      {"<a>\n  <b />\n</a>", "<a>\n  <b/>\n</a>"},
      {"lead<a/>trail", "<a/>"},
      {"<a>&nbsp;&#x20;&#160;</a>", "<a>&nbsp;&#x20;&#160;</a>"},
      {"<w:r  xmlns:w=\"u\"\n w:x = 'a&amp;b' ><w:t xml:space=\"preserve\"> t </w:t ></w:r>",
       "<w:r xmlns:w=\"u\" w:x=\"a&amp;b\"><w:t xml:space=\"preserve\"> t </w:t></w:r>"},
      {"<a>\xFF</a>", "<a>\xEF\xBF\xBD</a>"},
      {"<!DOCTYPE a><a/>", "<a/>"},
  };
  for (const auto& c : cases) EXPECT_EQ(round_trip(c.in), c.out) << c.in;
}

TEST(XmlTree, ReferencesAndCDataAreTextNodesOfTheirOwn) {
  auto tree = parse_xml_tree("<w:t>a&amp;b<![CDATA[c]]></w:t>");
  ASSERT_TRUE(tree);
  // Node text holds the source spelling, markup included: &amp; stays five characters and is not
  // merged with its neighbours.
  EXPECT_EQ(text_children(*tree), (std::vector<std::string>{"a", "&amp;", "b", "<![CDATA[c]]>"}));
}

TEST(XmlTree, TextAroundADroppedCommentStaysTwoNodes) {
  auto tree = parse_xml_tree("<a>x<!-- c -->y<?p i?>z</a>");
  ASSERT_TRUE(tree);
  EXPECT_EQ(text_children(*tree), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(round_trip("<a>x<!-- c -->y<?p i?>z</a>"), "<a>xyz</a>");
}

TEST(XmlTree, GivesNothingForWhatItCannotKeep) {
  // One bad place refuses the whole text; no partial tree comes back. In &#X41; the capital X is
  // what XML does not allow.
  const char* cases[] = {
      "<a/><b/>",                 // two roots
      "<a>",                      // left open
      "<a></b>",                  // end tag does not match
      "",                         // no element
      "text only",
      "<a x=\"1\" x=\"2\"/>",     // repeated attribute
      "<a x/>",                   // attribute without = and value
      "<a x=1/>",                 // unquoted
      "<a>x & y</a>",             // an ampersand that starts no reference
      "<a>&#1;</a>",              // a reference XML cannot carry
      "<a x=\"&#X41;\"/>",        // nor this one in a value
      "<a x=\"a & b\"/>",         // a bare ampersand in a value
      "<a>\x01</a>",              // a control character
      "<a>]]></a>",               // would close a CDATA section that is not there
  };
  for (const char* c : cases) EXPECT_FALSE(parse_xml_tree(c)) << c;
}

TEST(XmlTree, SizeLimitIsExactlyFourMebibytes) {
  const std::string head = "<a>", tail = "</a>";
  // The limit counts the tags too: 3 bytes of head and 4 of tail leave 4194297 for the x's.
  std::string exact = head + std::string(kXmlTreeMaxBytes - head.size() - tail.size(), 'x') + tail;
  ASSERT_EQ(exact.size(), 4194304u);
  EXPECT_TRUE(parse_xml_tree(exact));
  std::string over = head + std::string(kXmlTreeMaxBytes - head.size() - tail.size() + 1, 'x') + tail;
  EXPECT_FALSE(parse_xml_tree(over));
}

TEST(XmlTree, NestingLimitIs128OpenElements) {
  auto nested = [](int depth, bool empty_inside) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<a>";
    if (empty_inside) s += "<b/>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s;
  };
  // The <b/> inside 128 open elements still passes, because an empty tag never stays open; the
  // 129th start tag does not.
  EXPECT_TRUE(parse_xml_tree(nested(128, false)));
  EXPECT_TRUE(parse_xml_tree(nested(128, true)));
  EXPECT_FALSE(parse_xml_tree(nested(129, false)));
  // The written tree of the deepest one reads back the same.
  auto deep = parse_xml_tree(nested(128, true));
  std::string out;
  write_xml_tree(*deep, out);
  EXPECT_EQ(out, nested(128, true));
}

TEST(XmlTree, ElementLimitIs100000) {
  auto many = [](int n) {
    std::string s = "<r>";
    // Counting starts at 1 because the root is an element as well: many(100000) is r plus 99999
    // e's.
    for (int i = 1; i < n; ++i) s += "<e/>";
    return s + "</r>";
  };
  EXPECT_TRUE(parse_xml_tree(many(100000)));
  EXPECT_FALSE(parse_xml_tree(many(100001)));
}

TEST(XmlTree, Queries) {
  auto tree = parse_xml_tree(
      "<r xmlns:w=\"u\"><a><x n=\"1\"/></a><x n=\"2\"/>text<w:b/><w:i w:val=\"false\"/><w:u w:val=\"True\"/>"
      "<s v=\" 2.5e1 \" u=\"12pt\" e=\"\" i=\"inf\" n=\"NaN\" q=\"a&amp;&lt;&#x41;\"/></r>");
  ASSERT_TRUE(tree);
  ASSERT_TRUE(find_descendant(*tree, "x"));
  // The descendant search goes into a before moving on and meets n=1 first; find_child looks at
  // direct children alone and finds n=2.
  EXPECT_EQ(attr_text(*find_descendant(*tree, "x"), "n"), "1");
  EXPECT_EQ(attr_text(*find_child(*tree, "x"), "n"), "2");
  // A node is not its own descendant, though visit_elements below does start with the node itself.
  EXPECT_EQ(find_descendant(*tree, "r"), nullptr);
  EXPECT_EQ(find_child(*tree, "missing"), nullptr);

  std::vector<std::string> order;
  visit_elements(*tree, [&](const XmlNode& e) { order.push_back(e.name); });
  EXPECT_EQ(order, (std::vector<std::string>{"r", "a", "x", "x", "w:b", "w:i", "w:u", "s"}));

  const XmlNode& s = *find_child(*tree, "s");
  // Spaces around the number are accepted, but the rest must be one finite number: a unit, an
  // empty value, inf and NaN all give nothing.
  EXPECT_EQ(attr_number(s, "v"), 25.0);
  for (const char* name : {"u", "e", "i", "n", "missing"}) EXPECT_EQ(attr_number(s, name), std::nullopt) << name;
  EXPECT_EQ(attr_text(s, "q"), "a&<A");

  // A present element without w:val counts as on, and the null that find_child returns for a
  // missing one counts as off.
  EXPECT_TRUE(on_off_flag(find_child(*tree, "w:b")));
  EXPECT_FALSE(on_off_flag(find_child(*tree, "w:i")));
  EXPECT_TRUE(on_off_flag(find_child(*tree, "w:u")));
  EXPECT_FALSE(on_off_flag(find_child(*tree, "w:strike")));
}

TEST(XmlTree, WrittenTreesAreWellFormed) {
  const char* docs[] = {
      "<w:drawing xmlns:w=\"u\" xmlns:a=\"v\"><a:x a:y='q\"uote' z=\"&lt;&amp;&#x9;\">"
      "t&gt;<![CDATA[ <>& ]]>&#160;</a:x><w:e></w:e></w:drawing>",
      "<a>\n\t<b c='&apos;'/>\r\n</a>",
  };
  for (const char* d : docs) {
    auto out = round_trip(d);
    ASSERT_TRUE(out) << d;
    EXPECT_EQ(xmllint(*out), "") << *out;
  }
}

TEST(XmlTree, HandBuiltDeepTreesNeedNoRecursion) {
  XmlNode root = XmlNode::element("a");
  XmlNode* at = &root;
  for (int i = 0; i < 5000; ++i) {
    // Each element gets its single child before the pointer moves down. A second push to the same
    // vector could move the first child and leave the pointer dangling.
    at->children.push_back(XmlNode::element("a"));
    at = &at->children.back();
  }
  at->children.push_back(XmlNode::element("leaf"));
  std::string out;
  write_xml_tree(root, out);
  // 5001 pairs of <a> and </a> take 3 and 4 bytes each, and <leaf/> takes 7.
  EXPECT_EQ(out.size(), 5001 * 3 + 5001 * 4 + 7u);
  EXPECT_NE(find_descendant(root, "leaf"), nullptr);
  int count = 0;
  visit_elements(root, [&](const XmlNode&) { ++count; });
  EXPECT_EQ(count, 5002);
  // Unwind by hand so the destructor's own recursion stays shallow.
  while (!root.children.empty()) {
    // The child has to be moved out before the clear destroys it; each round then peels off one
    // level.
    XmlNode child = std::move(root.children.back());
    root.children.clear();
    root = std::move(child);
  }
}
