#include "import/notices.hpp"

#include <algorithm>

#include "model/notice_words.hpp"
#include "quelt-container/src/limits.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

// The first word for one, the second for any other count.
std::string_view choose(std::uint64_t n, std::string_view one, std::string_view many) { return n == 1 ? one : many; }

std::string fill(std::string_view tmpl, std::initializer_list<std::string_view> pieces) {
  std::string out;
  auto piece = pieces.begin();
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '{' && i + 1 < tmpl.size() && tmpl[i + 1] == '}' && piece != pieces.end()) {
      out += *piece++;
      ++i;
    } else {
      out.push_back(tmpl[i]);
    }
  }
  return out;
}

void shapes_left_out(const ImportCounts& c, std::vector<std::string>& notes) {
  const std::uint64_t total = c.shapes_in_table + c.shapes_in_textbox + c.shapes_in_body;
  if (total == 0) return;
  std::vector<std::string> reasons;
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
    if (k > 0) joined += "; ";
    joined += reasons[k];
  }
  notes.push_back(fill("{} left out: {}", {count_noun_text(total, "shape was", "shapes were"), joined}));
}

void charts_as_pictures(const ImportCounts& c, std::vector<std::string>& notes) {
  struct Reason {
    std::string_view one, many;
  };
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
    const std::string head = n == 1 ? std::string("1 chart will go to Word as a picture when saved")
                                    : std::to_string(n) + " charts will go to Word as pictures when saved";
    notes.push_back(head + ": " + std::string(choose(n, kReasons[k].one, kReasons[k].many)));
  }
}

// "{} ... : {} kept as {} and {} back to Word unchanged" of rows 18 and 30.
std::string unshown_pictures_text(std::string_view head, std::uint64_t n) {
  return fill(std::string(head) + " in a format Tavlen cannot show (EMF, WMF, TIFF or HD Photo): {} kept as {} and {} "
                                  "back to Word unchanged",
              {count_noun_text(n, "picture is", "pictures are"), choose(n, "it is", "they are"),
               choose(n, "it was", "they were"), choose(n, "goes", "go")});
}

}  // namespace

void append_drawing_notices(const ImportCounts& c, std::vector<std::string>& notes) {
  shapes_left_out(c, notes);
  if (c.charts_left_out) {
    const std::uint64_t n = c.charts_left_out;
    notes.push_back(fill("{} left out: {} missing or cannot be read, or {} of a kind Tavlen does not draw",
                         {count_noun_text(n, "chart was", "charts were"), choose(n, "its part is", "their parts are"),
                          choose(n, "it is", "they are")}));
  }
  charts_as_pictures(c, notes);
  if (c.fallback_drawings) {
    notes.push_back(count_noun_text(c.fallback_drawings, "drawing", "drawings") +
                    " in a form Tavlen does not read came in as the picture Word keeps for it, and will go to Word as "
                    "a picture when saved");
  }
  if (const auto n = c.linked_charts_kept) {
    notes.push_back(fill("{} linked to {} outside the document; the link was not kept, and {} values are as the file "
                         "last showed them",
                         {count_noun_text(n, "chart was", "charts were"), choose(n, "a file", "files"),
                          choose(n, "its", "their")}));
  }
  if (const auto n = c.charts_kept_without_data) {
    notes.push_back(fill("{} without {} embedded data; Word shows {}, but {} data cannot be edited there",
                         {count_noun_text(n, "chart kept", "charts kept"), choose(n, "its", "their"),
                          choose(n, "it", "them"), choose(n, "its", "their")}));
  }
  if (const auto n = c.diagrams_left_out) {
    notes.push_back(count_noun_text(n, "SmartArt diagram was", "SmartArt diagrams were") + " left out");
  }
  if (const auto n = c.objects_as_pictures) {
    notes.push_back(fill("{} in as a picture of {}, not as something to edit",
                         {count_noun_text(n, "embedded object came", "embedded objects came"), choose(n, "it", "each")}));
  }
}

void append_body_notices(const ImportCounts& c, std::vector<std::string>& notes) {
  if (const auto n = c.bullet_headings_dropped) {
    notes.push_back(count_noun_text(n, "heading", "headings") +
                    " had a bullet in Word and came in without it: a heading in a table cell or a text box cannot be "
                    "a list item");
  }
  if (const auto n = c.numbered_headings) {
    notes.push_back(count_noun_text(n, "heading was", "headings were") +
                    " numbered by Word and came in with the number as text: the numbers do not change when headings "
                    "move, and cross-references to them stay as the text Word showed");
  }
  if (const auto n = c.pictures_before_text) {
    notes.push_back(count_noun_text(n, "picture", "pictures") +
                    " stood inside a line of text in Word and came in on a line of its own, before that text");
  }
  if (const auto n = c.partial_references) {
    notes.push_back(count_noun_text(n, "cross-reference", "cross-references") +
                    " pointed at part of a paragraph and came in as the text Word showed: a reference here shows the "
                    "whole paragraph, and does not change when the paragraph does");
  }
  if (const auto n = c.ruby) {
    notes.push_back(count_noun_text(n, "ruby annotation", "ruby annotations") +
                    " (phonetic guides over text) came in as the guide's text and the text it stands over, one after "
                    "the other");
  }
  if (const auto n = c.redrawn_contents) {
    const std::string lines =
        c.redrawn_lines == 1 ? std::string("line") : std::to_string(c.redrawn_lines) + " lines";
    notes.push_back(fill("{} was read as a field whose {} Tavlen draws again from the headings: the lines and page "
                         "numbers Word had written in it are replaced, and Word fills the field in again when it opens "
                         "the saved file",
                         {count_noun_text(n, "contents list", "contents lists"), lines}));
  }
  if (const auto n = c.hang_differs) {
    notes.push_back(count_noun_text(n, "list item", "list items") +
                    " hung its marker differently from the first item of its level in Word and came in with that "
                    "item's hang: Tavlen hangs the markers of one level of a list alike");
  }
  if (const auto n = c.unshown_pictures) notes.push_back(unshown_pictures_text("{}", n));
  if (const auto n = c.pictures_over_budget) {
    notes.push_back(count_noun_text(n, "picture was", "pictures were") +
                    " left out: the document's pictures together take more than Tavlen reads from one file (512 MiB)");
  }
  if (const auto n = c.pictures_too_many_pixels) {
    notes.push_back(count_noun_text(n, "picture was", "pictures were") +
                    " left out: drawing " + std::string(choose(n, "it", "each")) +
                    " would take more than Tavlen gives one picture (512 MiB)");
  }
  if (const auto n = c.width_mismatch_tables) {
    notes.push_back(count_noun_text(n, "table", "tables") +
                    " had columns of different widths in Word that do not match the table's cells, and came in with "
                    "equal widths: text wraps differently and the table can take more or less room");
  }
  if (const auto n = c.outline_dropped) {
    notes.push_back(count_noun_text(n, "paragraph", "paragraphs") +
                    " had an outline level in Word, which lists them in its navigation pane, and came in without it: "
                    "only headings are listed in Tavlen's outline");
  }
  if (const auto n = c.refused_fields) {
    notes.push_back(fill("{} that would run a program or fetch another file {} left as the text {} showed",
                         {count_noun_text(n, "field", "fields"), choose(n, "was", "were"), choose(n, "it", "they")}));
  }
  if (const auto n = c.refused_links) {
    notes.push_back(fill("{} to something other than a web page or an e-mail address came in as {} text only",
                         {count_noun_text(n, "link", "links"), choose(n, "its", "their")}));
  }
  if (const auto n = c.unkept_content_controls) {
    notes.push_back(fill("{} came in as the content {}: Tavlen has no form controls",
                         {count_noun_text(n, "content control", "content controls"), choose(n, "it held", "they held")}));
  }
  if (const auto n = c.too_deep_tables) {
    notes.push_back(fill("{} nested more than {} deep came in as lines of text, one cell after another, not as {}",
                         {count_noun_text(n, "table", "tables"), std::to_string(kMaxTableDepth),
                          choose(n, "a table", "tables")}));
  }
  if (const auto n = c.unread_citations) {
    notes.push_back(count_noun_text(n, "citation", "citations") +
                    " from a reference manager could not be read and came in as text");
  }
  if (const auto n = c.redrawn_citations) {
    notes.push_back(fill("{} from a reference manager {} drawn again in the document's style, so their wording may "
                         "differ from the file's",
                         {count_noun_text(n, "citation", "citations"), choose(n, "is", "are")}));
  }
  if (const auto n = c.rewritten_entries) {
    notes.push_back("The reference list came in as Tavlen's own: its " + count_noun_text(n, "entry", "entries") +
                    " are written again from the citations in the document's style, so their wording may differ from "
                    "the file's");
  }
  if (const auto n = c.unkept_property_changes) {
    notes.push_back(fill("{} (of sections, of paragraphs in tables or text boxes, or of tables inside tables) came in as the document now looks: "
                         "{} will not go back to Word, where {} could no longer be rejected",
                         {count_noun_text(n, "tracked formatting change", "tracked formatting changes"),
                          choose(n, "the change", "the changes"), choose(n, "it", "they")}));
  }
  if (const auto n = c.unkept_table_changes) {
    notes.push_back(fill("{} came in as ordinary rows and cells: {} will not go back to Word",
                         {count_noun_text(n, "tracked insertion or deletion of a table row or cell",
                                          "tracked insertions or deletions of table rows or cells"),
                          choose(n, "the change", "the changes")}));
  }
}

void append_furniture_notices(const ImportCounts& c, std::vector<std::string>& notes) {
  if (const auto n = c.sections_own_furniture) {
    const std::string sections = n == 1 ? std::string("1 section") : std::to_string(n) + " sections";
    notes.push_back(fill("{} with a header or footer of {} came in with the document's, since Tavlen has one for the "
                         "whole document",
                         {sections, choose(n, "its own", "their own")}));
  }
  if (const auto n = c.furniture_shapes_with_text) {
    notes.push_back(count_noun_text(n, "shape was", "shapes were") +
                    " in headers and footers left out, with any text inside: Tavlen keeps a shape there when it has "
                    "no text, or only a page number");
  }
  if (const auto n = c.furniture_shapes_beyond) {
    notes.push_back(fill("{} in headers and footers left out: Tavlen keeps the first {} shapes there",
                         {count_noun_text(n, "shape was", "shapes were"), std::to_string(kMaxFurnitureShapes)}));
  }
  if (const auto n = c.furniture_unshown_pictures) {
    notes.push_back(unshown_pictures_text("{} in headers and footers", n));
  }
  if (const auto n = c.furniture_pictures_over_budget) {
    notes.push_back(count_noun_text(n, "picture was", "pictures were") +
                    " in headers and footers left out: the document's pictures together take more than Tavlen reads "
                    "from one file (512 MiB)");
  }
  if (c.page_number_in_shape) {
    notes.push_back("A page number in a shape in a header or footer came in as Tavlen's page numbers, in the footer");
  }
}

void append_section_notices(const ImportCounts& c, std::vector<std::string>& notes) {
  if (const auto n = c.continuing_settings) {
    notes.push_back(n == 1 ? std::string("A part that continues on the same page has different section settings from "
                                         "it (direction, grid or protection); the page's were kept for it")
                           : std::to_string(n) +
                                 " parts that continue on the same page have different section settings from it "
                                 "(direction, grid or protection); the page's were kept for them");
  }
  if (const auto n = c.continuing_line_numbers) {
    notes.push_back(n == 1 ? std::string("1 part that continues on the same page numbers its lines differently from "
                                         "it; the page's line numbering was kept for it")
                           : std::to_string(n) +
                                 " parts that continue on the same page number their lines differently from it; the "
                                 "page's line numbering was kept for them");
  }
  if (const auto n = c.continuing_page_size) {
    const std::string sections = n == 1 ? std::string("1 section") : std::to_string(n) + " sections";
    notes.push_back(fill("{} that change{} the page size or orientation without starting a new page {} kept for "
                         "Word; Tavlen draws only {} margins",
                         {sections, choose(n, "s", ""), choose(n, "is", "are"), choose(n, "its", "their")}));
  }
}

void append_equation_notice(const ImportCounts& c, std::vector<std::string>& notes) {
  if (c.equation_symbols) {
    notes.push_back(count_symbols_text(c.equation_symbols) + " in equations came in drawn the nearest way Tavlen can");
  }
  if (const auto n = c.equations_as_text) {
    notes.push_back(n == 1 ? std::string("1 equation was too long to draw and came in as its text; it goes back to Word as it came")
                           : std::to_string(n) + " equations were too long to draw and came in as their text; they go back to Word as they came");
  }
  if (const auto n = c.equations_over_budget) {
    notes.push_back(fill("{} in as {} text: the document's equations together are more than Tavlen draws in one "
                         "document, and {} back to Word as {} came",
                         {count_noun_text(n, "equation came", "equations came"), choose(n, "its", "their"),
                          choose(n, "it goes", "they go"), choose(n, "it", "they")}));
  }
}

void append_part_problem_notices(const std::vector<PartProblem>& problems, std::vector<std::string>& notes) {
  std::vector<std::string> told;
  for (const PartProblem& problem : problems) {
    std::string notice = container::describe_limit_error(problem) + " It was left out of the document";
    if (std::find(told.begin(), told.end(), notice) != told.end()) continue;
    told.push_back(notice);
    notes.push_back(std::move(notice));
  }
}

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

void append_never_kept_notice(const std::vector<std::string>& names, std::vector<std::string>& notes) {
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
