/*
 * Turns the counts kept during an import into English sentences appended to the caller's list.
 * Most sentences are rows of constant tables, one table for a group, which append_counted walks in
 * order: a row names its counter by member pointer and holds the text with the words that agree
 * with the count. A sentence that needs a second counter, a limit or a different wording comes
 * from a function the row points to, while shapes and charts, whose notices join or split several
 * counters, are told by functions of their own. The order of rows and calls is therefore the order
 * of sentences. The functions at the end work from part problems and entry names instead of
 * counts.
 */
#include "import/notices.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "model/notice_words.hpp"
#include "quelt-container/src/limits.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

// The first word for one, the second for any other count.
std::string_view choose(std::uint64_t n, std::string_view one, std::string_view many) { return n == 1 ? one : many; }

// Puts the pieces in place of "{}" from left to right: fill("{} in a table", {"3"}) gives "3 in a
// table". Surplus pieces are ignored, which append_counted relies on, and once the pieces run out
// a further "{}" is copied as it stands. Inserted text is not scanned again, so a "{}" inside a
// piece stays literal.
std::string fill(std::string_view tmpl, std::initializer_list<std::string_view> pieces) {
  std::string out;
  auto piece = pieces.begin();
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    // The length test keeps a "{" at the very end of the template from being looked past; a brace
    // without its partner is ordinary text.
    if (tmpl[i] == '{' && i + 1 < tmpl.size() && tmpl[i + 1] == '}' && piece != pieces.end()) {
      out += *piece++;
      // Together with the loop's own step this passes both braces.
      ++i;
    } else {
      out.push_back(tmpl[i]);
    }
  }
  return out;
}

// Makes one notice of three counters: the total leads, and each place that lost shapes adds a
// reason. With 2 in a table and 1 in a text box it reads "3 shapes were left out: 2 in a table; 1
// in a text box".
void shapes_left_out(const ImportCounts& c, std::vector<std::string>& notes) {
  const std::uint64_t total = c.shapes_in_table + c.shapes_in_textbox + c.shapes_in_body;
  if (total == 0) return;
  std::vector<std::string> reasons;
  // The pieces are views. The string to_string makes lives until the whole statement ends, so it
  // outlasts the call that reads it.
  if (c.shapes_in_table) reasons.push_back(fill("{} in a table", {std::to_string(c.shapes_in_table)}));
  if (c.shapes_in_textbox) reasons.push_back(fill("{} in a text box", {std::to_string(c.shapes_in_textbox)}));
  if (c.shapes_in_body) {
    reasons.push_back(fill(
        "{} with something in {} Tavlen cannot keep (a chart, a diagram, an embedded object, text with a field, a "
        "link, a note or a list in it, or another reason)",
        {std::to_string(c.shapes_in_body), choose(c.shapes_in_body, "it", "them")}));
  }
  std::string joined;
  for (std::size_t k = 0; k < reasons.size(); ++k) {
    // A semicolon parts the reasons, since the one for body shapes has commas of its own.
    if (k > 0) joined += "; ";
    joined += reasons[k];
  }
  notes.push_back(fill("{} left out: {}", {count_noun_text(total, "shape was", "shapes were"), joined}));
}

// Unlike the shapes, charts get a separate notice for each reason that has a count, so one
// document can add up to four here.
void charts_as_pictures(const ImportCounts& c, std::vector<std::string>& notes) {
  struct Reason {
    std::string_view one, many;
  };
  // The rows stand in the order of ChartPictureReason, whose value is the index into the counter
  // array. The loop below runs to the size of that array and uses the same index here, so a new
  // reason needs a new row at its place.
  static constexpr Reason kReasons[] = {
      {"its data is linked to a file outside the document", "their data is linked to a file outside the document"},
      {"its workbook has macros, which Tavlen does not keep", "their workbooks have macros, which Tavlen does not keep"},
      {"it uses parts Tavlen does not keep", "they use parts Tavlen does not keep"},
      {"it stands in a line of text or a table cell, where Tavlen keeps only its picture",
       "they stand in a line of text or a table cell, where Tavlen keeps only their pictures"},
  };
  for (std::size_t k = 0; k < c.charts_as_pictures.size(); ++k) {
    const std::uint64_t n = c.charts_as_pictures[k];
    if (n == 0) continue;
    // The head is chosen whole, because "chart" and "a picture" both change with the number.
    const std::string head = n == 1 ? std::string("1 chart will go to Word as a picture when saved")
                                    : std::to_string(n) + " charts will go to Word as pictures when saved";
    notes.push_back(head + ": " + std::string(choose(n, kReasons[k].one, kReasons[k].many)));
  }
}

// The notice of pictures kept but not shown; `head` names where they stood.
std::string unshown_pictures_text(std::string_view head, std::uint64_t n) {
  // The head brings the first "{}", for the count with its noun, so it must hold exactly one: a
  // second would take the word meant for the next gap. With "{}" and 1 the result ends "it is kept
  // as it was and goes back to Word unchanged"; with 2, "they are kept as they were and go back to
  // Word unchanged".
  return fill(std::string(head) + " in a format Tavlen cannot show (EMF, WMF, TIFF or HD Photo): {} kept as {} and {} "
                                  "back to Word unchanged",
              {count_noun_text(n, "picture is", "pictures are"), choose(n, "it is", "they are"),
               choose(n, "it was", "they were"), choose(n, "goes", "go")});
}

// The two words a count chooses between: the first for one, the second for any other count.
struct Words {
  std::string_view one, many;
};

// A notice told for one count when it is not 0. In `text` the first "{}" is the count with its
// noun ("1 table", "2 tables") and each further "{}" the next of `words`, as the count chooses;
// a notice worded otherwise has its own `say` instead.
struct CountNotice {
  // A member pointer lets the tables be constants: a row says which counter to read, and the
  // ImportCounts itself is supplied when the table is walked.
  std::uint64_t ImportCounts::*count;
  Words noun;
  std::string_view text;
  // Room for three further words. A row that needs fewer leaves the rest empty, which does no harm
  // while its text has no more gaps than words, since fill takes no piece without a gap.
  std::array<Words, 3> words{};
  // Gets all the counts besides its own, for a sentence that needs a second one, as
  // redrawn_contents_text does.
  std::string (*say)(const ImportCounts& c, std::uint64_t n) = nullptr;
};

// Adds at most one notice for a row. For example, sections_own_furniture at 2 gives the noun "2
// sections" and the word "their own", so the notice begins "2 sections with a header or footer of
// their own came in with the document's".
void append_counted(const ImportCounts& c, std::span<const CountNotice> table, std::vector<std::string>& notes) {
  for (const CountNotice& notice : table) {
    const std::uint64_t n = c.*notice.count;
    if (n == 0) continue;
    // Tested before the text is used, because such a row has no text: filling it would add an
    // empty notice.
    if (notice.say) {
      notes.push_back(notice.say(c, n));
      continue;
    }
    const std::string noun = count_noun_text(n, notice.noun.one, notice.noun.many);
    const auto [a, b, d] = notice.words;
    // The three words are handed over whatever the row uses; those without a gap in the text fall
    // away in fill.
    notes.push_back(fill(notice.text, {noun, choose(n, a.one, a.many), choose(n, b.one, b.many), choose(n, d.one, d.many)}));
  }
}

// Joins two counters: n is the number of contents lists, while redrawn_lines gives the lines told
// of in the same sentence.
std::string redrawn_contents_text(const ImportCounts& c, std::uint64_t n) {
  // A single line is told without its number: "a field whose line", against "a field whose 12
  // lines".
  const std::string lines = c.redrawn_lines == 1 ? std::string("line") : std::to_string(c.redrawn_lines) + " lines";
  return fill("{} was read as a field whose {} Tavlen draws again from the headings: the lines and page numbers Word "
              "had written in it are replaced, and Word fills the field in again when it opens the saved file",
              {count_noun_text(n, "contents list", "contents lists"), lines});
}

// The depth is taken from kMaxTableDepth, so the sentence follows the constant. At 8, one table
// gives "1 table nested more than 8 deep came in as lines of text, one cell after another, not as
// a table".
std::string too_deep_tables_text(const ImportCounts&, std::uint64_t n) {
  return fill("{} nested more than {} deep came in as lines of text, one cell after another, not as {}",
              {count_noun_text(n, "table", "tables"), std::to_string(kMaxTableDepth), choose(n, "a table", "tables")});
}

// The number of shapes kept is likewise read from its constant, kMaxFurnitureShapes, and n is told
// as those left out beyond it.
std::string furniture_shapes_beyond_text(const ImportCounts&, std::uint64_t n) {
  return fill("{} in headers and footers left out: Tavlen keeps the first {} shapes there",
              {count_noun_text(n, "shape was", "shapes were"), std::to_string(kMaxFurnitureShapes)});
}

// Two whole sentences instead of a filled text, since the noun, both verbs and the pronoun change
// together. One part is told as "A part", without a number.
std::string continuing_settings_text(const ImportCounts&, std::uint64_t n) {
  return n == 1 ? std::string("A part that continues on the same page has different section settings from it "
                              "(direction, grid or protection); the page's were kept for it")
                : std::to_string(n) +
                      " parts that continue on the same page have different section settings from it (direction, "
                      "grid or protection); the page's were kept for them";
}

// A row on its own, because append_drawing_notices puts the charts that became pictures between
// this notice and the table below. With 2 it reads "2 charts were left out: their parts are
// missing or cannot be read, or they are of a kind Tavlen does not draw".
constexpr CountNotice kChartsLeftOut = {
    &ImportCounts::charts_left_out, {"chart was", "charts were"},
    "{} left out: {} missing or cannot be read, or {} of a kind Tavlen does not draw",
    {{{"its part is", "their parts are"}, {"it is", "they are"}}}};

// Words fill the gaps strictly in order, so a word that returns in the sentence is listed again.
// charts_kept_without_data at 2 uses "their", "them", "their": "2 charts kept without their
// embedded data; Word shows them, but their data cannot be edited there". Where a verb follows the
// noun directly, it is part of the noun pair ("chart was", "charts were").
constexpr CountNotice kDrawingNotices[] = {
    {&ImportCounts::fallback_drawings, {"drawing", "drawings"},
     "{} in a form Tavlen does not read came in as the picture Word keeps for it, and will go to Word as a picture "
     "when saved"},
    {&ImportCounts::linked_charts_kept, {"chart was", "charts were"},
     "{} linked to {} outside the document; the link was not kept, and {} values are as the file last showed them",
     {{{"a file", "files"}, {"its", "their"}}}},
    {&ImportCounts::charts_kept_without_data, {"chart kept", "charts kept"},
     "{} without {} embedded data; Word shows {}, but {} data cannot be edited there",
     {{{"its", "their"}, {"it", "them"}, {"its", "their"}}}},
    {&ImportCounts::diagrams_left_out, {"SmartArt diagram was", "SmartArt diagrams were"}, "{} left out"},
    {&ImportCounts::objects_as_pictures, {"embedded object came", "embedded objects came"},
     "{} in as a picture of {}, not as something to edit", {{{"it", "each"}}}},
};

// A row with `say` names only its counter and function; noun, text and words stay empty, as
// append_counted goes on to the next row before it would use them. The figure 512 MiB is written
// into the picture sentences here and in the furniture table, so these texts must be changed by
// hand if the limits they tell of change.
constexpr CountNotice kBodyNotices[] = {
    {&ImportCounts::bullet_headings_dropped, {"heading", "headings"},
     "{} had a bullet in Word and came in without it: a heading in a table cell or a text box cannot be a list item"},
    {&ImportCounts::numbered_headings, {"heading was", "headings were"},
     "{} numbered by Word and came in with the number as text: the numbers do not change when headings move, and "
     "cross-references to them stay as the text Word showed"},
    {&ImportCounts::pictures_before_text, {"picture", "pictures"},
     "{} stood inside a line of text in Word and came in on a line of its own, before that text"},
    {&ImportCounts::partial_references, {"cross-reference", "cross-references"},
     "{} pointed at part of a paragraph and came in as the text Word showed: a reference here shows the whole "
     "paragraph, and does not change when the paragraph does"},
    {&ImportCounts::ruby, {"ruby annotation", "ruby annotations"},
     "{} (phonetic guides over text) came in as the guide's text and the text it stands over, one after the other"},
    {.count = &ImportCounts::redrawn_contents, .say = redrawn_contents_text},
    {&ImportCounts::hang_differs, {"list item", "list items"},
     "{} hung its marker differently from the first item of its level in Word and came in with that item's hang: "
     "Tavlen hangs the markers of one level of a list alike"},
    {.count = &ImportCounts::unshown_pictures,
     .say = [](const ImportCounts&, std::uint64_t n) { return unshown_pictures_text("{}", n); }},
    {&ImportCounts::pictures_over_budget, {"picture was", "pictures were"},
     "{} left out: the document's pictures together take more than Tavlen reads from one file (512 MiB)"},
    {&ImportCounts::pictures_too_many_pixels, {"picture was", "pictures were"},
     "{} left out: drawing {} would take more than Tavlen gives one picture (512 MiB)", {{{"it", "each"}}}},
    {&ImportCounts::width_mismatch_tables, {"table", "tables"},
     "{} had columns of different widths in Word that do not match the table's cells, and came in with equal widths: "
     "text wraps differently and the table can take more or less room"},
    {&ImportCounts::outline_dropped, {"paragraph", "paragraphs"},
     "{} had an outline level in Word, which lists them in its navigation pane, and came in without it: only "
     "headings are listed in Tavlen's outline"},
    {&ImportCounts::refused_fields, {"field", "fields"},
     "{} that would run a program or fetch another file {} left as the text {} showed",
     {{{"was", "were"}, {"it", "they"}}}},
    {&ImportCounts::refused_links, {"link", "links"},
     "{} to something other than a web page or an e-mail address came in as {} text only", {{{"its", "their"}}}},
    {&ImportCounts::unkept_content_controls, {"content control", "content controls"},
     "{} came in as the content {}: Tavlen has no form controls", {{{"it held", "they held"}}}},
    {.count = &ImportCounts::too_deep_tables, .say = too_deep_tables_text},
    {&ImportCounts::unread_citations, {"citation", "citations"},
     "{} from a reference manager could not be read and came in as text"},
    {&ImportCounts::redrawn_citations, {"citation", "citations"},
     "{} from a reference manager {} drawn again in the document's style, so their wording may differ from the "
     "file's",
     {{{"is", "are"}}}},
    {&ImportCounts::rewritten_entries, {"entry", "entries"},
     "The reference list came in as Tavlen's own: its {} are written again from the citations in the document's "
     "style, so their wording may differ from the file's"},
    {&ImportCounts::unkept_property_changes, {"tracked formatting change", "tracked formatting changes"},
     "{} (of sections, of paragraphs in tables or text boxes, or of tables inside tables) came in as the document "
     "now looks: {} will not go back to Word, where {} could no longer be rejected",
     {{{"the change", "the changes"}, {"it", "they"}}}},
    {&ImportCounts::unkept_table_changes,
     {"tracked insertion or deletion of a table row or cell", "tracked insertions or deletions of table rows or cells"},
     "{} came in as ordinary rows and cells: {} will not go back to Word", {{{"the change", "the changes"}}}},
};

// The lambda in `say` must not capture anything, or it would no longer convert to the plain
// function pointer the row holds. It differs from the body's only in the head, which adds where
// the pictures stood.
constexpr CountNotice kFurnitureNotices[] = {
    {&ImportCounts::sections_own_furniture, {"section", "sections"},
     "{} with a header or footer of {} came in with the document's, since Tavlen has one for the whole document",
     {{{"its own", "their own"}}}},
    {&ImportCounts::furniture_shapes_with_text, {"shape was", "shapes were"},
     "{} in headers and footers left out, with any text inside: Tavlen keeps a shape there when it has no text, or "
     "only a page number"},
    {.count = &ImportCounts::furniture_shapes_beyond, .say = furniture_shapes_beyond_text},
    {.count = &ImportCounts::furniture_unshown_pictures,
     .say = [](const ImportCounts&, std::uint64_t n) { return unshown_pictures_text("{} in headers and footers", n); }},
    {&ImportCounts::furniture_pictures_over_budget, {"picture was", "pictures were"},
     "{} in headers and footers left out: the document's pictures together take more than Tavlen reads from one "
     "file (512 MiB)"},
};

// A gap can also fall inside a word: "change{}" takes "s" or nothing, so 1 gives "1 section that
// changes the page size" and 2 gives "2 sections that change the page size".
constexpr CountNotice kSectionNotices[] = {
    {.count = &ImportCounts::continuing_settings, .say = continuing_settings_text},
    {&ImportCounts::continuing_line_numbers, {"part that continues", "parts that continue"},
     "{} on the same page {} lines differently from it; the page's line numbering was kept for {}",
     {{{"numbers its", "number their"}, {"it", "them"}}}},
    {&ImportCounts::continuing_page_size, {"section", "sections"},
     "{} that change{} the page size or orientation without starting a new page {} kept for Word; Tavlen draws only "
     "{} margins",
     {{{"s", ""}, {"is", "are"}, {"its", "their"}}}},
};

// The last two rows begin alike but promise different things: past the drawing budget an equation
// still goes back to Word as it came, past the keeping budget only its text does. A reader that
// raised the wrong counter would tell the user something untrue about the saved file.
constexpr CountNotice kEquationNotices[] = {
    {&ImportCounts::equation_symbols, {"symbol", "symbols"}, "{} in equations came in drawn the nearest way Tavlen can"},
    {&ImportCounts::equations_as_text, {"equation was", "equations were"},
     "{} too long to draw and came in as {} text; {} back to Word as {} came",
     {{{"its", "their"}, {"it goes", "they go"}, {"it", "they"}}}},
    {&ImportCounts::equations_over_budget, {"equation came", "equations came"},
     "{} in as {} text: the document's equations together are more than Tavlen draws in one document, and {} back "
     "to Word as {} came",
     {{{"its", "their"}, {"it goes", "they go"}, {"it", "they"}}}},
    {&ImportCounts::equations_unkept, {"equation came", "equations came"},
     "{} in as {} text alone: the document's equations together are more than Tavlen keeps in one document, and {} "
     "back to Word as that text",
     {{{"its", "their"}, {"it goes", "they go"}}}},
};

}  // namespace

// The call order here fixes the order told: shapes, charts left out, charts turned into pictures,
// then the remaining drawings and objects.
void append_drawing_notices(const ImportCounts& c, std::vector<std::string>& notes) {
  shapes_left_out(c, notes);
  // The lone row is passed as a span of length 1, so it goes through the same path as a table.
  append_counted(c, {&kChartsLeftOut, 1}, notes);
  charts_as_pictures(c, notes);
  append_counted(c, kDrawingNotices, notes);
}

void append_body_notices(const ImportCounts& c, std::vector<std::string>& notes) {
  append_counted(c, kBodyNotices, notes);
}

void append_furniture_notices(const ImportCounts& c, std::vector<std::string>& notes) {
  append_counted(c, kFurnitureNotices, notes);
  // A flag, not a number, so it cannot be a table row, whose member pointer is to a 64-bit count.
  // It is told once, after the furniture counts, however many such shapes there were.
  if (c.page_number_in_shape) {
    notes.push_back("A page number in a shape in a header or footer came in as Tavlen's page numbers, in the footer");
  }
}

void append_section_notices(const ImportCounts& c, std::vector<std::string>& notes) {
  append_counted(c, kSectionNotices, notes);
}

// Can add up to four notices: one for symbols, and three for the ways an equation ends up as text.
void append_equation_notice(const ImportCounts& c, std::vector<std::string>& notes) {
  append_counted(c, kEquationNotices, notes);
}

// Repeats are judged by the finished sentence, not by the part: two problems described in the same
// words are told once. The comparison covers this call alone; notices already in `notes` are not
// looked at.
void append_part_problem_notices(const std::vector<PartProblem>& problems, std::vector<std::string>& notes) {
  std::vector<std::string> told;
  for (const PartProblem& problem : problems) {
    std::string notice = container::describe_limit_error(problem) + " It was left out of the document";
    if (std::find(told.begin(), told.end(), notice) != told.end()) continue;
    // Copied into `told` before the string is moved into `notes`. In the other order `told` would
    // receive a moved-from string, and a repeat could go unnoticed.
    told.push_back(notice);
    notes.push_back(std::move(notice));
  }
}

// Names are compared in lower case but returned as the package writes them. "/activex" may stand
// anywhere, so "word/activeX/activeX1.xml" is found, while the slash means that a folder or file
// name must begin with it. The macro names are tested at the end, so the folder before them does
// not matter.
std::vector<std::string> never_kept_part_names(const std::vector<std::string>& entry_names) {
  std::vector<std::string> out;
  for (const std::string& name : entry_names) {
    const std::string lower = ascii_lower(name);
    if (lower.find("/activex") != std::string::npos || lower.ends_with("vbaproject.bin") ||
        lower.ends_with("vbadata.xml")) {
      out.push_back(name);
    }
  }
  return out;
}

// Lists the names in full, in the order given: "word/vbaProject.bin" and "word/vbaData.xml" give
// "2 parts were left out on purpose: word/vbaProject.bin, word/vbaData.xml".
void append_never_kept_notice(const std::vector<std::string>& names, std::vector<std::string>& notes) {
  // Without this a package that has none would be told of "0 parts".
  if (names.empty()) return;
  const std::string head =
      names.size() == 1 ? std::string("1 part was") : std::to_string(names.size()) + " parts were";
  std::string joined;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) joined += ", ";
    joined += names[k];
  }
  notes.push_back(head + " left out on purpose: " + joined);
}

}  // namespace quelt::docx
