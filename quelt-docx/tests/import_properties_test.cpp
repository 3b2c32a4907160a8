// Paragraph and run properties read element by element, and their overlays.
#include "import/properties.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/reader.hpp"

using namespace quelt::docx;

namespace {

// Offers every tag below the root to the reader, as the style and body readers do.
ParaProps read_ppr(const std::string& inner) {
  // The wrapper declares no namespace, so the reader has to recognise these properties by the bare
  // w: prefix.
  const std::string xml = "<w:pPr>" + inner + "</w:pPr>";
  ParaProps props;
  XmlReader reader(xml);
  reader.next();  // <w:pPr>
  // Start and empty tags are offered at whatever depth they sit, and the answer of the reader is
  // ignored. A container such as w:pBdr or w:tabs therefore arrives as a call of its own before
  // its children, and props is the one object this loop carries from call to call.
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) read_para_prop(props, e);
  }
  return props;
}

RunProps read_rpr(const std::string& inner) {
  const std::string xml = "<w:rPr>" + inner + "</w:rPr>";
  RunProps props;
  XmlReader reader(xml);
  reader.next();
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    // The arguments stand the other way round from read_para_prop: the event first, then the
    // record to fill.
    if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) read_run_prop(e, props);
  }
  return props;
}

// The event outlives the reader that produced it, so it may be used only as far as it does not
// lean on the reader. The callers here pass named strings, which live on while the event is in
// use.
XmlEvent first_tag(const std::string& xml) {
  XmlReader reader(xml);
  return reader.next();
}

// Writes each stop as position, kind and leader followed by a space. A stop without a leader ends
// in a colon and a space, as in "720:left: ", and an empty list gives an empty string.
std::string tabs_text(const std::vector<TabStop>& tabs) {
  std::string out;
  for (const auto& t : tabs) out += std::to_string(t.pos) + ":" + t.kind + ":" + t.leader + " ";
  return out;
}

}  // namespace

// The rows fix four rules: of the entities tried, &amp; is decoded and &lt; stays as written; the
// first of two equal names wins; an unquoted value is passed over without losing the attribute
// after it; a byte that is no UTF-8 becomes U+FFFD. A name without its prefix does not match, and
// gives nullopt rather than an empty string.
TEST(StartTagAttr, DecodesOnlyAmpersandsAndSkipsMalformedAttributes) {
  struct Case {
    std::string tag;
    std::string name;
    std::optional<std::string> want;
  } cases[] = {
      {R"(<w:x w:val="R&amp;D"/>)", "w:val", "R&D"},
      {R"(<w:x w:val="a&lt;b"/>)", "w:val", "a&lt;b"},
      {R"(<w:x w:val="1" w:val="2"/>)", "w:val", "1"},
      {R"(<w:x w:val=1 w:other="x"/>)", "w:other", "x"},
      {R"(<w:x val="1"/>)", "w:val", std::nullopt},
      {"<w:x w:val=\"\xff\"/>", "w:val", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(start_tag_attr(first_tag(c.tag), c.name), c.want) << c.tag;
  }
}

TEST(ReadParaProp, ModelledPropertiesTable) {
  // Units differ by field. Left and right indents stay in twips, so 720 reads as 720, while
  // first_line and the spacing are points: 720 / 20 = 36. A hanging indent is negative and beats
  // w:firstLine. Without an exact or atLeast rule w:line counts in 240ths of a line, so 360 is a
  // multiple of 1.5; with one it is 360 / 20 = 18 points. An empty align is a set value meaning
  // the start side, not a missing one.
  struct Case {
    const char* xml;
    void (*check)(const ParaProps&);
  } cases[] = {
      {R"(<w:jc w:val="left"/>)", [](const ParaProps& p) { EXPECT_EQ(p.align, ""); }},
      {R"(<w:jc w:val="start"/>)", [](const ParaProps& p) { EXPECT_EQ(p.align, ""); }},
      {R"(<w:jc/>)", [](const ParaProps& p) { EXPECT_EQ(p.align, ""); }},
      {R"(<w:jc w:val="end"/>)", [](const ParaProps& p) { EXPECT_EQ(p.align, "right"); }},
      {R"(<w:jc w:val="distribute"/>)", [](const ParaProps& p) { EXPECT_EQ(p.align, "justify"); }},
      {R"(<w:ind w:hanging="360" w:firstLine="720"/>)", [](const ParaProps& p) { EXPECT_EQ(p.first_line, -18.0f); }},
      {R"(<w:ind w:firstLine="720"/>)", [](const ParaProps& p) { EXPECT_EQ(p.first_line, 36.0f); }},
      {R"(<w:ind w:start="720"/>)", [](const ParaProps& p) { EXPECT_EQ(p.indent_left, 720.0f); }},
      {R"(<w:ind w:left="100" w:start="720" w:end="50"/>)",
       [](const ParaProps& p) {
         // w:left beats w:start when both are given, so 100 stands and 720 is ignored; w:end fills
         // the right side because no w:right is there.
         EXPECT_EQ(p.indent_left, 100.0f);
         EXPECT_EQ(p.indent_right, 50.0f);
       }},
      {R"(<w:ind w:left="x"/>)", [](const ParaProps& p) { EXPECT_FALSE(p.indent_left); }},
      {R"(<w:spacing w:beforeAutospacing="1" w:before="240"/>)",
       [](const ParaProps& p) {
         // Automatic spacing suppresses the measure beside it: the 240 is not stored at all, so an
         // overlay cannot mistake it for a set value.
         EXPECT_EQ(p.before_autospacing, true);
         EXPECT_FALSE(p.space_before);
       }},
      {R"(<w:spacing w:before="240"/>)",
       [](const ParaProps& p) {
         // A plain w:before also sets the automatic flag to false, which is different from leaving
         // it unset. The side the tag does not mention stays unset.
         EXPECT_EQ(p.before_autospacing, false);
         EXPECT_EQ(p.space_before, 12.0f);
         EXPECT_FALSE(p.after_autospacing);
       }},
      {R"(<w:spacing w:beforeAutospacing="true" w:before="240"/>)",
       [](const ParaProps& p) {
         // The word true does not switch automatic spacing on, although w:bidi accepts it. The
         // flag reads as false and the measure counts: 240 / 20 = 12 points.
         EXPECT_EQ(p.before_autospacing, false);
         EXPECT_EQ(p.space_before, 12.0f);
       }},
      {R"(<w:spacing w:line="360"/>)",
       [](const ParaProps& p) { EXPECT_EQ(p.line_spacing, LineSetting::multiple(1.5f)); }},
      {R"(<w:spacing w:line="360" w:lineRule="exact"/>)",
       [](const ParaProps& p) { EXPECT_EQ(p.line_spacing, LineSetting::points(18.0f)); }},
      {R"(<w:spacing w:line="360" w:lineRule="atLeast"/>)",
       [](const ParaProps& p) { EXPECT_EQ(p.line_spacing, LineSetting::points(18.0f)); }},
      {R"(<w:spacing w:line="360" w:lineRule="auto"/><w:spacing w:lineRule="exact"/>)",
       [](const ParaProps& p) { EXPECT_EQ(p.line_spacing, LineSetting::multiple(1.5f)); }},
      {R"(<w:keepNext w:val="false"/>)", [](const ParaProps& p) { EXPECT_EQ(p.keep_next, false); }},
      {R"(<w:keepNext w:val="off"/>)", [](const ParaProps& p) { EXPECT_EQ(p.keep_next, false); }},
      {R"(<w:keepNext/>)", [](const ParaProps& p) { EXPECT_EQ(p.keep_next, true); }},
      {R"(<w:bidi w:val="true"/>)", [](const ParaProps& p) { EXPECT_EQ(p.bidi, true); }},
      {R"(<w:widowControl w:val="0"/>)", [](const ParaProps& p) { EXPECT_EQ(p.widow_control, false); }},
      {R"(<w:outlineLvl w:val="9"/>)", [](const ParaProps& p) { EXPECT_FALSE(p.outline_level); }},
      {R"(<w:outlineLvl w:val="+3"/>)", [](const ParaProps& p) { EXPECT_EQ(p.outline_level, 3u); }},
      {R"(<w:ilvl w:val="12"/>)", [](const ParaProps& p) { EXPECT_EQ(p.ilvl, 8u); }},
      {R"(<w:ilvl w:val="2"/><w:ilvl w:val="-1"/>)", [](const ParaProps& p) { EXPECT_FALSE(p.ilvl); }},
      {R"(<w:numPr><w:ilvl w:val="1"/><w:numId w:val="07"/></w:numPr>)",
       [](const ParaProps& p) {
         // The level is a number and is limited: 12 comes down to 8, and -1 clears a level read
         // earlier. The list id stays text, so the leading zero of 07 survives.
         EXPECT_EQ(p.ilvl, 1u);
         EXPECT_EQ(p.num_id, "07");
       }},
      {R"(<w:pBdr><w:top w:val="none"/><w:bottom w:val="single"/></w:pBdr>)",
       [](const ParaProps& p) {
         // Each edge is a tri-state: none gives false, a drawn line gives true, and an edge that
         // is not named stays unset.
         EXPECT_EQ(p.border_top, false);
         EXPECT_EQ(p.border_bottom, true);
       }},
  };
  for (const auto& c : cases) {
    // The checks fail at a line inside the table's lambdas, so the trace adds the markup of the
    // row.
    SCOPED_TRACE(c.xml);
    c.check(read_ppr(c.xml));
  }
}

TEST(ReadParaProp, TopOutsideBordersGoesToTheKeptReader) {
  const std::string xml = R"(<w:top w:val="single"/>)";
  ParaProps props;
  // w:top counts as a border only after w:pBdr. Alone it must leave border_top unset, and the
  // answer must agree with the kept list: taken exactly when a token was stored. The test does not
  // fix which of the two happens.
  const bool taken = read_para_prop(props, first_tag(xml));
  EXPECT_FALSE(props.border_top);
  EXPECT_EQ(taken, !props.kept.empty());
}

TEST(ReadParaProp, KeptPropertiesAreTakenAndUnknownOnesRefused) {
  ParaProps props;
  const std::string unknown = "<w:somethingElse/>";
  // The returned bool is how a caller learns that a tag is still unhandled; a refused tag must not
  // be reported as taken.
  EXPECT_FALSE(read_para_prop(props, first_tag(unknown)));
  const std::string kept = R"(<w:snapToGrid w:val="0"/>)";
  EXPECT_TRUE(read_para_prop(props, first_tag(kept)));
  // A kept property is stored as a token of its local name, an equals sign and its value.
  EXPECT_EQ(props.kept, std::vector<std::string>{"snapToGrid=0"});
}

TEST(ReadTabStop, KindsPositionsLeadersAndLimits) {
  // A missing kind and num both become left, and end becomes right. An unknown leader is dropped
  // but its stop stays, whereas an unknown kind drops the stop. Positions are whole twips: -31680
  // is accepted, 31681 and 7.5 are not. In the last row the second stop at 720 replaces the first,
  // and the result is sorted by position, so 100 comes before 720.
  struct Case {
    const char* xml;
    const char* want;
  } cases[] = {
      {R"(<w:tab w:val="num" w:pos="720"/>)", "720:left: "},
      {R"(<w:tab w:pos="720"/>)", "720:left: "},
      {R"(<w:tab w:val="end" w:pos="720" w:leader="middleDot"/>)", "720:right:middleDot "},
      {R"(<w:tab w:val="center" w:pos="-31680" w:leader="zigzag"/>)", "-31680:center: "},
      {R"(<w:tab w:val="left" w:pos="31681"/>)", ""},
      {R"(<w:tab w:val="left" w:pos="7.5"/>)", ""},
      {R"(<w:tab w:val="weird" w:pos="720"/>)", ""},
      {R"(<w:tab w:val="left" w:pos="720"/><w:tab w:val="right" w:pos="100"/><w:tab w:val="decimal" w:pos="720"/>)",
       "100:right: 720:decimal: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tabs_text(read_ppr(std::string("<w:tabs>") + c.xml + "</w:tabs>").tabs), c.want) << c.xml;
  }
}

TEST(ReadTabStop, The129thDistinctStopIsDropped) {
  std::string xml = "<w:tabs>";
  // The positions are distinct, 0 to 1280 in steps of ten, because equal positions would replace
  // each other and never reach the limit.
  for (int k = 0; k < 129; ++k) xml += "<w:tab w:val=\"left\" w:pos=\"" + std::to_string(k * 10) + "\"/>";
  xml += "</w:tabs>";
  const ParaProps props = read_ppr(xml);
  ASSERT_EQ(props.tabs.size(), 128u);
  // The 128th stop lies at 127 * 10 = 1270, so it is the last one offered that was refused, not an
  // earlier one.
  EXPECT_EQ(props.tabs.back().pos, 1270);
}

TEST(OverlayParaProps, UpperWinsKeptIsUppersAndTabsMergeByPosition) {
  ParaProps base = read_ppr(R"(<w:jc w:val="center"/><w:spacing w:before="100"/><w:snapToGrid w:val="0"/>)"
                            R"(<w:tabs><w:tab w:val="left" w:pos="720"/><w:tab w:val="left" w:pos="1440"/></w:tabs>)");
  ParaProps upper = read_ppr(R"(<w:jc w:val="left"/><w:tabs><w:tab w:val="clear" w:pos="720"/>)"
                             R"(<w:tab w:val="right" w:pos="100"/></w:tabs>)");
  // The upper layer is the first argument and the inherited one the second; swapping them would
  // turn the precedence round.
  const ParaProps out = overlay_para_props(upper, base);
  EXPECT_EQ(out.align, "");  // an explicit start alignment overrides the inherited centre
  // Inherited, since the upper layer gives no spacing: 100 / 20 = 5 points.
  EXPECT_EQ(out.space_before, 5.0f);
  // Kept tokens are not inherited: the base's snapToGrid=0 is gone although the upper layer has no
  // token to put in its place.
  EXPECT_TRUE(out.kept.empty());
  // The clear stop replaces the base's left stop at 720 but remains in the merged list as a
  // marker. Removing such markers is a separate step, done by drop_clear_tabs.
  EXPECT_EQ(tabs_text(out.tabs), "100:right: 720:clear: 1440:left: ");
  EXPECT_EQ(tabs_text(drop_clear_tabs(out.tabs)), "100:right: 1440:left: ");
  EXPECT_FALSE(out.border_seen);
}

TEST(DropClearTabs, KeepsTheFirst64) {
  std::vector<TabStop> tabs;
  // Seventy stops with one clear among them leave 69, enough to reach the limit of 64 after the
  // clear one is gone.
  for (int k = 0; k < 70; ++k) tabs.push_back(TabStop{k, k == 3 ? "clear" : "left", ""});
  const auto out = drop_clear_tabs(tabs);
  ASSERT_EQ(out.size(), 64u);
  // The clear stop at 3 takes no place in the count: positions 0 to 2 and 4 to 64 make 3 + 61 =
  // 64.
  EXPECT_EQ(out[3].pos, 4);
  EXPECT_EQ(out.back().pos, 64);
}

TEST(ReadRunProp, ValuesTable) {
  // Sizes are half points, so 23 is 11.5. Bad values differ by property: a bad size leaves the
  // earlier 12 points, while a bad language or an empty w:vertAlign clears what was read before.
  // Between w:shd and w:highlight the later tag wins. A highlight with no name or an unknown one
  // is yellow, and none gives an empty background, which is still a set value. A theme font is
  // stored with a leading @ and yields to a font given by name.
  struct Case {
    const char* xml;
    void (*check)(const RunProps&);
  } cases[] = {
      {"<w:b/>", [](const RunProps& p) { EXPECT_EQ(p.bold, true); }},
      {R"(<w:b w:val="false"/>)", [](const RunProps& p) { EXPECT_EQ(p.bold, false); }},
      {R"(<w:b w:val="False"/>)", [](const RunProps& p) { EXPECT_EQ(p.bold, true); }},
      {R"(<w:vanish w:val="0"/>)", [](const RunProps& p) { EXPECT_EQ(p.hidden, false); }},
      {R"(<w:u w:val="none"/>)", [](const RunProps& p) { EXPECT_EQ(p.underline, false); }},
      {R"(<w:u w:val="double"/>)", [](const RunProps& p) { EXPECT_EQ(p.underline, true); }},
      {R"(<w:u/>)", [](const RunProps& p) { EXPECT_EQ(p.underline, true); }},
      {R"(<w:sz w:val="23"/>)", [](const RunProps& p) { EXPECT_EQ(p.size_pt, 11.5f); }},
      {R"(<w:sz w:val="24"/><w:sz w:val="big"/>)", [](const RunProps& p) { EXPECT_EQ(p.size_pt, 12.0f); }},
      {R"(<w:color w:val="auto"/>)", [](const RunProps& p) { EXPECT_EQ(p.color, "AUTO"); }},
      {R"(<w:color w:val="ff00aa"/>)", [](const RunProps& p) { EXPECT_EQ(p.color, "FF00AA"); }},
      {R"(<w:color w:val="AUTO"/>)", [](const RunProps& p) { EXPECT_FALSE(p.color); }},
      {R"(<w:color w:val="abc"/>)", [](const RunProps& p) { EXPECT_FALSE(p.color); }},
      {"<w:color w:val=\"\xC3\x9F" "abcd\"/>", [](const RunProps& p) { EXPECT_EQ(p.color, "SSABCD"); }},
      {R"(<w:shd w:val="clear" w:fill="auto"/>)", [](const RunProps& p) { EXPECT_FALSE(p.background); }},
      {R"(<w:shd w:fill="00ff00"/>)", [](const RunProps& p) { EXPECT_EQ(p.background, "00FF00"); }},
      {R"(<w:highlight/>)", [](const RunProps& p) { EXPECT_EQ(p.background, "FFFF00"); }},
      {R"(<w:highlight w:val="chartreuse"/>)", [](const RunProps& p) { EXPECT_EQ(p.background, "FFFF00"); }},
      {R"(<w:highlight w:val="darkCyan"/>)", [](const RunProps& p) { EXPECT_EQ(p.background, "008080"); }},
      {R"(<w:highlight w:val="none"/>)", [](const RunProps& p) { EXPECT_EQ(p.background, ""); }},
      {R"(<w:shd w:fill="112233"/><w:highlight w:val="red"/>)",
       [](const RunProps& p) { EXPECT_EQ(p.background, "FF0000"); }},
      {R"(<w:highlight w:val="red"/><w:shd w:fill="112233"/>)",
       [](const RunProps& p) { EXPECT_EQ(p.background, "112233"); }},
      {R"(<w:rFonts w:ascii="Arial"/><w:rFonts w:eastAsia="MS Mincho"/>)",
       [](const RunProps& p) { EXPECT_EQ(p.font, "Arial"); }},
      {R"(<w:rFonts w:hAnsi="Times" w:asciiTheme="minorHAnsi"/>)",
       [](const RunProps& p) { EXPECT_EQ(p.font, "Times"); }},
      {R"(<w:rFonts w:asciiTheme="majorHAnsi"/>)", [](const RunProps& p) { EXPECT_EQ(p.font, "@majorHAnsi"); }},
      {R"(<w:lang w:val="de-DE"/>)", [](const RunProps& p) { EXPECT_EQ(p.lang, "de-DE"); }},
      {R"(<w:lang w:val="de-DE"/><w:lang w:val="not a tag"/>)", [](const RunProps& p) { EXPECT_FALSE(p.lang); }},
      {R"(<w:vertAlign w:val="superscript"/><w:vertAlign/>)", [](const RunProps& p) { EXPECT_FALSE(p.vert_align); }},
  };
  // The row with the bytes C3 9F splits its literal because a hex escape would otherwise swallow
  // the letters abcd as further digits. Those two bytes are one ß, which becomes SS in upper case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    c.check(read_rpr(c.xml));
  }
}

TEST(ReadRunProp, LeavesTheCharacterStyleToTheCaller) {
  RunProps props;
  const std::string xml = R"(<w:rStyle w:val="Emphasis"/>)";
  EXPECT_FALSE(read_run_prop(first_tag(xml), props));
  // Refusing the tag is not enough: the whole record must still equal a fresh one, so no token may
  // be left behind either.
  EXPECT_EQ(props, RunProps{});
}

TEST(MergeRunProps, OverlayWinsAndKeepsOnlyItsKeptTokens) {
  RunProps base = read_rpr(R"(<w:b/><w:i/><w:color w:val="FF0000"/><w:kern w:val="20"/>)");
  RunProps overlay = read_rpr(R"(<w:b w:val="0"/><w:sz w:val="30"/><w:dstrike/>)");
  // Gives the base a token to lose, or the last check would prove nothing. It also shows that w:b
  // and w:i switched on leave no token.
  ASSERT_EQ(base.kept, std::vector<std::string>{"kern=20"});
  const RunProps m = merge_run_props(overlay, base);
  EXPECT_EQ(m.bold, false);
  EXPECT_EQ(m.italic, true);
  EXPECT_EQ(m.color, "FF0000");
  EXPECT_EQ(m.size_pt, 15.0f);
  // A bold switched off is recorded twice, as the value false and as the token b=0. A tag without
  // a value is kept under its bare name, and kern=20 from the base is not carried over.
  EXPECT_EQ(m.kept, (std::vector<std::string>{"b=0", "dstrike"}));
}

TEST(HighlightHex, NamesAreCaseSensitive) {
  EXPECT_EQ(highlight_hex("lightGray"), "C0C0C0");
  // A name in the wrong case counts as unknown and falls back to yellow, as a missing name does.
  EXPECT_EQ(highlight_hex("lightgray"), "FFFF00");
  EXPECT_EQ(highlight_hex("darkBlue"), "000080");
}

// Strict files give lengths with their unit; the others in twips.
TEST(TwipsValue, NumbersAndUniversalMeasures) {
  struct Case {
    const char* text;
    std::optional<float> twips;
  };
  // A point is 20 twips, an inch 1440 and a pica 12 points: 18pt gives 360, 2.54cm is one inch,
  // 1pc is 240. A bare number is already twips. A unit without a number, an unknown unit and an
  // enormous value give nullopt, not zero.
  const Case cases[] = {
      {"720", 720.0f}, {"-360", -360.0f}, {"18pt", 360.0f}, {"0.5in", 720.0f}, {"2.54cm", 1440.0f},
      {"25.4mm", 1440.0f}, {"1pc", 240.0f}, {"1pi", 240.0f}, {"pt", std::nullopt}, {"12px", std::nullopt},
      {"abc", std::nullopt}, {"1e30in", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = twips_value(std::string(c.text));
    // Must stop the test on a mismatch, because the next line reads the expected value whenever a
    // result came back.
    ASSERT_EQ(got.has_value(), c.twips.has_value());
    if (got) EXPECT_NEAR(*got, *c.twips, 0.01f);
  }
  // A paragraph's indents and spacing in points.
  const ParaProps props = read_ppr("<w:ind w:start=\"36pt\" w:hanging=\"18pt\"/><w:spacing w:before=\"6pt\" w:after=\"12pt\"/>");
  // The left indent is stored in twips, 36 * 20 = 720, while the hanging indent and the spacing
  // below are stored in points.
  EXPECT_EQ(props.indent_left, 720.0f);
  EXPECT_EQ(props.first_line, -18.0f);
  EXPECT_EQ(props.space_before, 6.0f);
  EXPECT_EQ(props.space_after, 12.0f);
}
