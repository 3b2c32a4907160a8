// The wording and order of the import's notices.
#include <gtest/gtest.h>

#include <functional>

#include "import/notices.hpp"

using namespace quelt::docx;

namespace {

// Starts from a default ImportCounts, lets the callback change it, then collects what five append
// functions add to one vector. Both tests that use it compare whole vectors, so an extra, missing
// or misplaced notice fails them.
std::vector<std::string> notices(const std::function<void(ImportCounts&)>& set) {
  ImportCounts c;
  set(c);
  std::vector<std::string> out;
  // The order of these five calls is part of what the tests expect: drawings, body, furniture,
  // sections, equations. Swapping two of them breaks the comparisons that span more than one
  // group.
  append_drawing_notices(c, out);
  append_body_notices(c, out);
  append_furniture_notices(c, out);
  append_section_notices(c, out);
  append_equation_notice(c, out);
  return out;
}

}  // namespace

TEST(ImportNotices, WordingBySingularAndPlural) {
  struct Case {
    std::function<void(ImportCounts&)> set;
    std::vector<std::string> expected;
  };
  // The first row changes nothing and expects an empty list, so counts left at their defaults must
  // stay silent. The rows with 1 and 2 of the same thing fix the verb and pronoun as well as the
  // noun.
  const std::vector<Case> cases = {
      {[](ImportCounts&) {}, {}},
      {[](ImportCounts& c) { c.numbered_headings = 1; },
       {"1 heading was numbered by Word and came in with the number as text: the numbers do not change when headings "
        "move, and cross-references to them stay as the text Word showed"}},
      {[](ImportCounts& c) { c.numbered_headings = 2; },
       {"2 headings were numbered by Word and came in with the number as text: the numbers do not change when "
        "headings move, and cross-references to them stay as the text Word showed"}},
      {[](ImportCounts& c) {
         // Two counters feed one sentence here: the total 1 + 2 = 3 opens it, and the parts follow
         // after the colon, the table's share first.
         c.shapes_in_table = 1;
         c.shapes_in_body = 2;
       },
       {"3 shapes were left out: 1 in a table; 2 with something in them Tavlen cannot keep (a chart, a diagram, an "
        "embedded object, text with a field, a link, a note or a list in it, or another reason)"}},
      {[](ImportCounts& c) {
         // This counter is an array indexed by reason, and each of the two reasons set gives a
         // notice with its own number: 2 charts in the plural, then 1 chart in the singular. A
         // pointer to a std::uint64_t member cannot name an array's element, so these counts are
         // tested here and not in the loop of the next test.
         c.charts_as_pictures[static_cast<int>(ChartPictureReason::Macros)] = 2;
         c.charts_as_pictures[static_cast<int>(ChartPictureReason::InLine)] = 1;
       },
       {"2 charts will go to Word as pictures when saved: their workbooks have macros, which Tavlen does not keep",
        "1 chart will go to Word as a picture when saved: it stands in a line of text or a table cell, where Tavlen "
        "keeps only its picture"}},
      {[](ImportCounts& c) { c.unshown_pictures = 1; },
       {"1 picture is in a format Tavlen cannot show (EMF, WMF, TIFF or HD Photo): it is kept as it was and goes back "
        "to Word unchanged"}},
      {[](ImportCounts& c) { c.furniture_unshown_pictures = 2; },
       {"2 pictures are in headers and footers in a format Tavlen cannot show (EMF, WMF, TIFF or HD Photo): they are "
        "kept as they were and go back to Word unchanged"}},
      {[](ImportCounts& c) {
         // Both counters are set, yet one notice is expected: the lines add no sentence of their
         // own.
         c.redrawn_contents = 1;
         c.redrawn_lines = 1;
       },
       {"1 contents list was read as a field whose line Tavlen draws again from the headings: the lines and page "
        "numbers Word had written in it are replaced, and Word fills the field in again when it opens the saved file"}},
      {[](ImportCounts& c) { c.too_deep_tables = 2; },
       {"2 tables nested more than 8 deep came in as lines of text, one cell after another, not as tables"}},
      {[](ImportCounts& c) { c.refused_fields = 1; },
       {"1 field that would run a program or fetch another file was left as the text it showed"}},
      {[](ImportCounts& c) { c.rewritten_entries = 3; },
       {"The reference list came in as Tavlen's own: its 3 entries are written again from the citations in the "
        "document's style, so their wording may differ from the file's"}},
      {[](ImportCounts& c) { c.sections_own_furniture = 1; },
       {"1 section with a header or footer of its own came in with the document's, since Tavlen has one for the "
        "whole document"}},
      {[](ImportCounts& c) { c.continuing_page_size = 2; },
       {"2 sections that change the page size or orientation without starting a new page are kept for Word; Tavlen "
        "draws only their margins"}},
      {[](ImportCounts& c) { c.continuing_line_numbers = 1; },
       {"1 part that continues on the same page numbers its lines differently from it; the page's line numbering "
        "was kept for it"}},
      {[](ImportCounts& c) { c.equation_symbols = 4; }, {"4 symbols in equations came in drawn the nearest way Tavlen can"}},
      {[](ImportCounts& c) {
         // The counters are set in the reverse of the order expected back. The chart comes first
         // as a drawing, then the table as body, then the symbol as an equation, so the order of
         // the notices does not depend on which count was raised first.
         c.equation_symbols = 1;
         c.width_mismatch_tables = 1;
         c.charts_left_out = 1;
       },
       {"1 chart was left out: its part is missing or cannot be read, or it is of a kind Tavlen does not draw",
        "1 table had columns of different widths in Word that do not match the table's cells, and came in with equal "
        "widths: text wraps differently and the table can take more or less room",
        "1 symbol in equations came in drawn the nearest way Tavlen can"}},
  };
  for (const Case& c : cases) EXPECT_EQ(notices(c.set), c.expected);
}

// Each count the readers keep is told, once, with its number, and the counts are told in
// their groups' order.
TEST(ImportNotices, EveryCountIsToldOnce) {
  using Count = std::uint64_t ImportCounts::*;
  // Pointers to members let one loop set any plain counter. The sequence matters, because the
  // final check compares the notices in this order: put a new counter where its notice appears,
  // not at the end by habit.
  const Count counts[] = {
      &ImportCounts::shapes_in_body, &ImportCounts::charts_left_out, &ImportCounts::fallback_drawings,
      &ImportCounts::linked_charts_kept, &ImportCounts::charts_kept_without_data, &ImportCounts::diagrams_left_out,
      &ImportCounts::objects_as_pictures, &ImportCounts::bullet_headings_dropped, &ImportCounts::numbered_headings,
      &ImportCounts::pictures_before_text, &ImportCounts::partial_references, &ImportCounts::ruby,
      &ImportCounts::redrawn_contents, &ImportCounts::hang_differs, &ImportCounts::unshown_pictures,
      &ImportCounts::pictures_over_budget, &ImportCounts::pictures_too_many_pixels,
      &ImportCounts::width_mismatch_tables, &ImportCounts::outline_dropped, &ImportCounts::refused_fields,
      &ImportCounts::refused_links, &ImportCounts::unkept_content_controls, &ImportCounts::too_deep_tables,
      &ImportCounts::unread_citations, &ImportCounts::redrawn_citations, &ImportCounts::rewritten_entries,
      &ImportCounts::unkept_property_changes, &ImportCounts::unkept_table_changes,
      &ImportCounts::sections_own_furniture, &ImportCounts::furniture_shapes_with_text,
      &ImportCounts::furniture_shapes_beyond, &ImportCounts::furniture_unshown_pictures,
      &ImportCounts::furniture_pictures_over_budget, &ImportCounts::continuing_settings,
      &ImportCounts::continuing_line_numbers, &ImportCounts::continuing_page_size, &ImportCounts::equation_symbols,
      &ImportCounts::equations_as_text, &ImportCounts::equations_over_budget, &ImportCounts::equations_unkept,
  };
  std::vector<std::string> one_each;
  for (Count count : counts) {
    // One counter is set at a time, so the single notice can come from no other. As 37 is plural,
    // this covers the plural wording.
    const std::vector<std::string> told = notices([&](ImportCounts& c) { c.*count = 37; });
    // Stops the test before told[0] is read from an empty vector. One text is stored per pass, so
    // the printed size is the index in counts of the counter that failed.
    ASSERT_EQ(told.size(), 1u) << one_each.size();
    EXPECT_NE(told[0].find("37 "), std::string::npos) << told[0];
    // A leftover pair of braces would mean that a format placeholder reached the user without its
    // number.
    EXPECT_EQ(told[0].find("{}"), std::string::npos) << told[0];
    one_each.push_back(told[0]);
  }
  // With all the listed counters set at once, the result must equal the single notices laid end to
  // end. That fails if one count hides or rewords another's notice, or if two groups change
  // places.
  EXPECT_EQ(notices([&](ImportCounts& c) { for (Count count : counts) c.*count = 37; }), one_each);
}

// The same problem is given three times, twice before and once after a different one. Two notices
// must remain, in the order of first appearance, so repeats are dropped even when they are not
// neighbours.
TEST(ImportNotices, PartProblemsAreToldOnceEach) {
  const PartProblem big = quelt::container::PartTooLarge{134217728, "word/styles.xml", std::nullopt};
  const PartProblem other = quelt::container::PartTooLarge{134217728, "word/numbering.xml", std::nullopt};
  std::vector<std::string> out;
  append_part_problem_notices({big, big, other, big}, out);
  ASSERT_EQ(out.size(), 2u);
  // The checks cover the start and the end of the sentence and leave out the size between them, so
  // the way 134217728 bytes (128 MiB) is written can change without breaking this test.
  EXPECT_TRUE(out[0].starts_with("The part word/styles.xml unpacks to more than ")) << out[0];
  EXPECT_TRUE(out[0].ends_with("). It was left out of the document")) << out[0];
  EXPECT_TRUE(out[1].starts_with("The part word/numbering.xml ")) << out[1];
}

TEST(ImportNotices, PartsNeverKept) {
  const std::vector<std::string> names = {"word/document.xml", "word/activeX/activeX1.xml", "word/vbaProject.bin",
                                          "customXml/item1.xml", "word/VBADATA.XML"};
  EXPECT_EQ(never_kept_part_names(names),
            (std::vector<std::string>{"word/activeX/activeX1.xml", "word/vbaProject.bin", "word/VBADATA.XML"}));
  std::vector<std::string> out;
  // With no names there is nothing to tell, so the output must stay empty instead of gaining a
  // sentence about zero parts.
  append_never_kept_notice({}, out);
  EXPECT_TRUE(out.empty());
}
