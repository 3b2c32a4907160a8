// The body reader: the event loop, runs and their look, paragraphs to blocks, and
// numbered paragraphs as lists.
#include <gtest/gtest.h>

#include <functional>

#include "import/import.hpp"
#include "import/body.hpp"
#include "import_test_support.hpp"

using namespace quelt::docx;
using namespace quelt::test;

namespace {

// The expected values below lean on these numbers. The default size 22 is in half points, 11 pt,
// and the space after of Normal is 160 twentieths, 8 pt. Calibri and en-GB are the defaults that
// runs are compared with. MyBody differs from Normal in font and colour, and Heading1 in colour
// and size.
const std::string kStyles = word_part("w:styles", R"(
  <w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:sz w:val="22"/>
    <w:lang w:val="en-GB"/></w:rPr></w:rPrDefault></w:docDefaults>
  <w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>
    <w:pPr><w:spacing w:after="160"/></w:pPr></w:style>
  <w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>
    <w:rPr><w:color w:val="2F5496"/><w:sz w:val="32"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:basedOn w:val="Normal"/></w:style>
  <w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/></w:style>
  <w:style w:type="paragraph" w:styleId="Quote"><w:name w:val="Quote"/><w:basedOn w:val="Normal"/></w:style>
  <w:style w:type="paragraph" w:styleId="MyBody"><w:name w:val="My body"/><w:basedOn w:val="Normal"/>
    <w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/><w:color w:val="112233"/></w:rPr></w:style>
  <w:style w:type="character" w:styleId="Strong"><w:name w:val="Strong"/><w:rPr><w:b/></w:rPr></w:style>
)");

// The raw string needs its X delimiter because the level text "%2)" contains a bracket followed by
// a quote, which would end a plain raw string. Instances 1 and 4 share one definition, so they
// look alike but are different lists. The second level hangs by 480 twentieths, 24 pt, and the
// first by 360, 18 pt.
const std::string kNumbering = word_part("w:numbering", R"X(
  <w:abstractNum w:abstractNumId="1">
    <w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/>
      <w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl>
    <w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%2)"/>
      <w:pPr><w:ind w:left="1440" w:hanging="480"/></w:pPr></w:lvl>
  </w:abstractNum>
  <w:abstractNum w:abstractNumId="2"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/>
    <w:lvlText w:val="o"/></w:lvl></w:abstractNum>
  <w:abstractNum w:abstractNumId="3"><w:lvl w:ilvl="0"><w:start w:val="5"/><w:numFmt w:val="decimal"/>
    <w:lvlText w:val="%1."/></w:lvl></w:abstractNum>
  <w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num>
  <w:num w:numId="2"><w:abstractNumId w:val="2"/></w:num>
  <w:num w:numId="3"><w:abstractNumId w:val="3"/></w:num>
  <w:num w:numId="4"><w:abstractNumId w:val="1"/></w:num>
)X");

// An empty text gives a paragraph without any run, not one with an empty run. The properties are
// put in as they are, so several pieces of XML can be joined in one argument. The text is not
// escaped, so it must not hold characters that XML reserves.
std::string p(std::string_view text, std::string_view ppr = "") {
  std::string out = "<w:p>";
  if (!ppr.empty()) out += "<w:pPr>" + std::string(ppr) + "</w:pPr>";
  if (!text.empty()) out += "<w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>";
  return out + "</w:p>";
}

// The level counts from 0, so num(1, 1) is the second level of instance 1.
std::string num(int id, int level = 0) {
  return "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" + std::to_string(id) +
         "\"/></w:numPr>";
}

// Reads a body together with the styles and numbering above. Cases that need other styles call
// import_body themselves with their own parts.
Document styled(std::string_view body) {
  return import_body(body, {{"word/styles.xml", kStyles}, {"word/numbering.xml", kNumbering}});
}

// The outline is the quick comparison: one entry for each block as its kind, a colon and its text,
// with list items as entries of their own. Whatever it does not show, such as looks, spacing or
// where one list ends, is left to the check.
struct Case {
  std::string name;
  std::string body;
  std::vector<std::string> outline;
  std::function<void(const Document&)> check = nullptr;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Document doc = styled(c.body);
    EXPECT_EQ(outline(doc.blocks), c.outline);
    // The comparison above does not stop the test when it fails, so a check also runs on a
    // document whose outline was wrong. That is why several checks assert a size before they use
    // an index.
    if (c.check) c.check(doc);
  }
}

// Returns a reference into the document, so the document must outlive it. If there is no run, the
// failure is recorded and a static empty run is returned, which stays valid after the call and
// lets the test go on.
const Run& first_run(const Document& doc) {
  static const Run none;
  if (doc.blocks.empty() || doc.blocks[0].runs.empty()) {
    ADD_FAILURE() << "no run";
    return none;
  }
  return doc.blocks[0].runs[0];
}

}  // namespace

// Covers what the reader passes through, skips or picks one of. Text inside smart tags counts,
// formatting from before a recorded change does not, and of alternate content one branch is read,
// so the same words do not come in twice.
TEST(BodyLoop, ReadsThroughWrappersAndSkipsRecordedChanges) {
  run_cases({
      {"wrappers are transparent",
       "<w:p><w:smartTag><w:r><w:t>a</w:t></w:r></w:smartTag><w:customXml><w:r><w:t>b</w:t></w:r></w:customXml>"
       "<w:proofErr w:type=\"spellStart\"/></w:p>",
       {"p:ab"}},
      {"white space between elements is no text",
       "<w:p>\n  <w:r><w:t>a</w:t></w:r>\n  <w:r>\n <w:t/>\n </w:r>\n  <w:r><w:t>b</w:t></w:r>\n</w:p>", {"p:ab"}},
      {"references", "<w:p><w:r><w:t>a&amp;&#x42;&#67;&nosuch;</w:t></w:r></w:p>", {"p:a&BC"}},
      {"a recorded run change does not reach the look",
       "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"1\"><w:rPr><w:i/><w:u w:val=\"single\"/></w:rPr></w:rPrChange>"
       "</w:rPr><w:t>x</w:t></w:r></w:p>",
       {"p:x"},
       [](const Document& d) {
         // The change record holds the run's former look inside a second set of run properties.
         // Only the outer set counts, so bold stays, and the italic and underline of the old look
         // must not leak into the run.
         EXPECT_TRUE(first_run(d).b);
         EXPECT_FALSE(first_run(d).i);
         EXPECT_FALSE(first_run(d).u);
       }},
      {"a recorded paragraph change does not reach the paragraph",
       p("x", "<w:pPrChange w:id=\"2\"><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:pPrChange>"), {"p:x"},
       [](const Document& d) { EXPECT_EQ(d.blocks[0].align, ""); }},
      {"an empty paragraph is kept, after a table too, where Word gives it a line",
       "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>" + p("x") + "<w:p/>" +
           p("y") + "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>d</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p><w:pPr/></w:p>" + p("z"),
       {"table:", "p:", "p:x", "p:", "p:y", "table:", "p:", "p:z"}},
      {"a paragraph that carries a section break and no text adds nothing",
       p("a") + "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr></w:p>" + p("b"),
       {"p:a", "p:b"}},
      {"a text box keeps the paragraph around it whole",
       "<w:p><w:r><w:t xml:space=\"preserve\">before </w:t></w:r><w:r><w:drawing><wps:wsp><wps:txbx>"
       "<w:txbxContent><w:p><w:r><w:t>inside</w:t></w:r></w:p><w:p/></w:txbxContent></wps:txbx></wps:wsp>"
       "</w:drawing></w:r><w:r><w:t>after</w:t></w:r></w:p>" +
           p("next"),
       {"p:before after", "textbox:", "p:next"},
       [](const Document& d) { EXPECT_EQ(outline(d.blocks[1].blocks), std::vector<std::string>{"p:inside"}); }},
      {"alternate content reads one choice only",
       "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:t>chosen</w:t></mc:Choice>"
       "<mc:Fallback><w:t>fallback</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>",
       {"p:chosen"}},
      {"a fallback is read when there is no choice",
       "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"x\"/><mc:Fallback><w:t>fallback</w:t></mc:Fallback>"
       "</mc:AlternateContent></w:r></w:p>",
       {"p:fallback"}},
      {"an equation is read whole", "<w:p><w:r><w:t>a</w:t></w:r><m:oMath><m:r><w:t>zz</w:t></m:r></m:oMath></w:p>",
       {"p:a"}},
  });
}

// Runs join only when their whole look agrees, so the number of runs is checked beside the text. A
// run too many or too few would not show in the outline.
TEST(BodyRuns, LookMergingBreaksAndSymbols) {
  run_cases({
      {"runs of one look join, a tab with them",
       "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>b</w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
       "<w:t>c</w:t></w:r></w:p>",
       {"p:a\tbc"},
       [](const Document& d) {
         // The first three Word runs share one look and become "a", a tab and "b" in a single run.
         // The bold c needs its own.
         ASSERT_EQ(d.blocks[0].runs.size(), 2u);
         EXPECT_EQ(d.blocks[0].runs[0].text, "a\tb");
         EXPECT_TRUE(d.blocks[0].runs[1].b);
       }},
      {"a line break never joins", "<w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t></w:r></w:p>", {"p:a\nb"},
       [](const Document& d) { EXPECT_EQ(d.blocks[0].runs.size(), 3u); }},
      {"symbol fonts come in as Unicode without the font",
       "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr><w:t>\xEF\x82\xB7</w:t></w:r>"
       "<w:r><w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/></w:r></w:p>",
       {"p:\xE2\x80\xA2\xE2\x9C\x94"},
       [](const Document& d) { EXPECT_EQ(first_run(d).font, ""); }},
      // Drawn as no colour, each keeps which one it was for the save.
      {"black, automatic colour and the default size are left out of the look",
       "<w:p><w:r><w:rPr><w:color w:val=\"auto\"/><w:sz w:val=\"22\"/></w:rPr><w:t>a</w:t></w:r>"
       "<w:r><w:rPr><w:color w:val=\"000000\"/></w:rPr><w:t>b</w:t></w:r>"
       "<w:r><w:rPr><w:color w:val=\"ff0000\"/><w:sz w:val=\"28\"/></w:rPr><w:t>c</w:t></w:r></w:p>",
       {"p:abc"},
       [](const Document& d) {
         // The first two runs both end up with no colour but still may not join, because one was
         // automatic and the other black, and the kept field differs.
         ASSERT_EQ(d.blocks[0].runs.size(), 3u);
         EXPECT_EQ(d.blocks[0].runs[0].color, "");
         EXPECT_EQ(d.blocks[0].runs[0].kept, "ink=auto");
         // 22 half points are 11 pt, the default size of the document. The size 0 stands for no
         // size of its own.
         EXPECT_EQ(d.blocks[0].runs[0].sizePt, 0.0f);
         EXPECT_EQ(d.blocks[0].runs[1].color, "");
         EXPECT_EQ(d.blocks[0].runs[1].kept, "ink=000000");
         // The colour was written in small letters in the file and comes in as capitals, so equal
         // colours compare as equal.
         EXPECT_EQ(d.blocks[0].runs[2].color, "FF0000");
         // 28 half points make 14 pt.
         EXPECT_EQ(d.blocks[0].runs[2].sizePt, 14.0f);
       }},
      {"the document language is left out of runs, others kept",
       "<w:p><w:r><w:rPr><w:lang w:val=\"EN-gb\"/></w:rPr><w:t>a</w:t></w:r>"
       "<w:r><w:rPr><w:lang w:val=\"fr-FR\"/></w:rPr><w:t>b</w:t></w:r></w:p>",
       {"p:ab"},
       [](const Document& d) {
         // Language tags are compared without regard to case: "EN-gb" in the run equals the
         // "en-GB" of the document defaults and is dropped.
         EXPECT_EQ(d.blocks[0].runs[0].lang, "");
         EXPECT_EQ(d.blocks[0].runs[1].lang, "fr-FR");
       }},
      {"a heading's style colour stays with the style, a Body style's font comes along",
       p("Head", "<w:pStyle w:val=\"Heading1\"/>") + p("Body text", "<w:pStyle w:val=\"MyBody\"/>") + p("Plain text, the most"),
       {"p:Head", "p:Body text", "p:Plain text, the most"},
       [](const Document& d) {
         EXPECT_EQ(d.blocks[0].style, "Heading1");
         // The block keeps the name Heading1, so the style's colour 2F5496 and its 16 pt are not
         // repeated on the run. Copied there, they would look like direct formatting.
         EXPECT_EQ(d.blocks[0].runs[0].color, "");
         EXPECT_EQ(d.blocks[0].runs[0].sizePt, 0.0f);
         EXPECT_EQ(d.blocks[1].style, "Body");
         // MyBody becomes plain Body, and its name is not kept as the block's style, so its font
         // and colour would be lost unless the runs carried them.
         EXPECT_EQ(d.blocks[1].runs[0].font, "Arial");
         EXPECT_EQ(d.blocks[1].runs[0].color, "112233");
         EXPECT_EQ(d.blocks[2].runs[0].font, "");
       }},
      {"caps wins over small caps; a character style applies",
       "<w:p><w:r><w:rPr><w:rStyle w:val=\"Strong\"/><w:caps/><w:smallCaps/></w:rPr><w:t>x</w:t></w:r></w:p>",
       {"p:x"},
       [](const Document& d) {
         EXPECT_TRUE(first_run(d).caps);
         // With both switched on, only caps is kept, so the run has one of the two flags and not
         // both.
         EXPECT_FALSE(first_run(d).smallCaps);
         // The bold comes from the character style Strong, which is applied beneath the run's own
         // properties.
         EXPECT_TRUE(first_run(d).b);
       }},
      {"a page break cuts the paragraph",
       "<w:p><w:r><w:t>a</w:t><w:br w:type=\"page\"/><w:t>b</w:t></w:r></w:p>", {"p:a", "pagebreak:", "p:b"}},
      {"hyphens", "<w:p><w:r><w:t>a</w:t><w:noBreakHyphen/><w:softHyphen/><w:t>b</w:t></w:r></w:p>",
       {"p:a\u2011\u00ADb"}},
      {"a ruby annotation is counted", "<w:p><w:r><w:ruby><w:rt><w:r><w:t>g</w:t></w:r></w:rt><w:rubyBase><w:r>"
       "<w:t>B</w:t></w:r></w:rubyBase></w:ruby></w:r></w:p>",
       {"p:gB"},
       [](const Document& d) {
         // The phonetic text and its base both stay, in the order they stand in the file, as "gB".
         // The note tells the user how many annotations were turned into plain text that way.
         ASSERT_EQ(d.importNotes.size(), 1u);
         EXPECT_TRUE(d.importNotes[0].starts_with("1 ruby annotation (phonetic guides")) << d.importNotes[0];
       }},
  });
}

// A box around a paragraph, and a line under one.
const std::string kBox =
    "<w:pBdr><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/><w:bottom w:val=\"single\" "
    "w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/></w:pBdr>";
// 120 twentieths of a point are 6 pt, the number that comes back in the expectations.
const std::string kSpaced = "<w:spacing w:before=\"120\" w:after=\"120\"/>";
// With a bottom line only, a run of such paragraphs gets one rule after its last paragraph and
// none before its first.
const std::string kUnder = "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"4\"/></w:pBdr>";

// A horizontal rule as the writer puts it in a Word file.
const std::string kRuleParagraph =
    "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"C9D0DC\"/></w:pBdr></w:pPr></w:p>";

// Follows how paragraph properties become blocks. Borders turn into rule blocks, so they add
// entries to the outline, and paragraphs that agree in borders and indents share them.
TEST(BodyParagraphs, BlockStylesBreaksRulesAndSpacing) {
  run_cases({
      {"an outline level makes a Body paragraph a heading",
       p("a", "<w:outlineLvl w:val=\"1\"/>") + p("b", "<w:outlineLvl w:val=\"7\"/>"), {"p:a", "p:b"},
       [](const Document& d) {
         // Level 1 counts from 0 and gives Heading2. Level 7 would be the eighth heading and is
         // held at Heading6, the last one there is.
         EXPECT_EQ(d.blocks[0].style, "Heading2");
         EXPECT_EQ(d.blocks[1].style, "Heading6");
       }},
      {"a second title is a subtitle",
       p("One", "<w:pStyle w:val=\"Title\"/>") + p("Two", "<w:pStyle w:val=\"Title\"/>"), {"p:One", "p:Two"},
       [](const Document& d) {
         EXPECT_EQ(d.blocks[0].style, "Title");
         // The first title is the document's title. A later paragraph of the same style cannot be
         // a second one and goes down to Subtitle.
         EXPECT_EQ(d.blocks[1].style, "Subtitle");
       }},
      {"a page break before at the start adds no page break",
       p("a", "<w:pageBreakBefore/>") + p("b", "<w:pageBreakBefore/>"), {"p:a", "pagebreak:", "p:b"}},
      // A section that starts a page starts it for its first paragraph: no blank page between.
      {"a page break before at a new page's section start adds no page break",
       p("a") + "<w:p><w:pPr><w:sectPr><w:type w:val=\"oddPage\"/></w:sectPr></w:pPr></w:p>" + p("b", "<w:pageBreakBefore/>") +
           "<w:sectPr/>",
       {"p:a", "pagebreak:", "p:b"}, [](const Document& d) { EXPECT_EQ(d.blocks[1].section, "ws1"); }},
      {"a page break before after a continuous section start still breaks",
       p("a") + "<w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/><w:pgMar w:top=\"720\"/></w:sectPr></w:pPr></w:p>" +
           p("b", "<w:pageBreakBefore/>") + "<w:sectPr><w:type w:val=\"continuous\"/><w:pgMar w:top=\"1440\"/></w:sectPr>",
       {"p:a", "sectionmark:", "pagebreak:", "p:b"}},
      {"borders become rules", p("a", "<w:pBdr><w:top w:val=\"single\"/><w:bottom w:val=\"single\"/></w:pBdr>"),
       {"rule:", "p:a", "rule:"}},
      // Word draws one box around paragraphs whose borders and indents agree, with no line inside.
      {"three bordered paragraphs make one box", p("a", kBox) + p("b", kBox) + p("c", kBox),
       {"rule:", "p:a", "p:b", "p:c", "rule:"}},
      {"an empty paragraph inside a box stays in it", p("a", kBox) + "<w:p><w:pPr>" + kBox + "</w:pPr></w:p>" + p("c", kBox),
       {"rule:", "p:a", "p:", "p:c", "rule:"}},
      {"a bottom border alone closes the run once", p("a", kUnder) + p("b", kUnder), {"p:a", "p:b", "rule:"}},
      {"other borders, another indent or a plain paragraph between make boxes of their own",
       p("a", kBox) + p("b", kUnder) + p("c", kBox + "<w:ind w:left=\"720\"/>") + p("d", kBox) + p("e") + p("f", kBox),
       {"rule:", "p:a", "rule:", "p:b", "rule:", "rule:", "p:c", "rule:", "rule:", "p:d", "rule:", "p:e", "rule:", "p:f",
        "rule:"}},
      // Word puts a line its border's space from the text and the paragraph's spacing beyond the
      // line: a rule carries the line's width, and stands in the space above and below it.
      {"a rule stands in its border's space and its paragraph's spacing",
       p("title", "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"8\" w:space=\"4\"/></w:pBdr><w:spacing w:before=\"400\" w:after=\"200\"/>") +
           p("boxed", "<w:pBdr><w:top w:val=\"single\" w:sz=\"18\" w:space=\"1\"/><w:bottom w:val=\"single\" w:sz=\"18\" w:space=\"1\"/></w:pBdr>" + kSpaced) +
           p("one", kBox + kSpaced) + p("two", kBox + kSpaced),
       {"p:title", "rule:", "rule:", "p:boxed", "rule:", "rule:", "p:one", "p:two", "rule:"},
       [](const Document& d) {
         // The position in the block list, the two spaces in points and the line's width in
         // eighths of a point, which is the unit of a border's size in Word. Text paragraphs have
         // no line and expect 0.
         struct Want { std::size_t at; float before, after; std::uint32_t eighths; };
         // Title has 400 / 20 = 20 pt before it, while its space after moves to its rule: 4 pt of
         // border space above the line and 200 / 20 = 10 pt below. The top rule of "boxed" has it
         // the other way round, 6 pt outside and 1 pt towards the text. Between "one" and "two",
         // inside one box, the paragraphs keep their own 6 pt.
         for (const Want& w : {Want{0, 20, 0, 0}, Want{1, 4, 10, 8}, Want{2, 6, 1, 18}, Want{3, 0, 0, 0}, Want{4, 1, 6, 18},
                               Want{5, 6, 0, 4}, Want{6, 0, 6, 0}, Want{7, 6, 0, 0}, Want{8, 0, 6, 4}}) {
           SCOPED_TRACE(w.at);
           // The -1 tells an absent value from a real 0. An expected 0 therefore means the block
           // says so itself and does not leave it to its style.
           EXPECT_EQ(d.blocks[w.at].spaceBeforePt.value_or(-1), w.before);
           EXPECT_EQ(d.blocks[w.at].spaceAfterPt.value_or(-1), w.after);
           EXPECT_EQ(d.blocks[w.at].ruleEighths, w.eighths);
         }
       }},
      {"borders of another width make a box of their own",
       p("a", kBox) + p("b", "<w:pBdr><w:top w:val=\"single\" w:sz=\"12\"/><w:left w:val=\"single\" w:sz=\"12\"/>"
                             "<w:bottom w:val=\"single\" w:sz=\"12\"/><w:right w:val=\"single\" w:sz=\"12\"/></w:pBdr>"),
       {"rule:", "p:a", "rule:", "rule:", "p:b", "rule:"}},
      // Contextual spacing: the space between two paragraphs of one style goes on the side of each
      // that asks; a paragraph of another style keeps its own.
      {"contextual spacing between paragraphs of one style",
       p("a", kSpaced + "<w:contextualSpacing/>") + p("b", kSpaced + "<w:contextualSpacing/>") + p("c", kSpaced) +
           p("d", "<w:pStyle w:val=\"Quote\"/>" + kSpaced + "<w:contextualSpacing/>"),
       {"p:a", "p:b", "p:c", "p:d"},
       [](const Document& d) {
         // Paragraph a asks for contextual spacing and b has the same style, so the 6 pt after a
         // go away. The side of b towards a goes too, because b asks as well.
         EXPECT_EQ(d.blocks[0].spaceAfterPt, 0.0f);
         EXPECT_EQ(d.blocks[1].spaceBeforePt, 0.0f);
         EXPECT_EQ(d.blocks[1].spaceAfterPt, 0.0f);
         // Paragraph c does not ask, so it keeps its 6 pt towards b although b gave up its own.
         // Each paragraph decides for its own side only.
         EXPECT_EQ(d.blocks[2].spaceBeforePt, 6.0f);
         EXPECT_EQ(d.blocks[2].spaceAfterPt, 6.0f);
         // Paragraph d asks, but the one before it has another style, so its space stays.
         EXPECT_EQ(d.blocks[3].spaceBeforePt, 6.0f);
       }},
      {"code paragraphs' borders make no rules", p("x = 1", "<w:pStyle w:val=\"SourceCode\"/>" + kBox) +
           p("y = 2", "<w:pStyle w:val=\"SourceCode\"/>" + kBox),
       {"p:x = 1", "p:y = 2"},
       [](const Document& d) { EXPECT_EQ(d.blocks[0].style, "Code"); }},
      // As the writer writes a rule, also where an empty paragraph after a table would go.
      {"an empty paragraph with a border is one rule, after a table too",
       p("a") + kRuleParagraph + p("b") +
           "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl>" + kRuleParagraph +
           "<w:p><w:pPr><w:pBdr><w:top w:val=\"single\"/><w:bottom w:val=\"single\"/></w:pBdr></w:pPr></w:p>",
       {"p:a", "rule:", "p:b", "table:", "rule:", "rule:"}},
      {"an empty paragraph with a large mark takes its height",
       p("a") + "<w:p><w:pPr><w:rPr><w:sz w:val=\"40\"/></w:rPr></w:pPr></w:p>" + p("b"), {"p:a", "p:", "p:b"},
       [](const Document& d) { EXPECT_EQ(d.blocks[1].lineHeight, "24.4pt"); }},
      {"spacing equal to the chosen style's is not written, other spacing is",
       p("a") + p("b", "<w:spacing w:after=\"0\" w:before=\"240\"/>"), {"p:a", "p:b"},
       [](const Document& d) {
         // The 160 twentieths after this paragraph come from Normal, the style that gives Body its
         // look, so the block leaves the value out and follows the style.
         EXPECT_FALSE(d.blocks[0].spaceAfterPt.has_value());
         EXPECT_FALSE(d.blocks[0].spaceBeforePt.has_value());
         // An own 0 differs from the 8 pt of Normal and has to be written. Left out, it would
         // bring the style's space back.
         EXPECT_EQ(d.blocks[1].spaceAfterPt, 0.0f);
         EXPECT_EQ(d.blocks[1].spaceBeforePt, 12.0f);
       }},
      {"alignment and flags", p("a", "<w:jc w:val=\"both\"/><w:keepNext/><w:widowControl w:val=\"0\"/>"), {"p:a"},
       [](const Document& d) {
         // Word's name for justified text is "both".
         EXPECT_EQ(d.blocks[0].align, "justify");
         EXPECT_TRUE(d.blocks[0].keepNext);
         // The flag is the reverse of Word's: widow control is on unless it is switched off, so
         // only the value 0 leaves a mark on the block.
         EXPECT_TRUE(d.blocks[0].noWidowControl);
       }},
      {"a text box holding only a line break keeps it, an empty one adds nothing",
       "<w:p><w:r><w:t>x</w:t><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox><w:txbxContent>"
       "<w:p><w:r><w:br/></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"
       "<w:p><w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox><w:txbxContent><w:p/>"
       "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>",
       {"p:x", "textbox:"},
       [](const Document& d) { EXPECT_EQ(outline(d.blocks[1].blocks), std::vector<std::string>{"p:\n"}); }},
  });
}

// An empty alignment shows the look of the block's style, so a left paragraph under a
// justified or centred Word style has to name its own.
TEST(BodyParagraphs, ALeftParagraphUnderAnAlignedStyleNamesItsAlignment) {
  // The first argument goes into the document defaults and the second into Normal. The style Plain
  // is not based on Normal, so it gets an alignment from the defaults but not from Normal.
  const auto sheet = [](std::string_view defaults, std::string_view normal) {
    return word_part("w:styles", "<w:docDefaults><w:pPrDefault><w:pPr>" + std::string(defaults) +
                                     "</w:pPr></w:pPrDefault></w:docDefaults><w:style w:type=\"paragraph\" "
                                     "w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr>" +
                                     std::string(normal) +
                                     "</w:pPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"Plain\">"
                                     "<w:name w:val=\"Plain\"/></w:style>");
  };
  const std::string both = "<w:jc w:val=\"both\"/>";
  // Each case brings its own styles part, because the result depends on the alignment of the body
  // style and not only on the paragraph.
  struct AlignCase {
    const char* name;
    std::string styles;
    std::string body;  // the last block is the one looked at
    const char* align;
  };
  // Under a justified Normal, "left" and "start" must both be named as left, and "end" as right.
  // Under a left style the same "left" gives an empty alignment, since nothing differs. In the
  // case with two paragraphs the first text is the longer one, so Normal sets the look of Body,
  // and the Plain paragraph has to name its left alignment against it.
  const AlignCase cases[] = {
      {"left under a justified style", sheet("", both), p("a", "<w:jc w:val=\"left\"/>"), "left"},
      {"start under a justified style", sheet("", both), p("a", "<w:jc w:val=\"start\"/>"), "left"},
      {"left under justified document defaults", sheet(both, ""), p("a", "<w:jc w:val=\"left\"/>"), "left"},
      {"left under a centred style", sheet("", "<w:jc w:val=\"center\"/>"), p("a", "<w:jc w:val=\"left\"/>"), "left"},
      {"an unaligned style among justified body text", sheet("", both),
       p("the longer text chooses Normal") + p("a", "<w:pStyle w:val=\"Plain\"/>"), "left"},
      {"end under a justified style", sheet("", both), p("a", "<w:jc w:val=\"end\"/>"), "right"},
      {"nothing of its own under a justified style", sheet("", both), p("a"), "justify"},
      {"left under a left style names nothing", sheet("", ""), p("a", "<w:jc w:val=\"left\"/>"), ""},
      {"right to left: the style's alignment stays", sheet("", both), p("a", "<w:bidi/><w:jc w:val=\"left\"/>"), ""},
  };
  for (const AlignCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Document d = import_body(c.body, {{"word/styles.xml", c.styles}});
    // back() on an empty list is undefined, so the test has to stop here if nothing was read.
    ASSERT_FALSE(d.blocks.empty());
    EXPECT_EQ(d.blocks.back().align, c.align);
  }
}

// Lists are built from neighbouring paragraphs of one numbering instance. The outline shows items
// without the list they belong to, so cases about joining and splitting also count the blocks.
TEST(BodyLists, NumberedParagraphsBecomeLists) {
  run_cases({
      {"one numbering, one ordered list", p("a", num(1)) + p("b", num(1)) + p("c", num(1)),
       {"item:a", "item:b", "item:c"},
       [](const Document& d) {
         // Three items in one block: with three lists of one item each the outline would read the
         // same.
         ASSERT_EQ(d.blocks.size(), 1u);
         EXPECT_TRUE(d.blocks[0].ordered);
         // A list that starts at 1 as usual has 0 here. Only another first number is stored, as
         // the 5 of the next case.
         EXPECT_EQ(d.blocks[0].start, 0);
         EXPECT_EQ(d.blocks[0].listFormat, "decimal");
       }},
      {"a list starting at 5", p("a", num(3)) + p("b", num(3)), {"item:a", "item:b"},
       [](const Document& d) { EXPECT_EQ(d.blocks[0].start, 5); }},
      {"different instances, different lists", p("a", num(1)) + p("b", num(4)), {"item:a", "item:b"},
       [](const Document& d) { EXPECT_EQ(d.blocks.size(), 2u); }},
      {"a plain paragraph splits a list", p("a", num(1)) + p("x") + p("b", num(1)), {"item:a", "p:x", "item:b"},
       [](const Document& d) { EXPECT_EQ(d.blocks.size(), 3u); }},
      {"numId 0 is no numbering", p("a", num(0)), {"p:a"}},
      {"an empty numbered paragraph stays an item: Word shows its number and counts it",
       p("a", num(1)) + p("", num(1)) + p("b", num(1)), {"item:a", "item:", "item:b"},
       [](const Document& d) { EXPECT_EQ(d.blocks.size(), 1u); }},
      {"an unknown numbering still makes a bulleted list", p("a", num(99)), {"item:a"},
       [](const Document& d) {
         // Instance 99 is not in the numbering part, so there is no format to read. The paragraph
         // still stays a list item, with bullets and an empty format.
         EXPECT_FALSE(d.blocks[0].ordered);
         EXPECT_EQ(d.blocks[0].listFormat, "");
       }},
      {"numbered headings the editor can number lose the number typed in",
       p("Intro", "<w:pStyle w:val=\"Heading1\"/>" + num(1)) + p("", "<w:pStyle w:val=\"Heading1\"/>" + num(1)),
       {"p:Intro", "p:"},
       [](const Document& d) {
         // The numbers move into the document's heading numbering, which has an entry for each of
         // the six heading styles. Nothing is lost for the user, so there is no note.
         EXPECT_TRUE(d.importNotes.empty());
         EXPECT_EQ(d.headingNumbers.size(), 6u);
       }},
      {"a numbered heading the editor cannot number carries its number as text",
       p("Intro", "<w:pStyle w:val=\"Heading1\"/>" + num(1, 1)) + p("", "<w:pStyle w:val=\"Heading1\"/>" + num(1, 1)),
       {"p:a) Intro", "p:b) "},
       [](const Document& d) {
         // Here the headings sit on the second list level, whose text is "%2)" in small letters.
         // The numbers become the typed text "a) " and "b) ", and the empty heading is counted as
         // well, so the note speaks of 2.
         ASSERT_EQ(d.importNotes.size(), 1u);
         EXPECT_TRUE(d.importNotes[0].starts_with("2 headings were numbered by Word")) << d.importNotes[0];
       }},
      {"a bulleted heading is a list item with its style", p("Point", "<w:pStyle w:val=\"Heading2\"/>" + num(2)),
       {"item:Point"}, [](const Document& d) { EXPECT_EQ(d.blocks[0].items[0].style, "Heading2"); }},
      {"a numbered quote keeps its marker as text", p("Said", "<w:pStyle w:val=\"Quote\"/>" + num(1)),
       {"p:1. Said"}, [](const Document& d) { EXPECT_TRUE(d.importNotes.empty()); }},
      {"hangs that differ within a level are counted",
       p("a", num(1) + "<w:ind w:left=\"720\" w:hanging=\"480\"/>") + p("b", num(1)) + p("c", num(1, 1)) +
           p("d", num(1, 1) + "<w:ind w:left=\"1440\" w:hanging=\"360\"/>"),
       {"item:a", "item:b", "item:c", "item:d"},
       [](const Document& d) {
         // 480 / 20 = 24 pt, the paragraph's own hang, against 18 pt set by its level.
         EXPECT_EQ(d.blocks[0].items[0].hangPt, 24.0f);
         // The 360 twentieths of the level are 18 pt, the default hang, so the item stores none.
         EXPECT_FALSE(d.blocks[0].items[1].hangPt.has_value());
         // An own hang of 18 pt is the default: the level's 24 pt stands, as on the item before.
         EXPECT_EQ(d.blocks[0].items[3].hangPt, 24.0f);
         // Only the first level is counted, where a hangs by 24 pt and b by 18 pt. On the second
         // level both items end at 24 pt, so they agree.
         ASSERT_EQ(d.importNotes.size(), 1u);
         EXPECT_TRUE(d.importNotes[0].starts_with("1 list item hung its marker differently")) << d.importNotes[0];
       }},
      {"own hang, indent and spacing of items",
       p("a", num(1) + "<w:ind w:left=\"1440\" w:hanging=\"540\"/><w:spacing w:after=\"60\"/>") +
           p("b", num(1, 1) + "<w:ind w:left=\"1440\"/><w:spacing w:after=\"0\"/>"),
       {"item:a", "item:b"},
       [](const Document& d) {
         const auto& items = d.blocks[0].items;
         // 540 / 20 = 27 pt.
         EXPECT_EQ(items[0].hangPt, 27.0f);
         // The indent is stored as the distance from the level's own: 1440 less the level's 720 is
         // 720 twentieths, or 36 pt.
         EXPECT_EQ(items[0].indentPt, 36.0f);
         EXPECT_FALSE(items[0].spaceAfterPt.has_value());
         // The 1440 of this paragraph is just what the second level has, so there is no difference
         // to store.
         EXPECT_FALSE(items[1].indentPt.has_value());
         // A space after of 0 is a value of its own and must not be taken for an absent one.
         EXPECT_EQ(items[1].spaceAfterPt, 0.0f);
       }},
      // Word's automatic space stands before and after the list, not between its items; an item
      // with a space of its own keeps it.
      {"automatic space around a list, none between its items",
       p("a", num(1) + "<w:spacing w:beforeAutospacing=\"1\" w:afterAutospacing=\"1\"/>") +
           p("b", num(1) + "<w:spacing w:beforeAutospacing=\"1\" w:afterAutospacing=\"1\"/>") +
           p("c", num(1) + "<w:spacing w:before=\"120\" w:beforeAutospacing=\"0\" w:afterAutospacing=\"1\"/>") +
           p("d", num(1) + "<w:spacing w:beforeAutospacing=\"1\" w:afterAutospacing=\"1\"/>") + p("after"),
       {"item:a", "item:b", "item:c", "item:d", "p:after"},
       [](const Document& d) {
         const auto& items = d.blocks[0].items;
         struct Want { std::size_t at; float before, after; };
         // An automatic space counts as 14 pt, but only before the first item and after the last.
         // Item c switches the automatic space before it off and sets 120 twentieths, so its 6 pt
         // stay inside the list. Each other side between two items is an explicit 0.
         for (const Want& w : {Want{0, 14, 0}, Want{1, 0, 0}, Want{2, 6, 0}, Want{3, 0, 14}}) {
           SCOPED_TRACE(w.at);
           EXPECT_EQ(items[w.at].spaceBeforePt.value_or(-1), w.before);
           EXPECT_EQ(items[w.at].spaceAfterPt.value_or(-1), w.after);
         }
       }},
  });
}

// Notes are listed by first use in the body, not by their number or place in the notes part.
// Footnotes and endnotes share one list.
TEST(BodyNotes, NotesComeInTheOrderOfTheirFirstReference) {
  // Each note has a case of its own: the separator is Word's line and no note, note 1 ends in an
  // empty paragraph, note 2 has a link and a run in the default size, and note 3 has a field
  // instruction beside its shown text.
  const std::string footnotes = word_part("w:footnotes", R"(
    <w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>
    <w:footnote w:id="1"><w:p><w:r><w:t>one a</w:t></w:r></w:p><w:p><w:r><w:t>one b</w:t></w:r></w:p><w:p/></w:footnote>
    <w:footnote w:id="2"><w:p><w:hyperlink r:id="rL"><w:r><w:rPr><w:sz w:val="22"/></w:rPr><w:t>two</w:t></w:r></w:hyperlink></w:p></w:footnote>
    <w:footnote w:id="3"><w:p><w:r><w:instrText>REF x</w:instrText><w:t>shown</w:t></w:r></w:p></w:footnote>)");
  const std::string endnotes = word_part("w:endnotes", R"(<w:endnote w:id="1"><w:p><w:r><w:t>end</w:t></w:r></w:p></w:endnote>)");
  // Relationship ids count only within one part. The link in the footnotes is found through the
  // footnotes' own table, which is why this goes in beside that part and not as the document's.
  const std::string rels = relationships(R"(<Relationship Id="rL" Type="h" Target="https://example.org/" TargetMode="External"/>)");
  // The body refers to footnote 2 first, then twice to footnote 1, to the separator, to the
  // endnote and, from inside an equation, to footnote 3.
  const std::string body =
      "<w:p><w:r><w:t>x</w:t></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r><w:r><w:t>y</w:t></w:r>"
      "<w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r>"
      "<w:r><w:footnoteReference w:id=\"-1\"/></w:r><w:r><w:endnoteReference w:id=\"1\"/></w:r>"
      "<m:oMath><w:r><w:footnoteReference w:id=\"3\"/></w:r></m:oMath></w:p>";
  const Document doc = import_body(body, {{"word/styles.xml", kStyles},
                                          {"word/footnotes.xml", footnotes},
                                          {"word/endnotes.xml", endnotes},
                                          {"word/_rels/footnotes.xml.rels", rels}});
  // Six references give four notes: the second one to footnote 1 adds nothing new, and the
  // separator is left out.
  ASSERT_EQ(doc.notes.size(), 4u);
  // The id is made of a prefix for the kind and Word's number. Footnote 1 and endnote 1 both exist
  // here, and without the prefix they would have the same id.
  EXPECT_EQ(doc.notes[0].id, "wf2");
  EXPECT_EQ(doc.notes[1].id, "wf1");
  EXPECT_EQ(doc.notes[2].id, "we1");
  EXPECT_EQ(doc.notes[2].kind, "end");
  // The equation adds no text of its own to the paragraph, but a note that is referred to inside
  // it must still come in.
  EXPECT_EQ(doc.notes[3].id, "wf3");
  // Paragraphs of a note are joined with a line break. The empty one at the end adds none.
  EXPECT_EQ(run_texts(doc.notes[1].runs), "one a\none b");
  EXPECT_EQ(doc.notes[0].runs[0].link, "https://example.org/");
  // The run sets 22 half points, which is the default size, so it has no size of its own in a note
  // either.
  EXPECT_EQ(doc.notes[0].runs[0].sizePt, 0.0f);
  EXPECT_EQ(run_texts(doc.notes[3].runs), "shown");
  std::vector<std::string> refs;
  for (const quelt::docx::Run& r : doc.blocks[0].runs) refs.push_back(r.noteId.empty() ? r.text : "[" + r.noteId + "]");
  // The reference to the separator leaves no run, and footnote 1 is shown once although two
  // references to it stand side by side.
  EXPECT_EQ(refs, (std::vector<std::string>{"x", "[wf2]", "y", "[wf1]", "[we1]", "[wf3]"}));
}

// Running out of budget is no error. The read succeeds, returns the blocks it has so far and sets
// cut_short, so the caller can still show the beginning of a large document.
TEST(BodyLoop, TheRecordBudgetEndsTheBodyWithWhatWasRead) {
  std::string body;
  for (int k = 0; k < 50; ++k) body += "<w:p><w:r><w:t>p" + std::to_string(k) + "</w:t></w:r></w:p>";
  const StyleSheet sheet = read_styles(std::nullopt, std::nullopt);
  NumberingDefs numbering = new_numbering_defs();
  NoteTable notes;
  // The inputs hold plain pointers to the style sheet, the numbering and the note table, so these
  // have to live until read_body has returned.
  BodyInputs inputs;
  inputs.path = "x.docx";
  inputs.sheet = &sheet;
  inputs.numbering = &numbering;
  inputs.notes = &notes;
  // Room for about ten of the 50 paragraphs, each counted as one block and one run.
  inputs.record_budget = 10 * (sizeof(Block) + sizeof(quelt::docx::Run));
  ImportCounts counts;
  auto result = read_body(document_xml(body), inputs, counts);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_TRUE(result->cut_short);
  // A range and not an exact number, because the texts and the moment of the check may move the
  // cut by a paragraph: 9, 10 or 11 blocks are accepted.
  ASSERT_GE(result->blocks.size(), 9u);
  EXPECT_LT(result->blocks.size(), 12u);
  EXPECT_EQ(run_texts(result->blocks[0].runs), "p0");

  // The same body with the full budget shows that the first read was cut by the budget and not by
  // anything in the text.
  inputs.record_budget = kMaxBodyRecordBytes;
  auto whole = read_body(document_xml(body), inputs, counts);
  ASSERT_TRUE(whole.has_value());
  EXPECT_FALSE(whole->cut_short);
  EXPECT_EQ(whole->blocks.size(), 50u);
}

// The budget charges what the records really hold: long texts count by their bytes, so the
// same number of paragraphs is cut when their texts are long and read whole when short.
TEST(BodyLoop, TheRecordBudgetCountsTheTextsHeld) {
  struct Case {
    std::size_t text_bytes;
    bool cut;
  };
  // The fixed size of the records for all 20 paragraphs, without their texts. It is the same in
  // each case, so only the length of the texts decides the result.
  const std::size_t records = 20 * (sizeof(Block) + sizeof(quelt::docx::Run));
  // The budget leaves 20 * 1024 = 20480 bytes for texts. 20 texts of 200 bytes take 4000 and fit,
  // while 20 of 4000 take 80000 and must be cut. If only the records were counted, the last case
  // would be read whole.
  for (const Case c : {Case{8, false}, Case{200, false}, Case{4000, true}}) {
    std::string body;
    for (int k = 0; k < 20; ++k) body += "<w:p><w:r><w:t>" + std::string(c.text_bytes, 'a' + k % 26) + "</w:t></w:r></w:p>";
    const StyleSheet sheet = read_styles(std::nullopt, std::nullopt);
    NumberingDefs numbering = new_numbering_defs();
    NoteTable notes;
    BodyInputs inputs;
    inputs.path = "x.docx";
    inputs.sheet = &sheet;
    inputs.numbering = &numbering;
    inputs.notes = &notes;
    // Room for the records and 20 texts of 1 KiB.
    inputs.record_budget = records + 20 * 1024;
    ImportCounts counts;
    auto result = read_body(document_xml(body), inputs, counts);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->cut_short, c.cut) << c.text_bytes;
    if (c.cut) EXPECT_LT(result->blocks.size(), 20u) << c.text_bytes;
    else EXPECT_EQ(result->blocks.size(), 20u) << c.text_bytes;
  }
}

// The box stands inside a table cell but comes out as a block of the body. It has to wait until
// the table is closed, and then follows the paragraph "after" instead of pushing in between the
// table and that paragraph.
TEST(BodyTextBoxes, ATextBoxInACellFollowsTheFirstParagraphAfterTheTable) {
  const std::string box =
      "<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox><w:txbxContent><w:p><w:r>"
      "<w:t>boxed</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
  const Document doc = styled("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r>" + box +
                              "</w:p></w:tc></w:tr></w:tbl>" + p("after") + p("later"));
  EXPECT_EQ(outline(doc.blocks), (std::vector<std::string>{"table:", "p:after", "textbox:", "p:later"}));
  // The styles' space after makes the cell a paragraph block.
  const Cell& cell = doc.blocks[0].rows[0][0];
  // The box must leave nothing behind in the cell: one paragraph remains there, with the cell's
  // own text only.
  ASSERT_EQ(cell.blocks.size(), 1u);
  EXPECT_EQ(run_texts(cell.blocks[0].runs), "cell");
}

// Word spaces list items as paragraphs: between an item and a paragraph of its style, empty or
// not, the side of each that asks for contextual spacing has none; an item with no space after
// set anywhere has none, not the page's gap between items.
TEST(ImportBody, ListItemsSpacedAsWordParagraphs) {
  // Normal has 6 pt on both sides. ListParagraph inherits them and asks for contextual spacing,
  // while Bare is based on nothing and there are no document defaults, so no space is set for it
  // anywhere.
  const std::string styles = word_part("w:styles",
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>)"
      R"(<w:pPr><w:spacing w:before="120" w:after="120"/></w:pPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/><w:basedOn w:val="Normal"/>)"
      R"(<w:pPr><w:contextualSpacing/></w:pPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Bare"><w:name w:val="Bare"/></w:style>)");
  const std::string numbering = word_part("w:numbering",
      R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/>)"
      R"(<w:lvlText w:val="-"/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num>)");
  // The last argument goes in after the numbering, among the paragraph's own properties, so a case
  // can switch off there what the style asks for.
  const auto item = [](std::string_view text, std::string_view style = "ListParagraph", std::string_view more = "") {
    return R"(<w:p><w:pPr><w:pStyle w:val=")" + std::string(style) +
           R"("/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>)" + std::string(more) +
           "</w:pPr><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
  };
  // An empty text gives a paragraph with no run, which must count as a neighbour for the spacing
  // just like one with text.
  const auto para = [](std::string_view text, std::string_view style) {
    return R"(<w:p><w:pPr><w:pStyle w:val=")" + std::string(style) + R"("/></w:pPr>)" +
           (text.empty() ? std::string() : "<w:r><w:t>" + std::string(text) + "</w:t></w:r>") + "</w:p>";
  };
  // A side's space: -1 when absent (a paragraph then has its style's); blocks are numbered in order, items as "list index.item".
  struct Side { std::size_t block; int item; float before, after; };
  struct Case { const char* name; std::string body; std::vector<Side> want; };
  // In the first case the empty paragraph splits the items into two lists, yet the sides that face
  // each other are all 0 and the outer ones stay absent. In the fourth, x gives up its space while
  // the item, which does not ask, keeps 120 / 20 = 6 pt on both sides. With Bare, each item has an
  // explicit 0 after it.
  const std::vector<Case> cases = {
      {"an empty paragraph of the style between items", item("a") + para("", "ListParagraph") + item("b"),
       {{0, 0, -1, 0}, {1, -1, 0, 0}, {2, 0, 0, -1}}},
      {"a paragraph of the style before and after a list", para("x", "ListParagraph") + item("a") + para("y", "ListParagraph"),
       {{0, -1, -1, 0}, {1, 0, 0, 0}, {2, -1, 0, -1}}},
      {"a paragraph of another style keeps its space", item("a") + para("x", "Normal") + item("b"),
       {{0, 0, -1, -1}, {1, -1, -1, -1}, {2, 0, -1, -1}}},
      {"an item that does not ask keeps its own",
       para("x", "ListParagraph") + item("a", "ListParagraph", R"(<w:contextualSpacing w:val="0"/>)"),
       {{0, -1, -1, 0}, {1, 0, 6, 6}}},
      {"no space after set anywhere", item("a", "Bare") + item("b", "Bare"), {{0, 0, -1, 0}, {0, 1, -1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Document d = import_body(c.body, {{"word/styles.xml", styles}, {"word/numbering.xml", numbering}});
    // Only the sides listed in a case are looked at, so blocks and items that are not named there
    // go unchecked.
    for (const Side& w : c.want) {
      SCOPED_TRACE(std::to_string(w.block) + "." + std::to_string(w.item));
      ASSERT_LT(w.block, d.blocks.size());
      const Block& b = d.blocks[w.block];
      // A negative item number means the block itself is a paragraph. This has to be settled
      // before the number is turned into an unsigned index below.
      if (w.item < 0) {
        EXPECT_EQ(b.kind, "p");
        EXPECT_EQ(b.spaceBeforePt.value_or(-1), w.before);
        EXPECT_EQ(b.spaceAfterPt.value_or(-1), w.after);
      } else {
        ASSERT_EQ(b.kind, "list");
        // Stops the test before the two lines below would read past the end of the items.
        ASSERT_LT(static_cast<std::size_t>(w.item), b.items.size());
        EXPECT_EQ(b.items[w.item].spaceBeforePt.value_or(-1), w.before);
        EXPECT_EQ(b.items[w.item].spaceAfterPt.value_or(-1), w.after);
      }
    }
  }
}
