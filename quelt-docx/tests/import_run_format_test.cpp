// TextRun formatting resolved from its layers, and merging of runs into a paragraph.
#include "import/run_format.hpp"

#include <gtest/gtest.h>

#include <string>

#include "import/state.hpp"
#include "xml/reader.hpp"

using namespace quelt::docx;
// Inside a fixture "TextRun" names the test's own member.
using TextRun = quelt::docx::Run;

namespace {

// Wraps the given elements in a w:rPr and hands every start or empty element to read_run_prop, the
// wrapper itself included, until the reader reports Eof. Text and end tags are passed over, so a
// property has to show itself in its opening tag. char_style is set directly because it is not
// parsed from the XML here.
OwnRunProps own_of(const std::string& inner, std::string char_style = "") {
  const std::string xml = "<w:rPr>" + inner + "</w:rPr>";
  OwnRunProps own;
  own.char_style = std::move(char_style);
  XmlReader reader(xml);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) read_run_prop(e, own);
  }
  return own;
}

// The minor face is the one the document defaults in test_sheet refer to, so Calibri becomes the
// body font. The major face has a different name, so that a major reference cannot be mistaken for
// the body font and dropped.
const std::string kTheme =
    R"(<a:theme><a:majorFont><a:latin typeface="Major Face"/></a:majorFont>)"
    R"(<a:minorFont><a:latin typeface="Calibri"/></a:minorFont></a:theme>)";

// Normal is the default paragraph style and sets nothing, so a run under it shows the document
// defaults alone: 22 half-points, or 11 pt, in the minor theme face. Red colours body text,
// Heading1 adds bold, 16 pt and a colour, and the two character styles give the link and heading
// cases something to inherit.
StyleSheet test_sheet() {
  const std::string styles =
      R"(<w:styles><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme="minorHAnsi"/><w:sz w:val="22"/>)"
      R"(</w:rPr></w:rPrDefault></w:docDefaults>)"
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Red"><w:name w:val="Red text"/><w:rPr><w:color w:val="FF0000"/></w:rPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/>)"
      R"(<w:rPr><w:b/><w:sz w:val="32"/><w:color w:val="2F5496"/></w:rPr></w:style>)"
      R"(<w:style w:type="character" w:styleId="Hyperlink"><w:name w:val="Hyperlink"/>)"
      R"(<w:rPr><w:color w:val="0563C1"/><w:u w:val="single"/></w:rPr></w:style>)"
      R"(<w:style w:type="character" w:styleId="Strong"><w:name w:val="Strong"/><w:rPr><w:b/></w:rPr></w:style>)"
      R"(</w:styles>)";
  return read_styles(styles, kTheme);
}

// Starts from new_run and sets only the text, so two of these runs look the same and any
// difference a test sees comes from the field it changed.
TextRun text_run(std::string text) {
  TextRun r = new_run();
  r.text = std::move(text);
  return r;
}

}  // namespace

// The document language lives outside the fixture, so it is cleared on both sides of a test;
// otherwise one set by DocumentLanguageDecides would reach the tests after it. With the empty
// language, runs are compared with en-US, as the first case of the table shows.
class RunFormatTest : public ::testing::Test {
 protected:
  void SetUp() override { set_document_language(""); }
  void TearDown() override { set_document_language(""); }
  StyleSheet sheet = test_sheet();
  // Computed from sheet, so it must stay declared after it: members are initialised in declaration
  // order.
  BodyDefaults defaults = default_font_and_size(sheet);
};

// The size is 22 half-points halved, and the font is the minorHAnsi reference followed into the
// theme. The table below relies on both values, because a run that matches them reports no font or
// size of its own.
TEST_F(RunFormatTest, BodyDefaultsFromTheSheet) {
  EXPECT_EQ(defaults.font, "Calibri");
  EXPECT_EQ(defaults.size_pt, 11.0f);
}

TEST_F(RunFormatTest, ResolvedFieldsTable) {
  struct Case {
    const char* what;
    // An empty id stands for the default paragraph style, here Normal.
    std::string para_style;
    OwnRunProps own;
    // True when the run sits inside a hyperlink, where the look of the Hyperlink character style
    // is left out of the run.
    bool in_link;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they see only
    // the resolved run.
    void (*check)(const TextRun&);
  } cases[] = {
      {"language equal but for case", "", own_of(R"(<w:lang w:val="EN-us"/>)"), false,
       [](const TextRun& r) { EXPECT_EQ(r.lang, ""); }},
      {"other language kept", "", own_of(R"(<w:lang w:val="fr-FR"/>)"), false,
       [](const TextRun& r) { EXPECT_EQ(r.lang, "fr-FR"); }},
      {"major theme font", "", own_of(R"(<w:rFonts w:asciiTheme="majorHAnsi"/>)"), false,
       [](const TextRun& r) { EXPECT_EQ(r.font, "Major Face"); }},
      {"body font left out, any case", "", own_of(R"(<w:rFonts w:ascii="CALIBRI"/>)"), false,
       [](const TextRun& r) { EXPECT_EQ(r.font, ""); }},
      {"auto colour", "", own_of(R"(<w:color w:val="auto"/>)"), false, [](const TextRun& r) { EXPECT_EQ(r.color, ""); }},
      {"black colour", "", own_of(R"(<w:color w:val="000000"/>)"), false,
       [](const TextRun& r) { EXPECT_EQ(r.color, ""); }},
      {"caps beat small caps", "", own_of("<w:caps/><w:smallCaps/>"), false,
       [](const TextRun& r) {
         // Both elements are on in the run's own properties, yet only one flag may come out.
         EXPECT_TRUE(r.caps);
         EXPECT_FALSE(r.smallCaps);
       }},
      {"small caps alone", "", own_of("<w:smallCaps/>"), false, [](const TextRun& r) { EXPECT_TRUE(r.smallCaps); }},
      {"size within 0.01 of the body", "", own_of(R"(<w:sz w:val="22.01"/>)"), false,
       [](const TextRun& r) { EXPECT_EQ(r.sizePt, 0.0f); }},
      {"size of its own", "", own_of(R"(<w:sz w:val="21"/>)"), false,
       [](const TextRun& r) { EXPECT_EQ(r.sizePt, 10.5f); }},
      {"heading style's look stays with the block", "Heading1", own_of(""), false,
       [](const TextRun& r) {
         // Heading1 sets bold, 16 pt and 2F5496, but none of it is repeated on the run. A size of
         // 0 and an empty colour mean that the run has nothing of its own to add.
         EXPECT_FALSE(r.b);
         EXPECT_EQ(r.sizePt, 0.0f);
         EXPECT_EQ(r.color, "");
       }},
      {"heading run keeps its character style", "Heading1", own_of("", "Strong"), false,
       [](const TextRun& r) { EXPECT_TRUE(r.b); }},
      {"body paragraph style colour", "Red", own_of(""), false, [](const TextRun& r) { EXPECT_EQ(r.color, "FF0000"); }},
      {"black over a coloured style stays black", "Red", own_of(R"(<w:color w:val="000000"/>)"), false,
       [](const TextRun& r) { EXPECT_EQ(r.color, "000000"); }},
      {"automatic over a coloured style is black", "Red", own_of(R"(<w:color w:val="auto"/>)"), false,
       [](const TextRun& r) { EXPECT_EQ(r.color, "000000"); }},
      {"black in a coloured heading stays black", "Heading1", own_of(R"(<w:color w:val="000000"/>)"), false,
       [](const TextRun& r) { EXPECT_EQ(r.color, "000000"); }},
      {"black over an uncoloured style needs no colour", "", own_of(R"(<w:color w:val="000000"/>)"), false,
       [](const TextRun& r) { EXPECT_EQ(r.color, ""); }},
      {"a link's own black stays", "", own_of(R"(<w:color w:val="000000"/>)", "Hyperlink"), true,
       [](const TextRun& r) { EXPECT_EQ(r.color, "000000"); }},
      {"hyperlink style outside a link", "", own_of("", "Hyperlink"), false,
       [](const TextRun& r) {
         // Nothing else supplies the link look here, so the run has to carry the style's colour
         // and underline itself.
         EXPECT_EQ(r.color, "0563C1");
         EXPECT_TRUE(r.u);
       }},
      {"hyperlink style inside a link", "", own_of("", "Hyperlink"), true,
       [](const TextRun& r) {
         // Same style as in the case before, but in_link is true: colour and underline are both
         // left out.
         EXPECT_EQ(r.color, "");
         EXPECT_FALSE(r.u);
       }},
      {"own underline inside a link", "", own_of(R"(<w:u/><w:color w:val="00ff00"/>)", "Hyperlink"), true,
       [](const TextRun& r) {
         // What the run sets itself survives in a link, even with the Hyperlink style on it. A w:u
         // without a value counts as on, and the colour comes back in upper case.
         EXPECT_TRUE(r.u);
         EXPECT_EQ(r.color, "00FF00");
       }},
      {"superscript", "", own_of(R"(<w:vertAlign w:val="superscript"/>)"), false,
       [](const TextRun& r) { EXPECT_TRUE(r.sup); }},
      {"highlight off", "", own_of(R"(<w:highlight w:val="none"/>)"), false,
       [](const TextRun& r) { EXPECT_EQ(r.highlight, ""); }},
      {"own kept tokens joined", "", own_of("<w:dstrike/><w:kern w:val=\"16\"/>"), false,
       [](const TextRun& r) { EXPECT_EQ(r.kept, "dstrike;kern=16"); }},
      // Word sets right-to-left and complex-script runs in their complex-script properties.
      {"right-to-left run takes szCs, bCs, iCs and the cs face", "",
       own_of(R"(<w:rFonts w:ascii="Times New Roman" w:cs="Noto Naskh Arabic"/><w:b/><w:iCs/><w:sz w:val="20"/><w:szCs w:val="30"/><w:rtl/>)"), false,
       [](const TextRun& r) {
         // The size is szCs 30 halved, not sz 20. Bold stays off because w:b speaks for Latin text
         // only and there is no bCs, while iCs alone turns italic on. The cs face and iCs appear a
         // second time as tokens in kept.
         EXPECT_EQ(r.sizePt, 15.0f);
         EXPECT_FALSE(r.b);
         EXPECT_TRUE(r.i);
         EXPECT_EQ(r.font, "Noto Naskh Arabic");
         EXPECT_TRUE(r.rtl);
         EXPECT_EQ(r.kept, "rFonts=cs:Noto Naskh Arabic;iCs");
       }},
      {"w:cs marks a complex-script run too", "", own_of(R"(<w:bCs/><w:sz w:val="20"/><w:szCs w:val="28"/><w:cs/>)"), false,
       [](const TextRun& r) {
         // The w:cs element picks the complex-script properties without w:rtl: 28 half-points give
         // 14 pt, where sz would have given 10, and bCs gives bold.
         EXPECT_EQ(r.sizePt, 14.0f);
         EXPECT_TRUE(r.b);
       }},
      {"left-to-right run keeps sz and b", "",
       own_of(R"(<w:rFonts w:ascii="Cambria" w:cs="Noto Naskh Arabic"/><w:b/><w:sz w:val="20"/><w:szCs w:val="30"/>)"), false,
       [](const TextRun& r) {
         // With neither w:rtl nor w:cs, the complex-script values are present but ignored: 20
         // half-points give 10 pt, in the ascii face.
         EXPECT_EQ(r.sizePt, 10.0f);
         EXPECT_TRUE(r.b);
         EXPECT_EQ(r.font, "Cambria");
       }},
      {"right-to-left run without szCs or a cs face keeps sz and its face", "", own_of(R"(<w:rFonts w:ascii="Cambria"/><w:sz w:val="26"/><w:rtl/>)"), false,
       [](const TextRun& r) {
         // Each complex-script property falls back to its Latin partner when absent, so 26
         // half-points give 13 pt in Cambria.
         EXPECT_EQ(r.sizePt, 13.0f);
         EXPECT_EQ(r.font, "Cambria");
       }},
      {"notes pass an id no style has: Body from the defaults", std::string(1, '\0'), own_of(""), false,
       [](const TextRun& r) {
         // The id is one NUL character, which is not the empty string and so does not select the
         // default paragraph style. Font and size then equal the body's and are left out.
         EXPECT_EQ(r.font, "");
         EXPECT_EQ(r.sizePt, 0.0f);
       }},
  };
  for (const auto& c : cases) {
    // The checks run inside lambdas shared by one loop, so a failure needs the case name attached
    // to be found.
    SCOPED_TRACE(c.what);
    c.check(resolve_run_format(sheet, c.para_style, c.own, c.in_link, defaults));
  }
}

// No w:sz appears in this sheet, only a szCs on Normal, so the Latin and complex-script sizes of
// the same paragraph differ: 10 pt by fallback against 30 half-points, or 15 pt.
TEST_F(RunFormatTest, ComplexScriptSizeFromTheParagraphStyle) {
  const std::string styles =
      R"(<w:styles><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:cs="Traditional Arabic"/>)"
      R"(</w:rPr></w:rPrDefault></w:docDefaults>)"
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:rPr><w:szCs w:val="30"/></w:rPr></w:style>)"
      R"(</w:styles>)";
  const StyleSheet arabic = read_styles(styles, kTheme);
  const BodyDefaults body = default_font_and_size(arabic);
  EXPECT_EQ(body.size_pt, 10.0f);
  // Compared with the Latin body size of 10, the 15 pt differs and must stay on the run. The cs
  // face of the document defaults differs from the body font too, so it is reported as well.
  const TextRun rtl = resolve_run_format(arabic, "Normal", own_of("<w:rtl/>"), false, body);
  EXPECT_EQ(rtl.sizePt, 15.0f);
  EXPECT_EQ(rtl.font, "Traditional Arabic");
  // The Body class carrying Normal's look carries its Latin size only.
  EXPECT_EQ(resolve_run_format(arabic, "Normal", own_of("<w:rtl/>"), false, body, "Normal").sizePt, 15.0f);
  // A Latin run of the same paragraph resolves to 10 pt, which the body already has, so nothing is
  // left to write.
  EXPECT_EQ(resolve_run_format(arabic, "Normal", own_of(""), false, body, "Normal").sizePt, 0.0f);
  const TextRun latin = resolve_run_format(arabic, "Normal", own_of(""), false, body);
  EXPECT_EQ(latin.sizePt, 0.0f);
  EXPECT_EQ(latin.font, "");
}

TEST_F(RunFormatTest, BodySizeComparison) {
  // The body size is taken from the argument and not worked out again from the sheet, whose own
  // answer is 11. So 20.01 half-points, 10.005 pt, fall within 0.01 of it and vanish, while 21
  // give 10.5 and stay.
  BodyDefaults ten{"Calibri", 10.0f};
  EXPECT_EQ(resolve_run_format(sheet, "", own_of(R"(<w:sz w:val="20.01"/>)"), false, ten).sizePt, 0.0f);
  EXPECT_EQ(resolve_run_format(sheet, "", own_of(R"(<w:sz w:val="21"/>)"), false, ten).sizePt, 10.5f);
}

// The language compared with is the one set last, so en-US, left out under the empty language, is
// now reported, and de-de is dropped since case does not count.
TEST_F(RunFormatTest, DocumentLanguageDecides) {
  set_document_language("de-DE");
  EXPECT_EQ(resolve_run_format(sheet, "", own_of(R"(<w:lang w:val="en-US"/>)"), false, defaults).lang, "en-US");
  EXPECT_EQ(resolve_run_format(sheet, "", own_of(R"(<w:lang w:val="de-de"/>)"), false, defaults).lang, "");
}

TEST(PushRunMerging, JoinsOnlyPlainTextRunsThatLookTheSame) {
  std::vector<TextRun> runs;
  push_run_merging(runs, text_run("a"));
  push_run_merging(runs, text_run("b"));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "ab");

  TextRun bigger = text_run("c");
  // Merging compares sizes exactly, unlike the 0.01 allowed against the body size: 11 and 11.0001
  // stay two runs.
  bigger.sizePt = 11.0f;
  TextRun slightly = text_run("d");
  slightly.sizePt = 11.0001f;
  push_run_merging(runs, bigger);
  push_run_merging(runs, slightly);
  EXPECT_EQ(runs.size(), 3u);

  TextRun br = new_run();
  // A break closes the run before it and does not take in the text after it, so the break and "e"
  // add two runs.
  br.br = true;
  push_run_merging(runs, br);
  push_run_merging(runs, text_run("e"));
  EXPECT_EQ(runs.size(), 5u);

  // A note reference joins neither the run before it nor the run after it.
  TextRun note = text_run("1");
  note.noteId = "wf1";
  push_run_merging(runs, note);
  push_run_merging(runs, text_run("f"));
  ASSERT_EQ(runs.size(), 7u);
  // By now the list holds ab, c, d, the break, e, the note and f, which puts the note at index 5.
  EXPECT_EQ(runs[5].noteId, "wf1");

  struct Case {
    const char* what;
    // Changes the new run only; the run already in the list stays plain, so a single differing
    // field on the newcomer must be enough to keep them apart.
    void (*change)(TextRun&);
  } apart[] = {
      {"change", [](TextRun& r) { r.change = "c1"; }},
      {"comments", [](TextRun& r) { r.comments = {"wc1"}; }},
      {"mark", [](TextRun& r) { r.mark = "bm"; }},
      {"field code on the new run", [](TextRun& r) { r.fldCode = "PAGE"; }},
      {"content control properties on the new run", [](TextRun& r) { r.sdtPr = "<w:sdtPr/>"; }},
      {"link", [](TextRun& r) { r.link = "https://example.org"; }},
      {"kept", [](TextRun& r) { r.kept = "dstrike"; }},
      {"picture", [](TextRun& r) { r.picture = Picture{}; }},
      {"cite", [](TextRun& r) { r.cite = "item1"; }},
  };
  for (const auto& c : apart) {
    // A fresh list per case, so a size of 1 can only mean that "y" was joined to "x" in spite of
    // the changed field.
    std::vector<TextRun> list{text_run("x")};
    TextRun next = text_run("y");
    c.change(next);
    push_run_merging(list, next);
    EXPECT_EQ(list.size(), 2u) << c.what;
  }
}
