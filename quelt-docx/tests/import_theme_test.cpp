// Theme colours of Word's properties: tints and shades as Word works them out, the colour
// mapping of the settings, the theme over a stale explicit colour, and the colours of runs,
// cells, borders and kept table styles through an import, a save and an import again.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "export/export.hpp"
#include "import/theme.hpp"
#include "shape/shape.hpp"
#include "import_test_support.hpp"

using namespace quelt::docx;
using namespace quelt::test;

namespace {

// Both themes built by hand in these tests bind their `a:` prefix to this namespace, so the reader
// meets the elements under the name that DrawingML gives them.
constexpr const char* kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";

// A scheme unlike the stock one: accent1 green, dk2 navy, lt2 parchment.
std::string theme_xml() {
  // The two system colours hold their value in `lastClr`, while `val` is a word such as
  // `windowText`; text1 is expected to read 000000, so the value has to come from `lastClr`. The
  // expected colours further down are worked out from these slots, and the save test compares the
  // written theme part with this string byte for byte, so changing one slot moves many
  // expectations at once.
  return std::string(R"(<a:theme xmlns:a=")") + kDrawingNs + R"(" name="Other"><a:themeElements><a:clrScheme name="Other">)" +
         R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
         R"(<a:dk2><a:srgbClr val="1F497D"/></a:dk2><a:lt2><a:srgbClr val="EEECE1"/></a:lt2>)"
         R"(<a:accent1><a:srgbClr val="1F6E43"/></a:accent1><a:accent2><a:srgbClr val="C0504D"/></a:accent2>)"
         R"(<a:accent3><a:srgbClr val="9BBB59"/></a:accent3><a:accent4><a:srgbClr val="8064A2"/></a:accent4>)"
         R"(<a:accent5><a:srgbClr val="4BACC6"/></a:accent5><a:accent6><a:srgbClr val="F79646"/></a:accent6>)"
         R"(<a:hlink><a:srgbClr val="0000FF"/></a:hlink><a:folHlink><a:srgbClr val="800080"/></a:folHlink>)"
         R"(</a:clrScheme></a:themeElements></a:theme>)";
}

// A null pointer stands for an absent attribute. It has to be caught here, because building a
// string_view from a null pointer is undefined.
std::optional<std::string_view> opt(const char* s) { return s ? std::optional<std::string_view>(s) : std::nullopt; }

}  // namespace

// Checks the arithmetic that the other tests rest on. Black shows the tint: A6 is 166 and 255 -
// 166 = 89, which is 59 in hex. White shows the shade: its channels go straight down to 1A. For
// other colours the lightness moves, and the channels are not scaled one by one: 4F81BD at shade
// 80 would then have a red of 79 * 128 / 255, about 40 or 28 in hex, while 24 is expected.
TEST(ThemeColours, TintsAndShadesComeOutAsWordWritesThem) {
  // A null `tint` or `shade` means that the attribute is missing, which differs from one that is
  // there but unreadable. In the last row `G1` is no hex number and `3` has a single digit; both
  // count as unreadable and leave the colour unchanged. The row before it shows that the result is
  // in upper case even when there is nothing to work out.
  struct Case {
    const char* hex;
    const char* tint;
    const char* shade;
    const char* want;
  };
  // Each `want` is the value Word wrote beside these theme attributes in files of the corpus.
  const Case cases[] = {
      {"FFFFFF", nullptr, "1A", "1A1A1A"}, {"000000", "A6", nullptr, "595959"}, {"000000", "D8", nullptr, "272727"},
      {"000000", "BF", nullptr, "404040"}, {"4F81BD", "33", nullptr, "DBE5F1"}, {"4472C4", "33", nullptr, "D9E2F3"},
      {"4F81BD", nullptr, "80", "244061"}, {"4472C4", nullptr, "BF", "2F5496"}, {"C0504D", "7F", nullptr, "DFA7A6"},
      // Nothing to work out, or nothing readable: the colour as it is.
      {"4472c4", nullptr, nullptr, "4472C4"}, {"4472C4", "G1", "3", "4472C4"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tint_shade_colour(c.hex, opt(c.tint), opt(c.shade)), c.want) << c.hex << " " << (c.tint ? c.tint : "-") << " "
                                                                            << (c.shade ? c.shade : "-");
}

// A scheme of many other children keeps its twelve slots and a few custom colours, and
// the slots read as written.
TEST(ThemeColours, ASchemeOfManyOtherChildrenKeepsTwelveSlots) {
  std::string xml = std::string(R"(<a:theme xmlns:a=")") + kDrawingNs + R"("><a:themeElements><a:clrScheme name="Many">)";
  // These children stand ahead of accent1, so a reader that simply stopped storing colours at its
  // cap would not get to the slot that matters; the check on accent1 below catches that. The
  // number in each name keeps two children from sharing one entry.
  for (int i = 0; i < 40000; ++i) xml += "<a:x" + std::to_string(i) + R"(><a:srgbClr val="123456"/></a:x)" + std::to_string(i) + ">";
  xml += R"(<a:accent1><a:srgbClr val="1F6E43"/></a:accent1></a:clrScheme></a:themeElements></a:theme>)";
  const WordTheme theme = read_word_theme(xml, std::nullopt);
  // Equal, not just below: the custom colours fill the room that is left up to the cap and go no
  // further.
  EXPECT_EQ(theme.scheme.size(), kMaxSchemeColours);
  EXPECT_EQ(theme_colour(theme, "accent1", std::nullopt, std::nullopt), std::optional<std::string>("1F6E43"));
}

// Each name is looked up twice: `plain` has no settings, so text1 falls to dk1 and background1 to
// lt1, and `swapped` crosses them. No tint or shade is passed, so a failure points at the handling
// of names and not at the arithmetic.
TEST(ThemeColours, NamesGoThroughTheSettingsMapping) {
  const std::string theme = theme_xml();
  const WordTheme plain = read_word_theme(theme, std::nullopt);
  // A dark page: the settings swap text and background.
  const WordTheme swapped = read_word_theme(
      theme, R"(<w:settings xmlns:w="w"><w:clrSchemeMapping w:bg1="dark1" w:t1="light1" w:bg2="dark2" w:t2="light2" )"
             R"(w:accent1="accent2" w:hyperlink="bogus"/></w:settings>)");
  struct Case {
    const char* name;
    std::optional<std::string> plain, swapped;
  };
  // Traced for text1 under `swapped`: `w:t1` says light1, light1 is the lt1 slot, and its
  // `lastClr` is FFFFFF. dark2 names a slot directly and skips the mapping, so it stays 1F497D in
  // both columns. The mapping sends accent1 to accent2, C0504D. The target `bogus` is ignored, and
  // hyperlink keeps its own slot. `none` and accent9 match no slot and give no colour, which is
  // not the same as black.
  const Case cases[] = {
      {"text1", "000000", "FFFFFF"},   {"background1", "FFFFFF", "000000"}, {"text2", "1F497D", "EEECE1"},
      {"background2", "EEECE1", "1F497D"}, {"dark2", "1F497D", "1F497D"},    {"accent1", "1F6E43", "C0504D"},
      {"hyperlink", "0000FF", "0000FF"}, {"followedHyperlink", "800080", "800080"},
      {"none", std::nullopt, std::nullopt}, {"accent9", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(theme_colour(plain, c.name, std::nullopt, std::nullopt), c.plain) << c.name;
    EXPECT_EQ(theme_colour(swapped, c.name, std::nullopt, std::nullopt), c.swapped) << c.name;
  }
  // No theme part: the stock scheme.
  EXPECT_EQ(theme_colour(read_word_theme(std::nullopt, std::nullopt), "accent1", std::nullopt, std::nullopt), "4472C4");
}

// The mapping is the settings' w:clrSchemeMapping element as the XML reader sees it.
TEST(ThemeColours, TheMappingIsFoundAsTheReaderSeesIt) {
  // In the test theme text1 is 000000 without a mapping and FFFFFF once `w:t1` is light1, so the
  // wanted colour alone tells whether the element was found. The commented-out element of the
  // fifth case says dark2, which would give 1F497D, so taking it by mistake cannot pass by luck.
  // The fragments do not declare the `w` prefix, and the mapping is still expected to be found.
  struct Case {
    const char* name;
    const char* settings;
    const char* text1;
  };
  const Case cases[] = {
      {"an empty tag", R"(<w:settings><w:clrSchemeMapping w:t1="light1"/></w:settings>)", "FFFFFF"},
      {"an open tag, single quotes, other attributes first",
       R"(<w:settings><w:zoom w:percent="100"/><w:clrSchemeMapping w:bg1 = 'dark1' w:t1='light1'></w:clrSchemeMapping></w:settings>)",
       "FFFFFF"},
      {"in a comment it is none",
       R"(<w:settings><!-- <w:clrSchemeMapping w:t1="light1"/> --></w:settings>)", "000000"},
      {"in CDATA it is none", R"(<w:settings><w:x><![CDATA[<w:clrSchemeMapping w:t1="light1"/>]]></w:x></w:settings>)",
       "000000"},
      {"after one in a comment the element counts",
       R"(<w:settings><!-- <w:clrSchemeMapping w:t1="dark2"/> --><w:clrSchemeMapping w:t1="light1"/></w:settings>)",
       "FFFFFF"},
      {"a name that only starts alike is none",
       R"(<w:settings><w:clrSchemeMappingX w:t1="light1"/></w:settings>)", "000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(theme_colour(read_word_theme(theme_xml(), c.settings), "text1", std::nullopt, std::nullopt),
              std::optional<std::string>(c.text1))
        << c.name;
}

// The result is compared as a whole string, so the order of attributes and whatever has no theme
// name must come through unchanged. An attribute that is there gets its new value in place; a
// missing one, such as the colour of the top border, is added after the others. Which attribute
// holds the colour depends on the element: `w:val` on `w:color`, `w:color` on a border, and both
// `w:color` and `w:fill` on a shading.
TEST(ThemeColours, AKeptStyleGetsItsWorkedColoursBesideTheThemeNames) {
  const WordTheme theme = read_word_theme(theme_xml(), std::nullopt);
  // For accent1 1F6E43 at shade BF, 191 / 255 scales 31, 110 and 67 to 23, 82 and 50, which is
  // 175232. At tint 33 the lightness goes from 0.276 to 0.276 * 0.2 + 0.8 = 0.855 with hue and
  // saturation kept, which gives C5EED8. The red of the first row has no theme name and must stay
  // FF0000.
  const std::string xml =
      R"(<w:style w:type="table" w:styleId="T"><w:rPr><w:color w:val="ED7D31" w:themeColor="accent1" w:themeShade="BF"/></w:rPr>)"
      R"(<w:tcPr><w:tcBorders><w:top w:val="single" w:sz="4" w:themeColor="text2"/></w:tcBorders>)"
      R"(<w:shd w:val="pct20" w:color="auto" w:themeColor="accent4" w:fill="D9E2F3" w:themeFill="accent1" w:themeFillTint="33"/></w:tcPr>)"
      R"(<w:tblStylePr w:type="firstRow"><w:rPr><w:color w:val="FF0000"/></w:rPr></w:tblStylePr></w:style>)";
  EXPECT_EQ(retheme_style_xml(xml, theme),
            R"(<w:style w:type="table" w:styleId="T"><w:rPr><w:color w:val="175232" w:themeColor="accent1" w:themeShade="BF"/></w:rPr>)"
            R"(<w:tcPr><w:tcBorders><w:top w:val="single" w:sz="4" w:themeColor="text2" w:color="1F497D"/></w:tcBorders>)"
            R"(<w:shd w:val="pct20" w:color="8064A2" w:themeColor="accent4" w:fill="C5EED8" w:themeFill="accent1" w:themeFillTint="33"/></w:tcPr>)"
            R"(<w:tblStylePr w:type="firstRow"><w:rPr><w:color w:val="FF0000"/></w:rPr></w:tblStylePr></w:style>)");
  // Without a theme part a stated colour stands; only a missing one is filled in.
  const WordTheme stock = read_word_theme(std::nullopt, std::nullopt);
  // Both elements name accent1. The stated 123456 stays, and the element without a value gets the
  // stock accent1, 4472C4.
  EXPECT_EQ(retheme_style_xml(R"(<w:color w:val="123456" w:themeColor="accent1"/><w:color w:themeColor="accent1"/>)", stock),
            R"(<w:color w:val="123456" w:themeColor="accent1"/><w:color w:themeColor="accent1" w:val="4472C4"/>)");
}

// A shading has to come down to one flat colour. A percentage pattern is mixed channel by channel
// from the pattern colour and the fill, where auto counts as black for the pattern and as white
// for the fill.
TEST(ThemeColours, AShadingShowsItsFillItsPatternColourOrTheirMix) {
  const WordTheme theme = read_word_theme(theme_xml(), std::nullopt);
  struct Case {
    const char* shd;
    std::optional<std::string> want;
    // Set for a pattern that has no single colour to show, such as stripes. The colour is empty
    // then, as it is for nil, so the flag is what tells the two apart.
    bool patterned;
  };
  // pct20 of black on white leaves 255 * 0.8 = 204, CC. pct5 leaves 242.25, F2. pct50 of red and
  // blue gives 127.5 in both channels, rounded up to 80. For accent1 the mix is 31 * 0.2 + 204 =
  // 210.2, 110 * 0.2 + 204 = 226 and 67 * 0.2 + 204 = 217.4, so D2E2D9. Tint 33 of the same colour
  // is C5EED8, because a mix works on channels and a tint on lightness.
  const Case cases[] = {
      {R"(w:val="clear" w:color="auto" w:fill="4472c4")", "4472C4", false},
      {R"(w:val="nil")", std::nullopt, false},
      {R"(w:val="clear" w:color="auto" w:fill="auto")", std::nullopt, false},
      {R"(w:val="pct20" w:color="000000" w:fill="FFFFFF")", "CCCCCC", false},
      {R"(w:val="pct5" w:color="auto" w:fill="auto")", "F2F2F2", false},
      {R"(w:val="pct50" w:color="FF0000" w:fill="0000FF")", "800080", false},
      {R"(w:val="solid" w:color="112233" w:fill="auto")", "112233", false},
      {R"(w:val="solid" w:color="auto" w:fill="ABCDEF")", "ABCDEF", false},
      {R"(w:val="solid" w:color="112233" w:fill="ABCDEF")", "ABCDEF", false},
      {R"(w:fill="00ff00")", "00FF00", false},
      {R"(w:val="horzStripe" w:color="000000" w:fill="00FF00")", std::nullopt, true},
      // The theme's accent1 (1F6E43) dotted at a fifth over white; a stale fill beside a theme fill.
      {R"(w:val="pct20" w:color="auto" w:themeColor="accent1" w:fill="FFFFFF")", "D2E2D9", false},
      {R"(w:val="clear" w:fill="FF0000" w:themeFill="accent1")", "1F6E43", false},
  };
  for (const Case& c : cases) {
    const std::string xml = std::string("<w:shd ") + c.shd + "/>";
    XmlReader reader(xml);
    const XmlEvent tag = reader.next();
    // Cleared for each case, so that the flag set by the stripes cannot carry over into the rows
    // after them.
    bool patterned = false;
    EXPECT_EQ(shading_colour(theme, tag, &patterned), c.want) << c.shd;
    EXPECT_EQ(patterned, c.patterned) << c.shd;
  }
}

namespace {

// Theme names stand beside stated colours that the test theme contradicts, so trusting the stated
// value gives another result than using the theme: 000000 and 4472C4 beside accent1, FFFFFF beside
// accent2. The third run has no `w:val`, which leaves the theme name as its one source. The second
// run and the second cell have no theme name and serve as controls.
std::string themed_package_body() {
  const std::string cell_shd = R"(<w:shd w:val="clear" w:color="auto" w:fill="FFFFFF" w:themeFill="accent2" w:themeFillTint="66"/>)";
  return R"(<w:p><w:r><w:rPr><w:color w:val="000000" w:themeColor="accent1" w:themeShade="BF"/></w:rPr><w:t>shaded</w:t></w:r>)"
         R"(<w:r><w:rPr><w:color w:val="FF0000"/></w:rPr><w:t>red</w:t></w:r>)"
         R"(<w:r><w:rPr><w:color w:themeColor="text2"/><w:shd w:val="clear" w:fill="auto" w:themeFill="accent3" w:themeFillTint="66"/></w:rPr>)"
         R"(<w:t>text2</w:t></w:r></w:p>)"
         R"(<w:tbl><w:tblPr><w:tblStyle w:val="Themed"/><w:tblW w:w="4000" w:type="dxa"/>)"
         R"(<w:tblBorders><w:top w:val="single" w:sz="8" w:color="4472C4" w:themeColor="accent1"/></w:tblBorders>)"
         R"(<w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="1" w:lastColumn="0" w:noHBand="0" w:noVBand="1"/></w:tblPr>)"
         R"(<w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>)"
         R"(<w:tr><w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/>)" +
         cell_shd +
         R"(</w:tcPr><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc>)"
         R"(<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/><w:shd w:val="pct5" w:color="auto" w:fill="auto"/></w:tcPr>)"
         R"(<w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>)";
}

// Without the theme both its relationship and its part are left out, so the import has to fall
// back on the stock scheme. The styles part is there either way, with a first-column colour and a
// band fill that are stale against the test theme.
Parts themed_parts(bool with_theme) {
  std::string rels =
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";
  if (with_theme)
    rels += R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/>)";
  Parts parts = {
      {"word/_rels/document.xml.rels", relationships(rels)},
      {"word/styles.xml",
       word_part("w:styles",
                 R"(<w:style w:type="table" w:styleId="Themed"><w:name w:val="Themed"/>)"
                 R"(<w:tblStylePr w:type="firstCol"><w:rPr><w:color w:val="ED7D31" w:themeColor="accent2" w:themeShade="BF"/></w:rPr></w:tblStylePr>)"
                 R"(<w:tblStylePr w:type="band1Horz"><w:tcPr><w:shd w:val="clear" w:color="auto" w:fill="D9E2F3" w:themeFill="accent1" w:themeFillTint="33"/></w:tcPr></w:tblStylePr>)"
                 R"(</w:style>)")},
  };
  if (with_theme) parts.emplace_back("word/theme/theme1.xml", theme_xml());
  return parts;
}

// Holds what two imports are compared by, field by field. `cell` and `dotted` are the shades of
// the first two cells in the first row, `border` is the first table border and `style` the kept
// XML of the style `Themed`. An empty string means no colour, or nothing found.
struct Colours {
  std::vector<std::string> runs, highlights;
  std::string cell, dotted, border, style;
  std::optional<std::uint32_t> look;
  std::string style_id;
};

// `runs` and `highlights` grow together, so one index names the same run in both. Paragraphs
// inside table cells are not visited, which is why the letters in the cells add no entries. With
// several tables, the last one that has a cell in its first row sets the table fields.
Colours colours_of(const Document& doc) {
  Colours out;
  for (const Block& b : doc.blocks) {
    if (b.kind == "p")
      for (const Run& r : b.runs) {
        out.runs.push_back(r.color);
        out.highlights.push_back(r.highlight);
      }
    // Both emptiness checks must pass before `rows[0][0]` is read; a table without cells leaves
    // the fields as they are.
    if (b.kind == "table" && !b.rows.empty() && !b.rows[0].empty()) {
      out.cell = b.rows[0][0].shade;
      if (b.rows[0].size() > 1) out.dotted = b.rows[0][1].shade;
      out.border = b.tableBorders.empty() ? "" : b.tableBorders[0];
      out.look = b.tableLook;
      out.style_id = b.tableStyle;
    }
  }
  for (const auto& [id, xml] : doc.tableStyles)
    if (id == "Themed") out.style = xml;
  return out;
}

}  // namespace

TEST(ThemeColours, RunsCellsBordersAndTableStylesTakeTheDocumentsTheme) {
  const Document doc = import_body(themed_package_body(), themed_parts(true));
  const Colours c = colours_of(doc);
  // accent1 1F6E43 shaded BF, a plain red, text2 (dk2) with accent3 at tint 66 behind it.
  EXPECT_EQ(c.runs, (std::vector<std::string>{"175232", "FF0000", "1F497D"}));
  // A run's shading lands in its highlight. The fill itself is auto, but the theme fill names
  // accent3, 9BBB59, whose tint 66 is D7E3BC. The two runs without shading have an empty entry
  // each.
  EXPECT_EQ(c.highlights, (std::vector<std::string>{"", "", "D7E3BC"}));
  EXPECT_EQ(c.cell, "E5B9B7");  // accent2 C0504D at tint 66
  EXPECT_EQ(c.dotted, "F2F2F2");
  // Line style, size and colour joined by colons, with the stale 4472C4 replaced by the theme's
  // accent1.
  EXPECT_EQ(c.border, "single:8:1F6E43");
  EXPECT_EQ(c.style_id, "Themed");
  EXPECT_EQ(c.look, 0x04A0u);
  // Shade BF lowers the lightness of C0504D to 191 / 255 of what it was and keeps hue and
  // saturation. Scaling the red channel alone would give 192 * 191 / 255, about 144 or 90 in hex,
  // and not the 94 expected here.
  EXPECT_NE(c.style.find(R"(<w:color w:val="943734" w:themeColor="accent2" w:themeShade="BF"/>)"), std::string::npos) << c.style;
  EXPECT_NE(c.style.find(R"(w:fill="C5EED8" w:themeFill="accent1" w:themeFillTint="33")"), std::string::npos) << c.style;

  // Without a theme part the stated colours stand, and a missing one is the stock theme's.
  const Colours stock = colours_of(import_body(themed_package_body(), themed_parts(false)));
  // (Black is the page's own colour and is not stored on a run.)
  EXPECT_EQ(stock.runs, (std::vector<std::string>{"", "FF0000", "44546A"}));
  // The stated white stands although a theme fill is named beside it. The third run above states
  // no colour, so it takes the stock dk2, 44546A.
  EXPECT_EQ(stock.cell, "FFFFFF");
  EXPECT_NE(stock.style.find(R"(w:fill="D9E2F3")"), std::string::npos) << stock.style;
}

TEST(ThemeColours, ASavedFileKeepsTheThemedStyleAndOpensWithTheSameColours) {
  const Document first = import_body(themed_package_body(), themed_parts(true));
  // The time is passed in, so the package does not depend on the clock. `build_docx_entries` gets
  // the same document and time below and gives the parts by name, which spares an unzip.
  const auto bytes = write_docx_package(first, "2026-03-04T05:06:07Z");
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  // The theme goes back with its relationship, for Word to work the style's colours out again.
  const auto entries = build_docx_entries(first, "2026-03-04T05:06:07Z");
  ASSERT_TRUE(entries.has_value());
  std::string rels;
  // Stays false when the part is missing as well as when its bytes differ, so one check covers
  // both.
  bool theme = false;
  for (const PackageEntry& e : *entries) {
    if (e.name == "word/theme/theme1.xml") theme = e.bytes == theme_xml();
    if (e.name == "word/_rels/document.xml.rels") rels = e.bytes;
  }
  EXPECT_TRUE(theme);
  EXPECT_NE(rels.find(R"(relationships/theme" Target="theme/theme1.xml")"), std::string::npos) << rels;
  ScratchDir dir;
  const auto again = read_docx(dir.write("again.docx", *bytes));
  ASSERT_TRUE(again.has_value()) << again.error();
  // The comparison is between the two imports; the colours themselves are pinned by the test
  // before this one.
  const Colours a = colours_of(first), b = colours_of(*again);
  EXPECT_EQ(b.runs, a.runs);
  EXPECT_EQ(b.highlights, a.highlights);
  EXPECT_EQ(b.cell, a.cell);
  EXPECT_EQ(b.dotted, a.dotted);
  EXPECT_EQ(b.border, a.border);
  EXPECT_EQ(b.look, a.look);
  EXPECT_EQ(b.style_id, "Themed");
  // The style goes back with its theme names, so Word works the same colours out again.
  EXPECT_EQ(b.style, a.style);
  // Equality with `a.style` would also hold if both had lost their theme names, so the names are
  // looked for as text.
  EXPECT_NE(b.style.find(R"(w:themeColor="accent2" w:themeShade="BF")"), std::string::npos) << b.style;
}

namespace {

// One paragraph per case, in a package with the odd theme and a shaded paragraph style.
Parts shaded_parts() {
  // The style's fill is a plain FFF2CC without a theme name, so a case that inherits it cannot be
  // mistaken for a themed result.
  return {
      {"word/_rels/document.xml.rels",
       relationships(
           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
           R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/>)")},
      {"word/styles.xml",
       word_part("w:styles", R"(<w:style w:type="paragraph" w:styleId="Boxed"><w:name w:val="Boxed"/>)"
                             R"(<w:pPr><w:shd w:val="clear" w:color="auto" w:fill="FFF2CC"/></w:pPr></w:style>)")},
      {"word/theme/theme1.xml", theme_xml()},
  };
}

// The lists are in document order. An empty string is an entry of its own: a rule or underline
// that is there but has no colour, as opposed to no entry at all.
struct ParagraphColours {
  std::vector<std::string> shades, rules, underlines;
  bool operator==(const ParagraphColours&) const = default;
};

// Each paragraph's shading, each rule's colour, each underlined run's underline colour.
ParagraphColours paragraph_colours(const Document& doc) {
  ParagraphColours out;
  for (const Block& b : doc.blocks) {
    // A paragraph's border comes out of the import as a block of its own kind, so it has to be
    // collected before the next line skips what is not a paragraph.
    if (b.kind == "rule") out.rules.push_back(b.borderColor);
    if (b.kind != "p") continue;
    out.shades.push_back(b.shade);
    for (const Run& r : b.runs)
      if (r.u) out.underlines.push_back(r.underlineColor);
  }
  return out;
}

// `ppr` and `rpr` are pasted in as the content of the paragraph's and the run's properties.
// `rules` has one colour for each border that should become a rule, top before bottom.
struct ParagraphCase {
  const char* what;
  const char* ppr;
  const char* rpr;
  const char* shade;
  std::vector<std::string> rules;
  const char* underline;  // nullptr: the run is not underlined
};

// accent5 4BACC6 dotted at a fifth over white gives 75 * 0.2 + 204 = 219, then 238.4 and 243.6,
// rounded to DBEEF4. Stripes have no single colour, yet a paragraph falls back on their fill,
// ABCDEF. A nil shading on the paragraph hides the one from its style. An auto border still makes
// a rule and an auto underline is still an underline, both with an empty colour.
const ParagraphCase kParagraphCases[] = {
    {"theme fill with tint", R"(<w:shd w:val="clear" w:color="auto" w:fill="FFFFFF" w:themeFill="accent1" w:themeFillTint="33"/>)", "",
     "C5EED8", {}, nullptr},
    {"dotted theme colour", R"(<w:shd w:val="pct20" w:color="auto" w:themeColor="accent5" w:fill="FFFFFF"/>)", "", "DBEEF4", {}, nullptr},
    {"from the style", R"(<w:pStyle w:val="Boxed"/>)", "", "FFF2CC", {}, nullptr},
    {"style's hidden by nil", R"(<w:pStyle w:val="Boxed"/><w:shd w:val="nil"/>)", "", "", {}, nullptr},
    {"stripes show their fill", R"(<w:shd w:val="horzStripe" w:color="000000" w:fill="abcdef"/>)", "", "ABCDEF", {}, nullptr},
    {"rules in theme and stated colours",
     R"(<w:pBdr><w:top w:val="single" w:sz="8" w:space="1" w:color="FF0000"/>)"
     R"(<w:bottom w:val="single" w:sz="8" w:space="1" w:color="ED7D31" w:themeColor="accent2" w:themeShade="BF"/></w:pBdr>)",
     "", "", {"FF0000", "943734"}, nullptr},
    {"auto rule", R"(<w:pBdr><w:bottom w:val="single" w:sz="8" w:space="1" w:color="auto"/></w:pBdr>)", "", "", {""}, nullptr},
    {"themed underline", "", R"(<w:u w:val="single" w:color="000000" w:themeColor="accent1" w:themeShade="BF"/>)", "", {}, "175232"},
    {"stated underline", "", R"(<w:u w:val="double" w:color="c0504d"/>)", "", {}, "C0504D"},
    {"auto underline", "", R"(<w:u w:val="single" w:color="auto"/>)", "", {}, ""},
};

// `what` doubles as the text of the run and goes in without escaping, so the name of a case must
// not contain `<` or `&`.
std::string paragraph_case_body(const ParagraphCase& c) {
  return std::string("<w:p><w:pPr>") + c.ppr + "</w:pPr><w:r><w:rPr>" + c.rpr + "</w:rPr><w:t>" + c.what + "</w:t></w:r></w:p>";
}

}  // namespace

TEST(ThemeColours, ParagraphShadingRulesAndUnderlinesTakeTheirColours) {
  for (const ParagraphCase& c : kParagraphCases) {
    const ParagraphColours got = paragraph_colours(import_body(paragraph_case_body(c), shaded_parts()));
    // The body of a case is one paragraph, so one shade is expected even where it is empty.
    ParagraphColours want{{c.shade}, c.rules, {}};
    // A null leaves the list empty, while an empty string adds an entry for an underline without a
    // colour.
    if (c.underline) want.underlines.push_back(c.underline);
    EXPECT_EQ(got.shades, want.shades) << c.what;
    EXPECT_EQ(got.rules, want.rules) << c.what;
    EXPECT_EQ(got.underlines, want.underlines) << c.what;
  }
}

TEST(ThemeColours, ParagraphShadingRulesAndUnderlinesGoBackToWordAndOpenTheSame) {
  std::string body;
  for (const ParagraphCase& c : kParagraphCases) body += paragraph_case_body(c);
  const Document first = import_body(body, shaded_parts());
  const auto bytes = write_docx_package(first, "2026-03-04T05:06:07Z");
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  const auto entries = build_docx_entries(first, "2026-03-04T05:06:07Z");
  ASSERT_TRUE(entries.has_value());
  std::string document;
  for (const PackageEntry& e : *entries)
    if (e.name == "word/document.xml") document = e.bytes;
  // The worked colours go back as plain values, without the theme names that a kept table style
  // retains. The dotted colour is written as its mix and the stripes as their fill. The double
  // underline of the source is expected as `single`, with its colour kept.
  for (const char* want : {R"(<w:shd w:val="clear" w:color="auto" w:fill="C5EED8"/>)", R"(w:fill="DBEEF4")", R"(w:fill="ABCDEF")",
                           R"(<w:bottom w:val="single" w:sz="8" w:space="1" w:color="943734"/>)",
                           R"(<w:u w:val="single" w:color="175232"/>)", R"(<w:u w:val="single" w:color="C0504D"/>)"})
    EXPECT_NE(document.find(want), std::string::npos) << want;
  ScratchDir dir;
  const auto again = read_docx(dir.write("again.docx", *bytes));
  ASSERT_TRUE(again.has_value()) << again.error();
  const ParagraphColours a = paragraph_colours(first), b = paragraph_colours(*again);
  EXPECT_EQ(b.shades, a.shades);
  EXPECT_EQ(b.rules, a.rules);
  EXPECT_EQ(b.underlines, a.underlines);
}
