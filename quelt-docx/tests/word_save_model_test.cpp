// A Word file read into the model, stored as a native file stores it (the model's JSON)
// and written from the model alone: what the file said of itself comes back as it said it.
#include <gtest/gtest.h>

#include "export/export.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "stored_model_support.hpp"
#include "xmllint.hpp"

using namespace quelt::test;
namespace docx = quelt::docx;

namespace {

std::string saved_styles(const docx::Document& d) { return export_test::part(export_test::entries(d), "word/styles.xml"); }

std::string between(std::string_view text, std::string_view open, std::string_view close) {
  const std::size_t at = text.find(open);
  if (at == std::string_view::npos) return {};
  const std::size_t end = text.find(close, at);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(at, end + close.size() - at));
}

constexpr std::string_view kBody = "<w:p><w:r><w:t>Text</w:t></w:r></w:p>";

}  // namespace

// The three defaults Word's templates give (8 pt after at 1.08 lines, none at single,
// 10 pt after at 1.15) and a file with no defaults at all go back as the file had them,
// and so does its Normal.
TEST(WordSaveModel, DocumentDefaultsAndNormalAsTheFileHadThem) {
  struct Case {
    const char* what;
    const char* defaults;  // the w:pPrDefault element, "" none
    const char* normal;    // the Normal style's w:pPr, "" none
    const char* want;      // the w:pPrDefault written
  };
  const Case cases[] = {
      {"8 pt after at 1.08", "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>",
       "", "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"},
      {"none at single, spacing on Normal", "<w:pPrDefault/>",
       "<w:pPr><w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/><w:jc w:val=\"both\"/></w:pPr>",
       "<w:pPrDefault/>"},
      {"10 pt after at 1.15, widow control off",
       "<w:pPrDefault><w:pPr><w:widowControl w:val=\"0\"/><w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>",
       "", "<w:pPrDefault><w:pPr><w:widowControl w:val=\"0\"/><w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"},
      {"no paragraph defaults: Word's none", "", "", "<w:pPrDefault/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string normal = std::string("<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
                                           "<w:name w:val=\"Normal\"/><w:qFormat/>") +
                               c.normal + "<w:rPr><w:lang w:val=\"en-GB\"/></w:rPr></w:style>";
    const std::string styles = word_part(
        "w:styles", std::string("<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>") +
                        c.defaults + "</w:docDefaults>" + normal);
    const std::string out = saved_styles(stored_model({{"word/document.xml", word_part("w:document", std::string("<w:body>") + std::string(kBody) + "</w:body>")},
                                                       {"word/styles.xml", styles}}));
    const std::string written = between(out, "<w:pPrDefault", "</w:docDefaults>");
    EXPECT_EQ(written, std::string(c.want) + "</w:docDefaults>") << out;
    EXPECT_TRUE(export_test::contains(out, normal)) << out;
    EXPECT_EQ(export_test::count(out, "w:styleId=\"Normal\""), 1u) << out;
  }
}

// What cannot go back whole (another namespace, a broken element, a Normal that is not the
// default paragraph style) leaves the writer's own defaults and Normal, and the part reads.
TEST(WordSaveModel, DefaultsThatCannotGoBackLeaveTheWritersOwn) {
  struct Case {
    const char* what;
    const char* defaults;
    const char* normal;
  };
  const Case cases[] = {
      {"another namespace", "<w:pPrDefault><w:pPr><w14:x w14:val=\"1\"/></w:pPr></w:pPrDefault>",
       "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\" x:y=\"1\"><w:name w:val=\"Normal\"/></w:style>"},
      {"broken", "<w:pPrDefault><w:pPr></w:pPrDefault>",
       "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr><w:jc w:val=\"both\"/>"},
      {"something after it", "<w:pPrDefault/><w:rPrDefault/>",
       "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"/><w:style w:styleId=\"X\"/>"},
      {"not the default paragraph style", "<w:rPrDefault/>",
       "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr><w:jc w:val=\"both\"/></w:pPr></w:style>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    docx::Document d = stored_model({{"word/document.xml", word_part("w:document", std::string("<w:body>") + std::string(kBody) + "</w:body>")}});
    d.paragraphDefaults = c.defaults;
    d.paragraphStyles = {{"Normal", c.normal}};
    const std::string out = saved_styles(d);
    EXPECT_TRUE(export_test::contains(out, "<w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>")) << out;
    EXPECT_FALSE(export_test::contains(out, c.defaults)) << out;
    EXPECT_FALSE(export_test::contains(out, c.normal)) << out;
    EXPECT_TRUE(export_test::contains(out, "w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/></w:style>")) << out;
    EXPECT_EQ(xmllint(out), "");
  }
  // A document of the editor's own has neither, and keeps the writer's.
  docx::Document own;
  const std::string out = saved_styles(own);
  EXPECT_TRUE(export_test::contains(out, "<w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/>")) << out;
}

// Paragraph styles the editor shows as body text (Normal, NormalWeb, a template's cover
// styles) go back under their own ids, each style as the file had it, with the styles
// they are based on; a paragraph the person gave another style takes that one.
TEST(WordSaveModel, ParagraphStylesWithoutALookGoBackUnderTheirOwnIds) {
  const std::string normal =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
      "<w:pPr><w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:style>";
  const std::string cover =
      "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"Cover\"><w:name w:val=\"Cover\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:pPr><w:spacing w:before=\"2400\" w:after=\"0\"/><w:jc w:val=\"center\"/></w:pPr>"
      "<w:rPr><w:sz w:val=\"48\"/></w:rPr></w:style>";
  const std::string cover_title =
      "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"CoverTitle\"><w:name w:val=\"Cover Title\"/>"
      "<w:basedOn w:val=\"Cover\"/><w:rPr><w:b/></w:rPr></w:style>";
  const std::string web =
      "<w:style w:type=\"paragraph\" w:styleId=\"NormalWeb\"><w:name w:val=\"Normal (Web)\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:spacing w:before=\"100\" w:beforeAutospacing=\"1\" w:after=\"100\" w:afterAutospacing=\"1\"/></w:pPr></w:style>";
  const std::string unused =
      "<w:style w:type=\"paragraph\" w:styleId=\"Unused\"><w:name w:val=\"Unused\"/></w:style>";
  const std::string styles = word_part(
      "w:styles", "<w:docDefaults><w:pPrDefault/></w:docDefaults>" + normal + cover + cover_title + web + unused);
  auto para = [](std::string_view style, std::string_view text) {
    std::string p = "<w:p>";
    if (!style.empty()) p += "<w:pPr><w:pStyle w:val=\"" + std::string(style) + "\"/></w:pPr>";
    return p + "<w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
  };
  // Spaced and aligned as Normal, against its own style: the body look it was drawn in.
  const std::string direct =
      "<w:p><w:pPr><w:pStyle w:val=\"Cover\"/><w:spacing w:before=\"0\" w:after=\"200\"/><w:jc w:val=\"left\"/></w:pPr>"
      "<w:r><w:t>Direct</w:t></w:r></w:p>";
  const std::string body =
      para("CoverTitle", "Report") + para("", "Plain") + para("NormalWeb", "Web") + direct + para("Cover", "Edited");
  docx::Document d = stored_model({{"word/document.xml", word_part("w:document", "<w:body>" + body + "</w:body>")},
                                   {"word/styles.xml", styles}});
  ASSERT_EQ(d.blocks.size(), 5u);
  d.blocks[4].style = "Heading1";  // the person made the last one a heading
  const auto saved = export_test::entries(d);
  const std::string document = export_test::part(saved, "word/document.xml");
  const std::string out = export_test::part(saved, "word/styles.xml");

  struct Case {
    const char* text;
    const char* style;
  };
  const Case cases[] = {{"Report", "CoverTitle"}, {"Plain", "Normal"}, {"Web", "NormalWeb"}, {"Direct", "Cover"},
                        {"Edited", "Heading1"}};
  std::size_t from = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::size_t text = document.find(std::string(">") + c.text + "<", from);
    ASSERT_NE(text, std::string::npos) << document;
    const std::size_t open = document.rfind("<w:p>", text);
    ASSERT_NE(open, std::string::npos);
    EXPECT_TRUE(document.substr(open, text - open).find(std::string("<w:pStyle w:val=\"") + c.style + "\"/>") !=
                std::string::npos)
        << document.substr(open, text - open);
    from = text;
  }
  const std::size_t at = document.find(">Direct<");
  const std::string direct_written = document.substr(document.rfind("<w:p>", at), at - document.rfind("<w:p>", at));
  EXPECT_TRUE(export_test::contains(direct_written, "w:before=\"0\"")) << direct_written;
  EXPECT_TRUE(export_test::contains(direct_written, "w:after=\"200\"")) << direct_written;
  EXPECT_FALSE(export_test::contains(direct_written, "center")) << direct_written;
  for (const std::string* style : {&normal, &cover, &cover_title, &web}) EXPECT_TRUE(export_test::contains(out, *style)) << out;
  EXPECT_FALSE(export_test::contains(out, "Unused")) << out;
  for (const char* id : {"Normal", "Cover", "CoverTitle", "NormalWeb"})
    EXPECT_EQ(export_test::count(out, std::string("w:styleId=\"") + id + "\""), 1u) << id;
  EXPECT_EQ(xmllint(out), "");
  EXPECT_EQ(xmllint(document), "");

  // A style the model names but no longer holds leaves its paragraph the editor's body text.
  d.paragraphStyles.erase(d.paragraphStyles.begin() + 1, d.paragraphStyles.end());
  const std::string without = export_test::body(d);
  EXPECT_FALSE(export_test::contains(without, "w:val=\"CoverTitle\"")) << without;
  EXPECT_TRUE(export_test::contains(without, "<w:pStyle w:val=\"Body\"/>")) << without;
}

namespace {

// What decides a Word section's pages, one sectPr at a time: break, columns, number
// format and restart, first-page flag.
struct SectionLook {
  std::string type, cols, fmt, start;
  bool title = false;
  bool operator==(const SectionLook&) const = default;
};

std::string attribute_in(std::string_view element, std::string_view tag, std::string_view name) {
  const std::size_t at = element.find("<" + std::string(tag));
  if (at == std::string_view::npos) return {};
  const std::size_t end = element.find('>', at);
  const std::string_view inside = element.substr(at, end - at);
  const std::size_t value = inside.find(" " + std::string(name) + "=\"");
  if (value == std::string_view::npos) return {};
  const std::size_t from = value + name.size() + 3;
  return std::string(inside.substr(from, inside.find('"', from) - from));
}

std::vector<SectionLook> section_looks(std::string_view document) {
  std::vector<SectionLook> out;
  for (std::size_t at = document.find("<w:sectPr>"); at != std::string_view::npos;
       at = document.find("<w:sectPr>", at + 1)) {
    const std::string_view s = document.substr(at, document.find("</w:sectPr>", at) - at);
    SectionLook look;
    look.type = attribute_in(s, "w:type ", "w:val");
    if (look.type.empty()) look.type = "nextPage";
    look.cols = attribute_in(s, "w:cols ", "w:num");
    if (look.cols.empty()) look.cols = "1";
    look.fmt = attribute_in(s, "w:pgNumType ", "w:fmt");
    if (look.fmt.empty()) look.fmt = "decimal";
    look.start = attribute_in(s, "w:pgNumType ", "w:start");
    look.title = s.find("<w:titlePg/>") != std::string_view::npos;
    out.push_back(look);
  }
  return out;
}

}  // namespace

// A section that runs on into columns on the same page is one section to the editor and
// two to Word: its restart and first-page flag stand where it starts, and the columns go on
// without numbering its pages again.
TEST(WordSaveModel, SectionsKeepTheirBreaksColumnsRestartsAndFirstPages) {
  const std::string page =
      "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
      "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>";
  auto para = [](std::string_view text, std::string_view sect = {}) {
    std::string p = "<w:p>";
    if (!sect.empty()) p += "<w:pPr>" + std::string(sect) + "</w:pPr>";
    return p + "<w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
  };
  struct Case {
    const char* what;
    std::vector<std::string> sections;  // each sectPr's inside after the page, the last the body's
  };
  const Case cases[] = {
      {"roman front matter, then columns on the same page, then a new numbering",
       {"<w:pgNumType w:fmt=\"lowerRoman\" w:start=\"3\"/><w:titlePg/>",
        "<w:type w:val=\"continuous\"/><w:pgNumType w:fmt=\"lowerRoman\"/><w:cols w:num=\"2\" w:space=\"708\"/><w:titlePg/>",
        "<w:pgNumType w:start=\"1\"/><w:titlePg/>"}},
      {"Roman front matter, then the text on the same page numbered from 1",
       {"<w:pgNumType w:fmt=\"lowerRoman\"/>", "<w:type w:val=\"continuous\"/><w:pgNumType w:start=\"1\"/>",
        "<w:type w:val=\"continuous\"/><w:pgNumType w:fmt=\"upperRoman\"/>"}},
      {"columns first, then text of the same section",
       {"<w:pgNumType w:start=\"5\"/><w:cols w:num=\"3\" w:space=\"708\"/>",
        "<w:type w:val=\"continuous\"/>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body;
    for (std::size_t k = 0; k + 1 < c.sections.size(); ++k)
      body += para("Text " + std::to_string(k)) + para("End " + std::to_string(k), "<w:sectPr>" + page + c.sections[k] + "</w:sectPr>");
    body += para("Last") + "<w:sectPr>" + page + c.sections.back() + "</w:sectPr>";
    const std::string original = word_part("w:document", "<w:body>" + body + "</w:body>");
    const std::string saved = export_test::part(export_test::entries(stored_model({{"word/document.xml", original}})), "word/document.xml");
    std::vector<SectionLook> want = section_looks(original), got = section_looks(saved);
    ASSERT_EQ(got.size(), want.size()) << saved;
    // The first section's own break stands before the document: it decides nothing.
    got.front().type = want.front().type;
    for (std::size_t k = 0; k < want.size(); ++k) {
      SCOPED_TRACE("section " + std::to_string(k + 1));
      EXPECT_EQ(got[k].type, want[k].type);
      EXPECT_EQ(got[k].cols, want[k].cols);
      EXPECT_EQ(got[k].fmt, want[k].fmt);
      EXPECT_EQ(got[k].start, want[k].start);
      EXPECT_EQ(got[k].title, want[k].title);
    }
    EXPECT_EQ(xmllint(saved), "");
  }
}

namespace {

// The language each text of a saved or original package is in: the run's own w:lang, else
// the one its paragraph style's chain gives, else the document defaults'.
std::map<std::string, std::string> text_languages(std::string_view document, std::string_view styles) {
  std::map<std::string, std::string> style_xml;
  for (std::size_t at = styles.find("<w:style "); at != std::string_view::npos; at = styles.find("<w:style ", at + 1)) {
    const std::string_view s = styles.substr(at, styles.find("</w:style>", at) - at);
    style_xml[attribute_in(s, "w:style ", "w:styleId")] = std::string(s);
  }
  const std::size_t defaults = styles.find("<w:rPrDefault>");
  const std::string fallback =
      defaults == std::string_view::npos ? "" : attribute_in(styles.substr(defaults, styles.find("</w:rPrDefault>", defaults) - defaults), "w:lang ", "w:val");
  auto style_language = [&](std::string id) {
    for (int depth = 0; depth < 10 && style_xml.contains(id); ++depth) {
      const std::string& s = style_xml[id];
      if (std::string lang = attribute_in(s, "w:lang ", "w:val"); !lang.empty()) return lang;
      id = attribute_in(s, "w:basedOn ", "w:val");
    }
    return fallback;
  };
  std::string normal;
  for (const auto& [id, s] : style_xml)
    if (s.find("w:type=\"paragraph\" w:default=\"1\"") != std::string::npos) normal = id;
  std::map<std::string, std::string> out;
  for (std::size_t at = document.find("<w:p>"); at != std::string_view::npos; at = document.find("<w:p>", at + 1)) {
    const std::string_view p = document.substr(at, document.find("</w:p>", at) - at);
    std::string style = attribute_in(p, "w:pStyle ", "w:val");
    const std::string inherited = style_language(style.empty() ? normal : style);
    for (std::size_t r = p.find("<w:r>"); r != std::string_view::npos; r = p.find("<w:r>", r + 1)) {
      const std::string_view run = p.substr(r, p.find("</w:r>", r) - r);
      const std::size_t t = run.find("<w:t");
      if (t == std::string_view::npos) continue;
      const std::size_t from = run.find('>', t) + 1;
      const std::string own = attribute_in(run.substr(0, t), "w:lang ", "w:val");
      out[std::string(run.substr(from, run.find("</w:t>", from) - from))] = own.empty() ? inherited : own;
    }
  }
  return out;
}

}  // namespace

// A file whose Normal is in another language than its defaults: text in the defaults'
// language stays in it, under Normal, the file's own styles and the editor's headings alike.
TEST(WordSaveModel, TextKeepsItsLanguageUnderAStyleOfAnother) {
  const std::string styles = word_part(
      "w:styles",
      "<w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val=\"de-DE\" w:eastAsia=\"en-US\"/></w:rPr></w:rPrDefault>"
      "<w:pPrDefault/></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Standard\"><w:name w:val=\"Normal\"/>"
      "<w:rPr><w:lang w:val=\"en-GB\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"Cover\"><w:name w:val=\"Cover\"/>"
      "<w:basedOn w:val=\"Standard\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"Quiet\"><w:name w:val=\"Quiet\"/>"
      "<w:basedOn w:val=\"Standard\"/><w:rPr><w:lang w:val=\"de-DE\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"berschrift1\"><w:name w:val=\"heading 1\"/>"
      "<w:basedOn w:val=\"Standard\"/><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style>");
  auto para = [](std::string_view style, std::string_view lang, std::string_view text) {
    std::string p = "<w:p>";
    if (!style.empty()) p += "<w:pPr><w:pStyle w:val=\"" + std::string(style) + "\"/></w:pPr>";
    p += "<w:r>";
    if (!lang.empty()) p += "<w:rPr><w:lang w:val=\"" + std::string(lang) + "\"/></w:rPr>";
    return p + "<w:t>" + std::string(text) + "</w:t></w:r></w:p>";
  };
  const std::string body = para("", "de-DE", "Deutsch") + para("", "", "English") + para("", "fr-FR", "Francais") +
                           para("Cover", "de-DE", "Titelblatt") + para("Cover", "", "Cover") +
                           para("Quiet", "", "Leise") + para("berschrift1", "de-DE", "Einleitung") +
                           para("berschrift1", "", "Introduction");
  const std::string original = word_part("w:document", "<w:body>" + body + "</w:body>");
  const auto saved = export_test::entries(stored_model({{"word/document.xml", original}, {"word/styles.xml", styles}}));
  const auto want = text_languages(original, styles);
  const auto got = text_languages(export_test::part(saved, "word/document.xml"), export_test::part(saved, "word/styles.xml"));
  ASSERT_EQ(want.size(), 8u);
  for (const auto& [text, language] : want) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(got.contains(text)) << export_test::part(saved, "word/document.xml");
    EXPECT_EQ(got.at(text), language);
  }
}

namespace {

// A table of a header or footer part as Word lays it: per row, per cell, its alignment and
// text ("{PAGE}" for the page number field), the grid's widths, and whether it draws lines.
struct PartTable {
  std::vector<std::string> grid;
  std::vector<std::string> heights;  // per row: "value rule"
  std::vector<std::vector<std::string>> rows;
  bool lines = false;
  bool operator==(const PartTable&) const = default;
};

std::vector<PartTable> part_tables(std::string_view part) {
  std::vector<PartTable> out;
  for (std::size_t at = part.find("<w:tbl>"); at != std::string_view::npos; at = part.find("<w:tbl>", at + 1)) {
    const std::string_view t = part.substr(at, part.find("</w:tbl>", at) - at);
    PartTable table;
    for (std::size_t g = t.find("<w:gridCol "); g != std::string_view::npos; g = t.find("<w:gridCol ", g + 1))
      table.grid.push_back(attribute_in(t.substr(g), "w:gridCol ", "w:w"));
    const std::size_t borders = t.find("<w:tblBorders>");
    // Lines drawn or not (which lines is the table style's or the file's to say).
    table.lines = borders == std::string_view::npos ||
                  t.substr(borders, t.find("</w:tblBorders>", borders) - borders).find("single") != std::string_view::npos;
    for (std::size_t r = t.find("<w:tr"); r != std::string_view::npos; r = t.find("<w:tr", r + 1)) {
      if (t.compare(r, 6, "<w:trP") == 0) continue;
      const std::string_view row = t.substr(r, t.find("</w:tr>", r) - r);
      table.heights.push_back(attribute_in(row, "w:trHeight ", "w:val") + " " + attribute_in(row, "w:trHeight ", "w:hRule"));
      std::vector<std::string> cells;
      for (std::size_t c = row.find("<w:tc>"); c != std::string_view::npos; c = row.find("<w:tc>", c + 1)) {
        const std::string_view cell = row.substr(c, row.find("</w:tc>", c) - c);
        std::string shown = attribute_in(cell, "w:jc ", "w:val") + ":";
        for (std::size_t x = cell.find('<'); x != std::string_view::npos; x = cell.find('<', x + 1)) {
          if (cell.compare(x, 5, "<w:t>") == 0 || cell.compare(x, 5, "<w:t ") == 0) {
            const std::size_t from = cell.find('>', x) + 1;
            shown += std::string(cell.substr(from, cell.find("</w:t>", from) - from));
          } else if (cell.compare(x, 12, "<w:instrText") == 0) {
            const std::size_t from = cell.find('>', x) + 1;
            std::string instr(cell.substr(from, cell.find("</w:instrText>", from) - from));
            std::erase(instr, ' ');
            shown += "{" + instr + "}";
            // The field's shown number is the program's to give.
            x = cell.find("w:fldCharType=\"end\"", x);
            if (x == std::string_view::npos) break;
          }
        }
        cells.push_back(shown);
      }
      table.rows.push_back(cells);
    }
    out.push_back(table);
  }
  return out;
}

}  // namespace

// Tables of a header or footer stand as tables: a name beside a faculty in a row of its own
// height, a page number in its own cell of a ruled footer.
TEST(WordSaveModel, HeaderAndFooterTablesStayTables) {
  const std::string page =
      "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
      "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>";
  const std::string document = word_part(
      "w:document", "<w:body>" + std::string(kBody) +
                        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/><w:footerReference "
                        "w:type=\"default\" r:id=\"rF\"/>" + page + "</w:sectPr></w:body>");
  auto cell = [](std::string_view width, std::string_view jc, std::string_view runs) {
    std::string c = "<w:tc><w:tcPr><w:tcW w:w=\"" + std::string(width) + "\" w:type=\"dxa\"/></w:tcPr><w:p>";
    if (!jc.empty()) c += "<w:pPr><w:jc w:val=\"" + std::string(jc) + "\"/></w:pPr>";
    return c + std::string(runs) + "</w:p></w:tc>";
  };
  const std::string none =
      "<w:tblBorders><w:top w:val=\"nil\"/><w:left w:val=\"nil\"/><w:bottom w:val=\"nil\"/><w:right w:val=\"nil\"/>"
      "<w:insideH w:val=\"nil\"/><w:insideV w:val=\"nil\"/></w:tblBorders>";
  const std::string ruled =
      "<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/></w:tblBorders>";
  const std::string header = word_part(
      "w:hdr", "<w:tbl><w:tblPr><w:tblW w:w=\"9026\" w:type=\"dxa\"/>" + none +
                   "</w:tblPr><w:tblGrid><w:gridCol w:w=\"6000\"/><w:gridCol w:w=\"3026\"/></w:tblGrid>"
                   "<w:tr><w:trPr><w:trHeight w:val=\"462\" w:hRule=\"exact\"/></w:trPr>" +
                   cell("6000", "", "<w:r><w:t>University</w:t></w:r>") +
                   cell("3026", "right", "<w:r><w:t>Faculty</w:t></w:r>") + "</w:tr></w:tbl><w:p/>");
  const std::string footer = word_part(
      "w:ftr", "<w:tbl><w:tblPr><w:tblW w:w=\"9026\" w:type=\"dxa\"/>" + ruled +
                   "</w:tblPr><w:tblGrid><w:gridCol w:w=\"7026\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
                   "<w:tr><w:trPr><w:trHeight w:val=\"286\"/></w:trPr>" +
                   cell("7026", "", "<w:r><w:t>Report</w:t></w:r>") +
                   cell("2000", "center",
                        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
                        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
                   "</w:tr></w:tbl><w:p/>");
  const std::string rels = relationships(
      "<Relationship Id=\"rH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
      "Target=\"header1.xml\"/><Relationship Id=\"rF\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>");
  const auto saved = export_test::entries(stored_model({{"word/document.xml", document},
                                                        {"word/_rels/document.xml.rels", rels},
                                                        {"word/header1.xml", header},
                                                        {"word/footer1.xml", footer}}));
  struct Case {
    const char* role;
    const std::string* original;
  };
  for (const Case c : {Case{"header", &header}, Case{"footer", &footer}}) {
    SCOPED_TRACE(c.role);
    std::vector<std::string> written;
    for (const auto& e : saved)
      if (e.name.starts_with(std::string("word/") + c.role) && part_tables(e.bytes).size() == 1) written.push_back(e.bytes);
    ASSERT_EQ(written.size(), 1u) << export_test::names(saved).size();
    EXPECT_EQ(part_tables(written.front()), part_tables(*c.original)) << written.front();
    EXPECT_EQ(xmllint(written.front()), "");
  }
}

// A Normal paragraph with an outline level (Word lists it in its navigation pane) is shown
// as a heading of that level and goes back as it was, under Normal with its level; a heading
// the person gave another level goes back as that heading.
TEST(WordSaveModel, OutlineLevelsOnNormalParagraphsGoBackUnderNormal) {
  const std::string styles = word_part(
      "w:styles",
      "<w:docDefaults><w:pPrDefault/></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
      "<w:pPr><w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:keepNext/><w:spacing w:before=\"200\" w:after=\"0\"/><w:outlineLvl w:val=\"1\"/></w:pPr>"
      "<w:rPr><w:b/><w:sz w:val=\"26\"/></w:rPr></w:style>");
  auto para = [](std::string_view ppr, std::string_view text) {
    return "<w:p><w:pPr>" + std::string(ppr) + "</w:pPr><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
  };
  const std::string body = para("<w:outlineLvl w:val=\"1\"/>", "Listed") + para("<w:outlineLvl w:val=\"7\"/>", "Deep") +
                           para("<w:pStyle w:val=\"Heading2\"/>", "Real heading") + para("<w:outlineLvl w:val=\"0\"/>", "Promoted") +
                           para("", "Plain");
  const std::string original = word_part("w:document", "<w:body>" + body + "</w:body>");
  docx::Document d = stored_model({{"word/document.xml", original}, {"word/styles.xml", styles}});
  ASSERT_EQ(d.blocks.size(), 5u);
  EXPECT_EQ(d.blocks[0].style, "Heading2");  // shown in the outline as Word lists it
  d.blocks[3].style = "Heading3";            // the person made this one a heading of another level
  const std::string saved = export_test::part(export_test::entries(d), "word/document.xml");
  struct Case {
    const char* text;
    const char* style;    // the w:pStyle written, "" none
    const char* outline;  // the w:outlineLvl written, "" none
  };
  const Case cases[] = {{"Listed", "Normal", "1"}, {"Deep", "Normal", "7"}, {"Real heading", "Heading2", ""},
                        {"Promoted", "Heading3", ""}, {"Plain", "Normal", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::size_t text = saved.find(std::string(">") + c.text + "<");
    ASSERT_NE(text, std::string::npos) << saved;
    const std::string p = saved.substr(saved.rfind("<w:p>", text), text - saved.rfind("<w:p>", text));
    EXPECT_EQ(attribute_in(p, "w:pStyle ", "w:val"), c.style) << p;
    EXPECT_EQ(attribute_in(p, "w:outlineLvl ", "w:val"), c.outline) << p;
  }
  EXPECT_EQ(xmllint(saved), "");
}

// A paragraph style of the file's that only its outline level makes a heading (an author line
// with level 1) is shown as that heading and goes back under its own style; the document's
// real headings keep the heading style's look though the author line holds more text; a
// numbered one, or one the person gave another level, goes back as the editor's heading.
TEST(WordSaveModel, StylesThatAreHeadingsByTheirOutlineLevelGoBackUnderTheirOwnName) {
  const std::string styles = word_part(
      "w:styles",
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:keepNext/><w:spacing w:before=\"200\" w:after=\"60\"/><w:outlineLvl w:val=\"0\"/></w:pPr>"
      "<w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"Authorname\"><w:name w:val=\"Author name\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:pPr><w:jc w:val=\"center\"/><w:outlineLvl w:val=\"0\"/></w:pPr>"
      "<w:rPr><w:b/><w:sz w:val=\"22\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"Chapter\"><w:name w:val=\"Chapter\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>");
  const std::string numbering = word_part(
      "w:numbering",
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  auto para = [](std::string_view style, std::string_view text) {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + std::string(style) + "\"/></w:pPr><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
  };
  const std::string body = para("Authorname", "Ann Author, Bea Writer and Cyd Scribe of the University of Somewhere") +
                           para("Authorname", "Regraded") + para("Heading1", "Intro") + para("Chapter", "Numbered") +
                           "<w:p><w:r><w:t>Text</w:t></w:r></w:p>";
  docx::Document d = stored_model({{"word/document.xml", word_part("w:document", "<w:body>" + body + "</w:body>")},
                                   {"word/styles.xml", styles}, {"word/numbering.xml", numbering}});
  ASSERT_GE(d.blocks.size(), 4u);
  EXPECT_EQ(d.blocks[0].style, "Heading1");
  d.blocks[1].style = "Heading2";  // the person made this one a heading of another level
  const auto entries = export_test::entries(d);
  const std::string saved = export_test::part(entries, "word/document.xml");
  struct Case {
    const char* text;
    const char* style;  // the w:pStyle written
  };
  const Case cases[] = {{"Ann Author", "Authorname"}, {"Regraded", "Heading2"}, {"Intro", "Heading1"}, {"Numbered", "Heading1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::size_t text = saved.find(std::string(">") + c.text);
    ASSERT_NE(text, std::string::npos) << saved;
    const std::string p = saved.substr(saved.rfind("<w:p>", text), text - saved.rfind("<w:p>", text));
    EXPECT_EQ(attribute_in(p, "w:pStyle ", "w:val"), c.style) << p;
  }
  EXPECT_EQ(xmllint(saved), "");
  // The author line's style goes back as the file had it, and Heading 1 keeps its own size.
  const std::string out_styles = export_test::part(entries, "word/styles.xml");
  EXPECT_NE(out_styles.find("w:styleId=\"Authorname\""), std::string::npos) << out_styles;
  const std::string heading = between(out_styles, "w:styleId=\"Heading1\"", "</w:style>");
  EXPECT_EQ(attribute_in(heading, "w:sz ", "w:val"), "24") << heading;
}
