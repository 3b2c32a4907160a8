/*
 * Pins the round trip of run, paragraph, table and section properties that are carried as short
 * text. Reading turns XML elements into entries such as "kern=28", cleaning checks a
 * semicolon-joined text of such entries, and writing turns that text back into XML. The place
 * given to each stage decides which names it accepts, so the same entry can be kept for a run and
 * refused for a paragraph. Most tests are tables of input and exact output, with values on both
 * sides of a limit. The last ones cover the small checks and list helpers on their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keep/keep.hpp"
#include "xmllint.hpp"

using namespace quelt::docx;

// ---- Kept tokens: reading --------------------------------------------------------------

namespace {

// The two results answer different questions. taken tells whether the element is handled at this
// place, entries what was kept of it. An element that is handled but has a bad value gives true
// with no entries; one that does not belong at the place gives false.
struct ReadCase {
  const char* tag;
  KeptPlace place;
  bool taken;
  std::vector<std::string> entries;
};

// Feeds every start or self-closing tag to the reader, at any depth, and gathers the results in
// one list. Nested elements therefore arrive after their parent and can add to what is already
// there.
std::vector<std::string> read_all(std::string_view tags, KeptPlace place, bool* all_taken = nullptr) {
  // The local copy outlives the reader that works on it.
  std::string xml(tags);
  XmlReader r(xml);
  std::vector<std::string> entries;
  bool taken = true;
  for (XmlEvent e = r.next(); e.kind != XmlEventKind::Eof; e = r.next()) {
    if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) {
      // The call has to stand left of the &&. The other way round, one refused element would
      // short-circuit the rest, and later elements would never be read.
      taken = read_kept_properties(e, place, entries) && taken;
    }
  }
  if (all_taken) *all_taken = taken;
  return entries;
}

}  // namespace

// A bad value costs either one attribute or the whole entry: a border with shadow "maybe" keeps
// its val, but one with size 97 is dropped altogether.
TEST(KeptTokens, ReadingOneElement) {
  using V = std::vector<std::string>;
  // Numbers are plain digits, with a minus only where negatives are allowed: kern refuses "+28"
  // and "-1", position takes -100000 but not -100001. Attributes come out in a fixed order
  // whatever their order in the XML, and on/off words are reduced to 1 and 0, so the border
  // written frame first and val last still yields val, sz, space, color, shadow, frame.
  const ReadCase cases[] = {
      {"<w:dstrike/>", KeptPlace::Run, true, V{"dstrike"}},
      {"<w:dstrike w:val=\"false\"/>", KeptPlace::Run, true, V{"dstrike=0"}},
      {"<w:dstrike w:val=\"False\"/>", KeptPlace::Run, true, V{}},
      {"<w:dstrike/>", KeptPlace::Paragraph, false, V{}},
      {"<w:kern w:val=\"28\"/>", KeptPlace::Run, true, V{"kern=28"}},
      {"<w:kern w:val=\"100000\"/>", KeptPlace::Run, true, V{"kern=100000"}},
      {"<w:kern w:val=\"100001\"/>", KeptPlace::Run, true, V{}},
      {"<w:kern w:val=\"+28\"/>", KeptPlace::Run, true, V{}},
      {"<w:kern w:val=\"-1\"/>", KeptPlace::Run, true, V{}},
      {"<w:kern/>", KeptPlace::Run, true, V{}},
      // A list level's own size for its number.
      {"<w:sz w:val=\"16\"/>", KeptPlace::Run, true, V{"sz=16"}},
      {"<w:sz w:val=\"3277\"/>", KeptPlace::Run, true, V{}},
      {"<w:sz w:val=\"16\"/>", KeptPlace::Paragraph, false, V{}},
      {"<w:position w:val=\"-100000\"/>", KeptPlace::Run, true, V{"position=-100000"}},
      {"<w:position w:val=\"-100001\"/>", KeptPlace::Run, true, V{}},
      {"<w:position w:val=\"-\"/>", KeptPlace::Run, true, V{}},
      {"<w:bdr w:sz=\"4\"/>", KeptPlace::Run, true, V{}},
      {"<w:bdr w:val=\"single\" w:shadow=\"maybe\"/>", KeptPlace::Run, true, V{"bdr=val:single"}},
      {"<w:bdr w:val=\"single\" w:sz=\"97\"/>", KeptPlace::Run, true, V{}},
      {"<w:bdr w:frame=\"on\" w:color=\"00ff00\" w:space=\"0\" w:sz=\"4\" w:shadow=\"false\" w:val=\"double\"/>",
       KeptPlace::Run, true, V{"bdr=val:double,sz:4,space:0,color:00ff00,shadow:0,frame:1"}},
      {"<w:cnfStyle w:val=\"100000000000\" w:firstRow=\"1\"/>", KeptPlace::Row, true,
       V{"cnfStyle=val:100000000000,firstRow:1"}},
      {"<w:cnfStyle w:val=\"10000000000\"/>", KeptPlace::Cell, true, V{}},
      {"<w:tblCellSpacing w:w=\"20\" w:type=\"dxa\"/>", KeptPlace::Cell, false, V{}},
      {"<w:tblCellSpacing w:w=\"20\" w:type=\"dxa\"/>", KeptPlace::Table, true, V{"tblCellSpacing=w:20,type:dxa"}},
      {"<w:jc w:val=\"center\"/>", KeptPlace::Table, true, V{"jc=center"}},
      {"<w:jc w:val=\"middle\"/>", KeptPlace::Table, true, V{}},
      {"<w:jc w:val=\"center\"/>", KeptPlace::Paragraph, false, V{}},
      {"<w:jc w:val=\"center\"/>", KeptPlace::Row, false, V{}},
      {"<w:framePr/>", KeptPlace::Paragraph, true, V{}},
      {"<w14:ligatures w14:val=\"standardContextual\"/>", KeptPlace::Run, true, V{"w14:ligatures=standardContextual"}},
      {"<w14:ligatures w:val=\"standard\"/>", KeptPlace::Run, true, V{}},
      {"<w14:cntxtAlts/>", KeptPlace::Run, true, V{"w14:cntxtAlts"}},
      {"<w:textAlignment w:val=\"Center\"/>", KeptPlace::Paragraph, true, V{}},
      {"<w:docGrid w:linePitch=\"360\" w:type=\"lines\"/>", KeptPlace::Section, true,
       V{"docGrid=type:lines,linePitch:360"}},
      {"<w:b/>", KeptPlace::Run, false, V{}},
      {"<w:b w:val=\"0\"/>", KeptPlace::Run, true, V{"b=0"}},
      {"<w:i w:val=\"false\"/>", KeptPlace::Run, true, V{"i=0"}},
      // The scripts' own fonts and languages; one that cannot travel is left out alone.
      {"<w:rFonts w:ascii=\"Calibri\" w:hint=\"eastAsia\" w:eastAsia=\"MS Mincho\"/>", KeptPlace::Run, true,
       V{"rFonts=hint:eastAsia,eastAsia:MS Mincho"}},
      {"<w:rFonts w:eastAsia=\"A;B\" w:cstheme=\"minorBidi\"/>", KeptPlace::Run, true, V{"rFonts=cstheme:minorBidi"}},
      // East Asian faces named in their own script travel; a control character does not.
      {"<w:rFonts w:eastAsia=\"宋体\" w:cs=\"ＭＳ 明朝\"/>", KeptPlace::Run, true, V{"rFonts=eastAsia:宋体,cs:ＭＳ 明朝"}},
      {"<w:rFonts w:eastAsia=\"A\xC2\x85" "B\" w:hint=\"eastAsia\"/>", KeptPlace::Run, true, V{"rFonts=hint:eastAsia"}},
      {"<w:rFonts w:ascii=\"Calibri\"/>", KeptPlace::Run, true, V{}},
      {"<w:lang w:val=\"en-GB\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"/>", KeptPlace::Run, true,
       V{"lang=eastAsia:zh-CN,bidi:ar-SA"}},
      {"<w:lang w:eastAsia=\"x\" w:bidi=\"he-IL\"/>", KeptPlace::Run, true, V{"lang=bidi:he-IL"}},
      {"<w:spacing w:val=\"-15\"/>", KeptPlace::Run, true, V{"spacing=-15"}},
      {"<w:w w:val=\"601\"/>", KeptPlace::Run, true, V{}},
      {"<w:pgMar w:top=\"1440\" w:header=\"708\" w:footer=\"709\" w:gutter=\"0\"/>", KeptPlace::Section, true,
       V{"pgMar=top:1440,header:708,footer:709,gutter:0"}},
      {"<w:pgMar w:header=\"-1\"/>", KeptPlace::Section, true, V{}},
  };
  for (const auto& c : cases) {
    bool taken = false;
    // This call fills taken, so it has to run before the next check reads it.
    EXPECT_EQ(read_all(c.tag, c.place, &taken), c.entries) << c.tag;
    EXPECT_EQ(taken, c.taken) << c.tag;
  }
}

// The older kern entry is removed and the new one appended, so a name appears once and dstrike
// moves to the front. push_kept_entry gives the same outcome in the last test.
TEST(KeptTokens, LaterValueWinsAndMovesToTheEnd) {
  EXPECT_EQ(read_all("<w:kern w:val=\"1\"/><w:dstrike/><w:kern w:val=\"2\"/>", KeptPlace::Run),
            (std::vector<std::string>{"dstrike", "kern=2"}));
}

// All sets share one entry of id:state items, and a missing val means on. A repeated id replaces
// the earlier item and goes to the end: 3 on, 4 on, 3 off becomes "4:1,3:0". The id keeps its
// spelling, so "03" is not shortened, and an empty container leaves the bare name.
TEST(KeptTokens, StylisticSets) {
  using V = std::vector<std::string>;
  struct Case {
    const char* tags;
    V entries;
  };
  const Case cases[] = {
      {"<w14:styleSet w14:id=\"256\" w14:val=\"1\"/>", V{}},
      {"<w14:styleSet w14:id=\"+1\" w14:val=\"1\"/>", V{}},
      {"<w14:styleSet w14:val=\"1\"/>", V{}},
      {"<w14:styleSet w14:id=\"3\" w14:val=\"maybe\"/>", V{}},
      {"<w14:styleSet w14:id=\"03\"/>", V{"w14:stylisticSets=03:1"}},
      {"<w14:stylisticSets><w14:styleSet w14:id=\"3\" w14:val=\"1\"/><w14:styleSet w14:id=\"4\"/>"
       "<w14:styleSet w14:id=\"3\" w14:val=\"0\"/></w14:stylisticSets>",
       V{"w14:stylisticSets=4:1,3:0"}},
      {"<w14:stylisticSets/>", V{"w14:stylisticSets"}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all(c.tags, KeptPlace::Run), c.entries) << c.tags;
}

// ---- Kept tokens: cleaning and writing -------------------------------------------------

TEST(KeptTokens, Cleaning) {
  // Unlike reading, cleaning keeps the first valid entry of a name: "dstrike;dstrike=0" stays on.
  // An invalid one does not claim the name, so in "dstrike=1;dstrike=0" the second is kept,
  // because on is written only as the bare name.
  struct Case {
    std::string text;
    KeptPlace place;
    std::string clean;
  };
  // Empty pieces count towards the limit. With 63 semicolons in front, dstrike is the 64th piece
  // and is kept; one semicolon more makes it the 65th, and the result is empty.
  std::string sixty_four_empty(63, ';');
  // A fault inside a value drops its whole entry, while its neighbours stay. Repeated keys are
  // such a fault, but set ids are compared as text, so 1 and 01 count as different. Characters
  // with a meaning in XML are refused rather than escaped, as is a font name that breaks off after
  // two bytes of a three-byte UTF-8 character.
  const Case cases[] = {
      {"dstrike;dstrike=0", KeptPlace::Run, "dstrike"},
      {"dstrike=1;dstrike=0", KeptPlace::Run, "dstrike=0"},
      {";;dstrike", KeptPlace::Run, "dstrike"},
      {sixty_four_empty + "dstrike", KeptPlace::Run, "dstrike"},
      {sixty_four_empty + ";dstrike", KeptPlace::Run, ""},
      {"dstrike=;bdr;kern=28", KeptPlace::Run, "kern=28"},
      {"kern=28", KeptPlace::Paragraph, ""},
      {"bdr=sz:4", KeptPlace::Run, ""},
      {"bdr=val:single,val:double", KeptPlace::Run, ""},
      {"cnfStyle=val:000000000000", KeptPlace::Row, "cnfStyle=val:000000000000"},
      {"w14:stylisticSets;w14:stylisticSets=1:1", KeptPlace::Run, "w14:stylisticSets"},
      {"w14:stylisticSets=1:1,01:0", KeptPlace::Run, "w14:stylisticSets=1:1,01:0"},
      {"w14:stylisticSets=1:1,1:0", KeptPlace::Run, ""},
      {"unknown=1;framePr=x:-5,lines:10;snapToGrid", KeptPlace::Paragraph, "framePr=x:-5,lines:10;snapToGrid"},
      {"framePr=w:1,w:2", KeptPlace::Paragraph, ""},
      {"docGrid=charSpace:-100000000", KeptPlace::Section, "docGrid=charSpace:-100000000"},
      {"bdr=val:single,color:<&>\"", KeptPlace::Run, ""},
      {"rFonts=eastAsia:A&B", KeptPlace::Run, ""},
      {"rFonts=eastAsia: Mincho", KeptPlace::Run, ""},
      {"rFonts=eastAsia:宋体", KeptPlace::Run, "rFonts=eastAsia:宋体"},
      {"rFonts=eastAsia:\xE5\xAE", KeptPlace::Run, ""},
      {"lang=bidi:ar-SA;spacing=20;w=90", KeptPlace::Run, "lang=bidi:ar-SA;spacing=20;w=90"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_kept_properties(c.text, c.place), c.clean) << c.text;
}

TEST(KeptTokens, Writing) {
  struct Case {
    const char* text;
    KeptPlace place;
    // These names choose both what is written and in which order: kern comes out before dstrike
    // although the text has them the other way round. An entry not named here is left out, and a
    // name without an entry writes nothing.
    std::vector<std::string_view> names;
    const char* xml;
  };
  const std::string w14 = "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";
  // Elements with the w14 prefix declare it themselves on their outermost tag, so the result does
  // not depend on the document around it; the nested styleSet elements rely on that declaration.
  // The last case shows that the place is checked again when writing.
  const Case cases[] = {
      {"", KeptPlace::Run, {"dstrike"}, ""},
      {"dstrike;kern=28", KeptPlace::Run, {"kern", "dstrike"}, "<w:kern w:val=\"28\"/><w:dstrike/>"},
      {"dstrike=0", KeptPlace::Run, {"dstrike"}, "<w:dstrike w:val=\"0\"/>"},
      {"dstrike;kern=28", KeptPlace::Run, {"kern"}, "<w:kern w:val=\"28\"/>"},
      {"bdr=val:single,sz:4", KeptPlace::Run, {"bdr"}, "<w:bdr w:val=\"single\" w:sz=\"4\"/>"},
      {"w14:stylisticSets", KeptPlace::Run, {"w14:stylisticSets"},
       "<w14:stylisticSets xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"/>"},
      {"w14:stylisticSets=1:1,2:0", KeptPlace::Run, {"w14:stylisticSets"},
       "<w14:stylisticSets xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">"
       "<w14:styleSet w14:id=\"1\" w14:val=\"1\"/><w14:styleSet w14:id=\"2\" w14:val=\"0\"/></w14:stylisticSets>"},
      {"w14:ligatures=all", KeptPlace::Run, {"w14:ligatures"},
       "<w14:ligatures xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" w14:val=\"all\"/>"},
      {"kern=28", KeptPlace::Paragraph, {"kern"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(write_kept_properties(c.text, c.place, c.names), c.xml) << c.text;
}

TEST(KeptTokens, EveryWrittenPropertyIsWellFormed) {
  std::vector<std::string_view> all;
  // Asking for every name in the table means no entry of the text is skipped for want of a name.
  // Names that belong to other places have no entry here and add nothing.
  for (const auto& spec : KEPT_PROPERTIES) all.push_back(spec.name);
  const char* texts[] = {
      "dstrike;position=-5;bdr=val:single,sz:4,space:0,color:auto,shadow:1,frame:0;outline=0;em=dot;"
      "effect=shimmer;bCs;kern=28;w14:ligatures=all;w14:numForm=lining;w14:stylisticSets=1:1;w14:cntxtAlts;"
      "rFonts=hint:eastAsia,eastAsia:MS Mincho,cstheme:minorBidi;lang=eastAsia:zh-CN,bidi:ar-SA;spacing=-10;w=90",
  };
  for (const char* text : texts) {
    const std::string xml = write_kept_properties(text, KeptPlace::Run, all);
    // The wrapper binds only w, so a w14 element that failed to declare its own prefix would show
    // up here as a namespace error. An empty answer counts as a pass.
    EXPECT_EQ(xmllint("<w:rPr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + xml +
                      "</w:rPr>"),
              "")
        << xml;
  }
}

TEST(KeptTokens, LevelRunProperties) {
  // The font name is written for both ascii and hAnsi, with the hint set to default.
  EXPECT_EQ(write_level_run_properties("", false, "Symbol"),
            "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr>");
  // A name of 41 characters, one with a leading space, one with an ampersand and an empty one are
  // each refused. With nothing else to write, the result is an empty string, not an empty rPr.
  for (std::string font : {std::string(41, 'a'), std::string(" Symbol"), std::string("A&B"), std::string()}) {
    EXPECT_EQ(write_level_run_properties("", false, font), "") << font;
  }
  // The flag adds vanish in its own position between the kept entries, so it cannot simply be put
  // before or after them: bCs comes first and kern last, whatever their order in the text.
  EXPECT_EQ(write_level_run_properties("kern=2;bCs", true, ""), "<w:rPr><w:bCs/><w:vanish/><w:kern w:val=\"2\"/></w:rPr>");
  // A level's own size stands after the position, where Word's run properties have it.
  EXPECT_EQ(write_level_run_properties("sz=16;effect=none;position=2", false, ""),
            "<w:rPr><w:position w:val=\"2\"/><w:sz w:val=\"16\"/><w:effect w:val=\"none\"/></w:rPr>");
  EXPECT_EQ(write_level_run_properties("", true, ""), "<w:rPr><w:vanish/></w:rPr>");
}

TEST(KeptTokens, ChecksAndOnOff) {
  // No value at all stands for an element without a val attribute, which means on.
  EXPECT_EQ(parse_kept_on_off(std::nullopt), KeptOnOff::On);
  EXPECT_EQ(parse_kept_on_off("on"), KeptOnOff::On);
  EXPECT_EQ(parse_kept_on_off("off"), KeptOnOff::Off);
  // The words are matched with their case, so "True" is invalid and not the same as "true".
  EXPECT_EQ(parse_kept_on_off("True"), KeptOnOff::Invalid);
  EXPECT_EQ(parse_kept_on_off("yes"), KeptOnOff::Invalid);
  // val may stand anywhere in the list. The demand applies to borders only, so framePr passes
  // without one.
  EXPECT_TRUE(border_has_val("bdr", "sz:4,val:none"));
  EXPECT_FALSE(border_has_val("bdr", "sz:4"));
  EXPECT_TRUE(border_has_val("framePr", "w:1"));
  // Picks the spec by its index, which ties the test to the order of the table. The assertion
  // below ends the test if another property moves there, before the checks run against the wrong
  // limits.
  const KeptPropertySpec& position = KEPT_PROPERTIES[1];
  ASSERT_EQ(position.name, "position");
  EXPECT_TRUE(check_kept_value(position, "100000"));
  // One more than a signed 32-bit integer can hold; it has to be refused, not wrapped round to a
  // negative number that might look valid.
  EXPECT_FALSE(check_kept_value(position, "2147483648"));
  EXPECT_FALSE(check_kept_value(position, "+1"));
  EXPECT_FALSE(check_kept_value(position, ""));
}

// ---- List operations ----------------------------------------------------------------

TEST(KeptLists, RemoveEntriesAndItems) {
  // The name is what stands before "=", or the whole entry if there is none, so both "kern=24" and
  // the bare "kern" go.
  std::vector<std::string> entries{"kern=24", "position=-2", "kern"};
  remove_kept_entries_named(entries, "kern");
  EXPECT_EQ(entries, (std::vector<std::string>{"position=-2"}));
  std::vector<std::string> items{"1:on", "2:off", "10:on"};
  // The key is compared up to the colon. A plain prefix match on "1" would take "10:on" away as
  // well.
  remove_items_with_key(items, "1");
  EXPECT_EQ(items, (std::vector<std::string>{"2:off", "10:on"}));
  std::vector<std::string> pushed{"a=1", "b", "a=2"};
  // Removes every older entry of that name, not just the first, and then appends, so both a=1 and
  // a=2 make way for a=3 at the end.
  push_kept_entry(pushed, "a", "a=3");
  EXPECT_EQ(pushed, (std::vector<std::string>{"b", "a=3"}));
}
