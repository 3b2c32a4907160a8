/*
 * Checks two escaping rules on the same inputs, then the writer by the exact text it appends to a
 * string. A tag is either built in steps, open, attributes, then close or close_empty, or written
 * whole by start or empty. Finished documents also go to xmllint.
 */
#include <gtest/gtest.h>

#include <string>

#include "xml/writer.hpp"
#include "xmllint.hpp"

using namespace quelt::docx;

TEST(XmlEscape, BothRulesDropWhatXmlCannotCarry) {
  struct Case {
    std::string in;
    std::string export_rule;    // escape_xml_text
    std::string fragment_rule;  // xml_escape_text
  };
  // The two rules part only at the apostrophe, which the first escapes and the second leaves
  // alone. The cut-off sequence E2 82 becomes one U+FFFD and does not swallow the < after it.
  const Case cases[] = {
      {"", "", ""},
      {"plain text", "plain text", "plain text"},
      {"a\"b'c<d&e>", "a&quot;b&apos;c&lt;d&amp;e&gt;", "a&quot;b'c&lt;d&amp;e&gt;"},
      {"\t\n\r", "\t\n\r", "\t\n\r"},
      {std::string("a\x01\x0B\x0C\x1F") + std::string(1, '\0') + "b", "ab", "ab"},
      {"a\xEF\xBF\xBE\xEF\xBF\xBF" "b", "ab", "ab"},            // U+FFFE, U+FFFF
      {"\x7F\xC2\x85", "\x7F\xC2\x85", "\x7F\xC2\x85"},          // U+007F and U+0085 stay
      {"\xEF\xBF\xBD\xF0\x9F\x98\x80", "\xEF\xBF\xBD\xF0\x9F\x98\x80", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b"},  // not UTF-8
      {"\xE2\x82<", "\xEF\xBF\xBD&lt;", "\xEF\xBF\xBD&lt;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_xml_text(c.in), c.export_rule);
    EXPECT_EQ(xml_escape_text(c.in), c.fragment_rule);
  }
}

TEST(XmlWriter, WritesTagsAttributesAndText) {
  std::string out;
  XmlWriter w(out);
  w.declaration();
  w.open("w:document");
  w.attr("xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  w.close();
  w.open("w:t");
  w.attr("w:val", "a\"b'c&\x01");
  // The raw form does not escape the ampersand again, but still escapes the quote, which would
  // otherwise end the value.
  w.attr_raw("x", "&amp;\"");
  w.close();
  w.text("1 < 2 & 'q'");
  w.end("w:t");
  w.open("w:br");
  w.close_empty();
  w.start("w:r", {{"w:a", "<"}});
  w.empty("w:tab", {{"w:val", "a&b"}, {"w:pos", "1"}});
  w.empty("w:cr");
  w.end("w:r");
  w.end("w:document");
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            "<w:t w:val=\"a&quot;b&apos;c&amp;\" x=\"&amp;&quot;\">1 &lt; 2 &amp; &apos;q&apos;</w:t>"
            "<w:br/><w:r w:a=\"&lt;\"><w:tab w:val=\"a&amp;b\" w:pos=\"1\"/><w:cr/></w:r></w:document>");
  EXPECT_EQ(xmllint(out), "");
}

TEST(XmlWriter, EscapedTextOfEveryAsciiByteIsWellFormed) {
  std::string all;
  for (int c = 1; c < 128; ++c) all.push_back(static_cast<char>(c));
  all += "\xEF\xBF\xBE\xEF\xBF\xBF\xFF\xC0\xED\xA0\x80";
  std::string out;
  XmlWriter w(out);
  w.declaration();
  w.open("a");
  w.attr("v", all);
  w.close();
  w.text(all);
  w.end("a");
  EXPECT_EQ(xmllint(out), "");
}

TEST(XmlWriter, TheJudgeRefusesBrokenXml) {
  // Without these refusals, a judge that accepted everything would let the other tests pass.
  EXPECT_NE(xmllint("<a>&</a>"), "");
  EXPECT_NE(xmllint("<w:a/>"), "");  // an undeclared prefix
}
