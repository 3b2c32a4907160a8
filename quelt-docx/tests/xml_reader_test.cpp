/*
 * Feeds short XML strings to a pull reader, flattens what comes back into one string and compares
 * that with tables of expected text. The reader answers Eof both at the end of the input and when
 * it gives up, so the tests drain it first and read its error state afterwards. A start tag's
 * attributes arrive as one raw body, which a separate walker splits into names and values. The
 * last tests call the reference and UTF-8 helpers directly, with no reader involved.
 */
#include <gtest/gtest.h>

#include <string>

#include "xml/reader.hpp"

using namespace quelt::docx;

namespace {

// One line per event: a kind letter, the name and the body, so a table can pin both.
std::string dump(std::string_view text, XmlError* error = nullptr, std::size_t* error_at = nullptr) {
  // Eof leaves the loop before the letter lookup, so it has no letter. The other kinds index
  // kLetters by their enum value, so the letters must stay in the enum's order. Each event ends
  // with a space, which is why the expected strings do too: "<a/>" gives "M(a) ".
  XmlReader r(text);
  std::string out;
  for (;;) {
    XmlEvent e = r.next();
    if (e.kind == XmlEventKind::Eof) break;
    static const char* kLetters[] = {"S", "M", "E", "T", "R", "C", "!", "D", "P", "Y"};
    out += kLetters[static_cast<int>(e.kind)];
    out += "(" + std::string(e.name) + ")";
    // An empty body prints no brackets, so "<a>" gives "S(a)" while "<a >" gives "S(a)[ ]".
    if (!e.body.empty()) out += "[" + std::string(e.body) + "]";
    out += " ";
  }
  // Read only after the loop, since Eof alone does not tell a finished text from a failed one.
  if (error) *error = r.error();
  if (error_at) *error_at = r.error_offset();
  return out;
}

struct ReadCase {
  const char* text;
  const char* events;
  XmlError error;
};

}  // namespace

// References split the text around them: "x&amp;y" is three events, T, R, T. An unknown name such
// as nbsp is still passed on as a reference, not reported as an error. Inside quotes neither '>'
// nor '/' ends the tag.
TEST(XmlReader, EventsOfWellFormedText) {
  const ReadCase cases[] = {
      {"<a/>", "M(a) ", XmlError::None},
      {"<a></a>", "S(a) E(a) ", XmlError::None},
      {"<a x='1' y=\"2\"/>", "M(a)[ x='1' y=\"2\"] ", XmlError::None},
      {"<w:t xml:space=\"preserve\"> a b </w:t>", "S(w:t)[ xml:space=\"preserve\"] T()[ a b ] E(w:t) ",
       XmlError::None},
      {"<a>x&amp;y&#x20;&nbsp;</a>", "S(a) T()[x] R(amp) T()[y] R(#x20) R(nbsp) E(a) ", XmlError::None},
      {"<a><![CDATA[<b>&]]></a>", "S(a) C()[<b>&] E(a) ", XmlError::None},
      {"<?xml version=\"1.0\"?><!-- c --><a/>", "D(xml)[ version=\"1.0\"] !()[ c ] M(a) ", XmlError::None},
      {"<?pi data?><a/>", "P(pi)[ data] M(a) ", XmlError::None},
      {"<a >x</a >", "S(a)[ ] T()[x] E(a) ", XmlError::None},
      {"<a x=\"1>2\" y='/'>t</a>", "S(a)[ x=\"1>2\" y='/'] T()[t] E(a) ", XmlError::None},
      {"<a x='/'/>", "M(a)[ x='/'] ", XmlError::None},
      {"\n<a/>\n", "T()[\n] M(a) T()[\n] ", XmlError::None},
      {"<a/><b/>", "M(a) M(b) ", XmlError::None},  // fragments: the reader allows two roots
      {"", "", XmlError::None},
  };
  for (const auto& c : cases) {
    XmlError err;
    EXPECT_EQ(dump(c.text, &err), c.events) << c.text;
    EXPECT_EQ(err, c.error) << c.text;
  }
}

// Text before a fault is still delivered, the faulty piece is not: "x & y" yields "x " and then
// stops. An input that runs out inside a reference is UnexpectedEnd, but a space where the
// semicolon belongs is BadReference.
TEST(XmlReader, StopsAtTheFirstErrorWithWhatItRead) {
  const ReadCase cases[] = {
      {"<a><b></a>", "S(a) S(b) ", XmlError::EndTagMismatch},
      {"<a></a></a>", "S(a) E(a) ", XmlError::UnmatchedEndTag},
      {"<a><b>", "S(a) S(b) ", XmlError::UnclosedElement},
      {"<a>x & y</a>", "S(a) T()[x ] ", XmlError::BadReference},
      {"<a>x &amp y</a>", "S(a) T()[x ] ", XmlError::BadReference},
      {"<a>&;</a>", "S(a) ", XmlError::BadReference},
      {"<a>&amp", "S(a) ", XmlError::UnexpectedEnd},
      {"<a x='1", "", XmlError::UnexpectedEnd},
      {"<a <b>", "", XmlError::BadMarkup},
      {"< a/>", "", XmlError::BadMarkup},
      {"<1a/>", "", XmlError::BadMarkup},
      {"<a\"/>", "", XmlError::BadName},
      {"<!-- open", "", XmlError::UnexpectedEnd},
      {"<![CDATA[x", "", XmlError::UnexpectedEnd},
      {"<!ELEMENT a>", "", XmlError::BadMarkup},
      {"<a/><!DOCTYPE a>", "M(a) ", XmlError::MisplacedDocType},
      {"<", "", XmlError::UnexpectedEnd},
      {"<a></b >", "S(a) ", XmlError::EndTagMismatch},
      {"<a></a x>", "S(a) ", XmlError::BadName},
  };
  for (const auto& c : cases) {
    XmlError err;
    EXPECT_EQ(dump(c.text, &err), c.events) << c.text;
    EXPECT_EQ(err, c.error) << c.text;
  }
}

// The ']' and '>' inside the comment and inside the quoted entity value must not end the DOCTYPE;
// if they did, the rest of the subset would turn up as events before the root element. The
// declared names then come through as bare references.
TEST(XmlReader, DocTypeIsSkippedAndItsEntitiesNeverExpand) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE a [\n"
      "  <!ENTITY e SYSTEM \"file:///etc/passwd\">\n"
      "  <!-- a ] and a > in a comment -->\n"
      "  <!ENTITY big \"]>&e;&e;\">\n"
      "]>\n"
      "<a>&e;&big;</a>";
  XmlError err;
  std::string events = dump(text, &err);
  EXPECT_EQ(err, XmlError::None);
  EXPECT_NE(events.find("Y()"), std::string::npos);
  EXPECT_TRUE(events.ends_with("S(a) R(e) R(big) E(a) ")) << events;
  EXPECT_EQ(xml_reference_text("e"), "");
}

TEST(XmlReader, OffsetsCoverTheTextWithoutGaps) {
  const std::string text = "<?xml version=\"1.0\"?><a x=\"1\">t&amp;<b/><![CDATA[c]]><!--k--></a>";
  XmlReader r(text);
  // The end of the previous event. Each event must begin exactly there, so a gap or an overlap
  // fails at the event where it occurs.
  std::size_t at = 0;
  for (XmlEvent e = r.next(); e.kind != XmlEventKind::Eof; e = r.next()) {
    EXPECT_EQ(e.begin, at);
    EXPECT_EQ(r.position(), e.end);
    at = e.end;
  }
  EXPECT_EQ(at, text.size());
  EXPECT_EQ(r.error(), XmlError::None);
}

// The offset is that of the offending tag's '<': "<a>" takes bytes 0 to 2 and "<b>" 3 to 5, so
// "</c>" starts at 6.
TEST(XmlReader, ErrorOffsetPointsAtTheFailingMarkup) {
  std::size_t at = 0;
  XmlError err;
  dump("<a><b></c></a>", &err, &at);
  EXPECT_EQ(err, XmlError::EndTagMismatch);
  EXPECT_EQ(at, 6u);
}

TEST(XmlReader, ErrorTextNamesTheFaultAndItsByte) {
  XmlReader r("<a><b></c></a>");
  while (r.next().kind != XmlEventKind::Eof) {
  }
  EXPECT_EQ(r.error_text(), "an end tag that does not match its start tag at byte 6");
  XmlReader ok("<a/>");
  while (ok.next().kind != XmlEventKind::Eof) {
  }
  EXPECT_EQ(ok.error_text(), "");
}

TEST(XmlReader, SkipElementReadsToItsOwnEndTag) {
  const std::string text = "<r><w:rPrChange a=\"1\"><w:rPr><w:b/></w:rPr><w:rPrChange/></w:rPrChange><w:t>x</w:t></r>";
  XmlReader r(text);
  r.next();                       // <r>
  const XmlEvent start = r.next();  // <w:rPrChange>
  // Called once the start tag has been read; it returns the matching end event. The nested empty
  // w:rPrChange has the same name but must not end the skip.
  const XmlEvent end = r.skip_element();
  EXPECT_EQ(end.kind, XmlEventKind::End);
  EXPECT_EQ(end.name, "w:rPrChange");
  EXPECT_EQ(text.substr(start.begin, end.end - start.begin),
            "<w:rPrChange a=\"1\"><w:rPr><w:b/></w:rPr><w:rPrChange/></w:rPrChange>");
  EXPECT_EQ(r.next().name, "w:t");
  XmlReader cut("<a><b><c/>");
  cut.next();
  cut.next();
  // The input ends while b is still open, so the skip gives Eof instead of an end event and the
  // reader holds the error.
  EXPECT_EQ(cut.skip_element().kind, XmlEventKind::Eof);
  EXPECT_EQ(cut.error(), XmlError::UnclosedElement);
}

TEST(XmlReader, DepthLimitStopsTheReader) {
  std::string deep;
  for (int i = 0; i < 5; ++i) deep += "<a>";
  XmlReader r(deep, XmlReaderOptions{.max_depth = 4});
  int starts = 0;
  for (XmlEvent e = r.next(); e.kind != XmlEventKind::Eof; e = r.next()) ++starts;
  // The fifth start tag is refused and not delivered, so four are counted.
  EXPECT_EQ(starts, 4);
  EXPECT_EQ(r.error(), XmlError::TooDeep);
  // An empty-element tag opens nothing, so it may stand at the limit.
  XmlReader ok("<a><a><a><a><b/></a></a></a></a>", XmlReaderOptions{.max_depth = 4});
  while (ok.next().kind != XmlEventKind::Eof) {
  }
  EXPECT_EQ(ok.error(), XmlError::None);
}

namespace {

struct AttrCase {
  const char* raw;
  const char* walk;  // "name=value" per attribute, "!" plus the error number per malformed one
};

// A malformed attribute does not end the walk; its error number is read at once, before the next
// step. With check off, repeated names are not reported.
std::string walk_attrs(std::string_view raw, bool check = true) {
  XmlAttributes it(raw, check);
  XmlAttribute a;
  std::string out;
  for (;;) {
    auto step = it.next(a);
    if (step == XmlAttributes::Step::End) break;
    if (step == XmlAttributes::Step::Malformed) {
      out += "!" + std::to_string(static_cast<int>(it.error())) + " ";
    } else {
      out += std::string(a.name) + "=" + std::string(a.value) + " ";
    }
  }
  return out;
}

}  // namespace

// An unquoted value runs up to the next white space, so in " a= b=\"2\"" the whole of b=\"2\" is
// taken as the value of a and only one error appears.
TEST(XmlAttributes, ReadsQuotedValuesAndReportsMalformedOnes) {
  // Errors: 1 BadName, 2 NoSpace, 3 NoEquals, 4 NoValue, 5 Unquoted, 6 Unterminated,
  // 7 LessThan, 8 Repeated.
  const AttrCase cases[] = {
      {" a=\"1\" b='x\"y'", "a=1 b=x\"y "},
      {"\n\ta = \"1\"\r\n", "a=1 "},
      {" w:val=\"a&amp;b\"", "w:val=a&amp;b "},
      {" a b=\"2\"", "!3 b=2 "},
      {" a= b=\"2\"", "!5 "},
      {" a=1 b=\"2\"", "!5 b=2 "},
      {" a=\"1\"b=\"2\"", "a=1 !2 "},
      {" a=\"1\" a=\"2\" c=\"3\"", "a=1 !8 c=3 "},
      {" a=\"1", "!6 "},
      {" a=", "!4 "},
      {" 1a=\"1\" b=\"2\"", "!1 b=2 "},
      {" =\"1\"", "!1 "},
      {" a=\"x<y\"", "!7 "},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(walk_attrs(c.raw), c.walk) << c.raw;
  EXPECT_EQ(walk_attrs(" a=\"1\" a=\"2\"", false), "a=1 a=2 ");
}

TEST(XmlAttributes, ManyAttributesStillFindTheRepeat) {
  std::string raw;
  for (int i = 0; i < 200; ++i) raw += " a" + std::to_string(i) + "=\"\"";
  raw += " a7=\"\"";
  std::string walked = walk_attrs(raw);
  EXPECT_TRUE(walked.ends_with("!8 ")) << walked.substr(walked.size() - 20);
}

// The output is not scanned again, so "&amp;lt;" stops at "&lt;". What cannot be decoded stays as
// written. Length counts too: "#x001F600" has nine characters and is decoded, "#x0001F600" has ten
// and is left alone.
TEST(XmlReferences, UnescapeFollowsTheImportRule) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"&amp;lt;", "&lt;"},
      {"&LT;", "&LT;"},
      {"&#65;&#x41;&#X41;&#+65;", "AAAA"},
      {"&#-65;&#;&#x;&#x4G;", "&#-65;&#;&#x;&#x4G;"},
      {"&#9;&#10;&#13;", "\t\n\r"},
      {"&#0;&#1;&#127;&#xD800;&#x110000;", "&#0;&#1;&#127;&#xD800;&#x110000;"},
      {"&nbsp;", "&nbsp;"},
      {"a & b", "a & b"},
      {"&abcdefghij;&amp;", "&abcdefghij;&"},
      {"&#x001F600;", "\xF0\x9F\x98\x80"},
      {"&#x0001F600;", "&#x0001F600;"},
      {"&#x85;", "&#x85;"},
      {"&&amp;", "&&"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xml_unescape(c.in), c.out) << c.in;
    // Both functions must agree on every row.
    EXPECT_EQ(xml_unescape_b(c.in), c.out) << c.in;
  }
}

// Stricter than unescaping in form, since "#X41" and "#+65" give nothing, but looser in range,
// since "#1" gives the control character. An empty result means the reference has no text here.
TEST(XmlReferences, ReferenceTextUsesTheReadersCharacterRule) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"},
      {"#x41", "A"}, {"#65", "A"}, {"#X41", ""}, {"#+65", ""}, {"#1", "\x01"},
      {"#0", ""}, {"nbsp", ""}, {"#xD800", ""}, {"#x10FFFF", "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_reference_text(c.name), c.text) << c.name;
}

// Only the form and the character's range count, not whether the name is known: nbsp passes
// although it has no text. "#1" fails here although xml_reference_text converts it.
TEST(XmlReferences, WellFormedReferences) {
  for (const char* ok : {"amp", "nbsp", "w:x", "#x20", "#160", "#x10000"}) {
    EXPECT_TRUE(is_well_formed_reference(ok)) << ok;
  }
  for (const char* bad : {"#1", "#x", "#X41", "#+65", "#xFFFE", "1a", "a b", ""}) {
    EXPECT_FALSE(is_well_formed_reference(bad)) << bad;
  }
}

TEST(Utf8, LossyReadingReplacesEachBrokenSequenceOnce) {
  struct Case {
    std::string in;
    std::string out;
  };
  // U+FFFD, the replacement character, in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  // A cut-off sequence that began correctly is replaced as one, while bytes that can start nothing
  // valid are replaced singly. The split literals matter: a hex escape takes every hex digit after
  // it, so "\xFFb" would be read as one escape.
  const Case cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xE2\x82", r},                  // cut short: one replacement
      {"\xE2\x82" "a", r + "a"},
      {"\xED\xA0\x80", r + r + r},       // an encoded surrogate is three broken bytes
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", r + r},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out);
}
