/*
 * Checks the small helpers that flatten blocks to text, drop section records that repeat the
 * document's own, and walk or filter runs and ids. Nothing is parsed here: run, paragraph and cell
 * build values in memory, and a test then sets the one or two fields it is about. Blocks start
 * from new_block and runs from new_run, so fields a test leaves alone hold those functions'
 * defaults.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "import/plain_text.hpp"
#include "import/record_filters.hpp"

using namespace quelt::docx;

namespace {

Run run(std::string text, std::string change = "") {
  Run r = new_run();
  r.text = std::move(text);
  r.change = std::move(change);
  return r;
}

Block paragraph(std::vector<Run> runs, std::string id = "") {
  Block b = new_block();
  b.kind = "p";
  b.runs = std::move(runs);
  b.id = std::move(id);
  return b;
}

// Empty text gives a cell with no run at all, not a run with empty text, so cell("") stands for a
// truly empty cell.
Cell cell(std::string text) {
  Cell c;
  if (!text.empty()) c.runs.push_back(run(std::move(text)));
  return c;
}

}  // namespace

// ---- Plain text of blocks ------------------------------------------------------------

TEST(PlainText, ParagraphsTablesAndLists) {
  const std::vector<std::string> deleted{"wt2"};
  const Block p = paragraph({run("one"), run(" "), run("two", "wt2")});
  EXPECT_EQ(block_plain_text(p, {}), "one two");
  // Only "two" carries wt2, so "one" and the single space remain; the result is not trimmed.
  EXPECT_EQ(block_plain_text(p, deleted), "one ");

  Block table = new_block();
  table.kind = "table";
  table.head = {{cell("A"), cell("B")}};
  table.rows = {{cell("c"), cell("")}};
  table.rows[0][0].blocks.push_back(paragraph({run("nested")}));
  // Cells are joined by one space, and the empty fourth cell still gets its separator: "A", "B",
  // "c", "" becomes "A B c " with a trailing space. The paragraph nested in the third cell is left
  // out.
  EXPECT_EQ(block_plain_text(table, {}), "A B c ");
  EXPECT_EQ(table_cell_texts(table, {}), (std::vector<std::string>{"A", "B", "c", ""}));

  Block list = new_block();
  list.kind = "list";
  list.items.resize(2);
  list.items[0].runs = {run("first")};
  list.items[1].runs = {run("second")};
  EXPECT_EQ(block_plain_text(list, {}), "first second");
}

TEST(PlainText, CountsItemsAndParagraphTexts) {
  Block picture = new_block();
  picture.kind = "image";
  const std::vector<Block> blocks{paragraph({run("Smith 2020")}), picture, paragraph({run("   ")}),
                                  paragraph({run("Jones"), run(" 2021", "wt1")})};
  // The picture has no text and the third block is only spaces, so two of the four blocks count.
  EXPECT_EQ(count_nonblank_blocks(blocks, {}), 2u);
  const auto items = blocks_to_items(blocks, {});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].runs.size(), 2u);  // excluded runs are copied all the same
  EXPECT_EQ(items[1].level, 0u);

  const std::vector<Block> ids{paragraph({run("a")}, "p1"), paragraph({run("b")}, "p1"), paragraph({run("c")})};
  // Both "p1" paragraphs use one key, so the later text "b" replaces "a"; the paragraph without an
  // id gets no entry.
  EXPECT_EQ(collect_paragraph_texts(ids), (std::map<std::string, std::string>{{"p1", "b"}}));

  EXPECT_EQ(paragraph_words(std::vector<Block>{paragraph({run("  word"), run("\t")}), paragraph({run("second ")})}),
            "word second");
  EXPECT_EQ(paragraph_words({}), "");
  // Characters are counted, not bytes: each \xC3\xA9 pair is one character, so the middle is 3
  // characters in 5 bytes. The outer spaces and the picture add nothing.
  EXPECT_EQ(count_blocks_chars(std::vector<Block>{paragraph({run(" \xC3\xA9t\xC3\xA9 ")}), picture}), 3u);
}

// ---- Section records -----------------------------------------------------------------

TEST(RecordFilters, SectionRecordsKeptOnlyWhereTheyDiffer) {
  Page doc = default_page();
  Page narrow = doc;
  // A width that is off by 0.1 still counts as the same page and one off by 0.2 does not, so the
  // tolerance lies between them.
  narrow.widthMm = doc.widthMm + 0.1f;
  EXPECT_EQ(page_if_different(narrow, doc), std::nullopt);
  narrow.widthMm = doc.widthMm + 0.2f;
  EXPECT_TRUE(page_if_different(narrow, doc));
  Page odd_margin = doc;
  // Every ordered comparison with NaN is false, so a plain "difference above tolerance" check
  // would take this margin for an equal one. It has to count as different.
  odd_margin.margins[2] = std::nanf("");
  EXPECT_TRUE(page_if_different(odd_margin, doc));
  Page fewer = doc;
  // Lists of unequal length differ as such; comparing margins by index alone could read past the
  // shorter one.
  fewer.margins.pop_back();
  EXPECT_TRUE(page_if_different(fewer, doc));
  EXPECT_EQ(page_if_different(std::nullopt, doc), std::nullopt);

  LineNumbers numbers{1, std::nullopt, std::nullopt, "newPage"};
  EXPECT_TRUE(line_numbers_if_different(numbers, std::nullopt));
  EXPECT_EQ(line_numbers_if_different(numbers, numbers), std::nullopt);
  LineNumbers started = numbers;
  // A start given as 1 is not the same as no start at all, so the record is kept.
  started.start = 1;
  EXPECT_TRUE(line_numbers_if_different(started, numbers));

  SectionDirection rtl{true, "", ""};
  EXPECT_EQ(direction_if_different(rtl, rtl), std::nullopt);
  EXPECT_TRUE(direction_if_different(rtl, SectionDirection{false, "", ""}));
}

TEST(RecordFilters, BlockAndRunPredicates) {
  Block caption = paragraph({});
  caption.style = "Caption";
  EXPECT_TRUE(is_caption_paragraph(&caption));
  EXPECT_FALSE(is_caption_paragraph(nullptr));
  Block page_break = new_block();
  page_break.kind = "pagebreak";
  EXPECT_TRUE(is_page_break_block(&page_break));
  // The same block stops counting as a page break once it names a section.
  page_break.section = "ws1";
  EXPECT_FALSE(is_page_break_block(&page_break));
  EXPECT_TRUE(find_page_break(std::vector<Block>{caption, page_break}));
  EXPECT_FALSE(find_page_break(std::vector<Block>{caption}));
  Block image = new_block();
  image.kind = "image";
  EXPECT_TRUE(is_image_block(image));
  EXPECT_FALSE(is_image_block(caption));

  // The type is qualified because a TEST body is a member of a class derived from testing::Test,
  // where plain Run would find that class's own member function.
  quelt::docx::Run spaces_with_picture = run("   ");
  spaces_with_picture.picture = Picture{};
  const std::vector<quelt::docx::Run> runs{spaces_with_picture};
  EXPECT_TRUE(any_run_with_any_content(runs));
  // Neither blank text nor a picture is enough for this predicate, though the run passes the
  // looser one above.
  EXPECT_FALSE(any_run_with_content(runs));
  quelt::docx::Run note = run("");
  // A note id counts as content even with empty text, but not as text or math.
  note.noteId = "wf1";
  EXPECT_TRUE(any_run_with_content(std::vector<quelt::docx::Run>{note}));
  EXPECT_FALSE(any_run_with_text_or_math(std::vector<quelt::docx::Run>{note}));
}

// ---- Run walks -----------------------------------------------------------------------

TEST(RunWalks, EveryRunInOrderAndTheCitedIds) {
  Block table = new_block();
  table.kind = "table";
  table.head = {{cell("h1"), cell("h2")}};
  table.rows = {{cell("r1")}};
  table.head[0][0].blocks.push_back(paragraph({run("in-h1")}));
  table.blocks.push_back(paragraph({run("after")}));
  Block list = new_block();
  list.kind = "list";
  list.runs = {run("own")};
  list.items.resize(1);
  list.items[0].runs = {run("item")};

  std::vector<std::string> seen;
  for (const Block* b : {&list, &table}) for_each_run_in_block(*b, [&](const quelt::docx::Run& r) { seen.push_back(r.text); });
  // The order is fixed: a block's own runs, then its items; in a table the head before the rows,
  // and in each cell its runs before its nested blocks ("h1", "in-h1", "h2"). The table's own
  // child blocks come last.
  EXPECT_EQ(seen, (std::vector<std::string>{"own", "item", "h1", "in-h1", "h2", "r1", "after"}));

  Document doc;
  quelt::docx::Run cites = run("x");
  cites.cite = " b  a\tb ";
  table.rows[0][0].blocks.push_back(paragraph({cites}));
  doc.blocks.push_back(table);
  Note note;
  note.id = "wf1";
  note.kind = "foot";
  quelt::docx::Run note_cite = run("y");
  note_cite.cite = "c a";
  note.runs.push_back(note_cite);
  doc.notes.push_back(note);
  // Cites split at any run of spaces or tabs. The body gives b, a, b and the note c, a; the result
  // is sorted and without repeats, where first-seen order would be b, a, c.
  EXPECT_EQ(collect_cited_ids(doc), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ImportRecordFilters, ReferenceFilters) {

  auto ids = [](const std::vector<Change>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.id + ":" + c.author);
    return out;
  };
  const std::vector<Change> changes = {{"wt1", "ins", "A", ""}, {"wt2", "del", "B", ""}, {"wt1", "del", "C", ""}};
  struct Case {
    std::unordered_set<std::string> known;
    std::vector<std::string> kept;
  };
  // Both wt1 records stay, in input order, since the filter looks only at the id. The unused wt9
  // matches nothing, and an empty set keeps nothing.
  for (const Case& c : std::vector<Case>{{{"wt1"}, {"wt1:A", "wt1:C"}}, {{"wt2", "wt9"}, {"wt2:B"}}, {{}, {}}}) {
    EXPECT_EQ(ids(filter_by_known_names(changes, c.known)), c.kept);
  }
  const std::vector<KeyedTriple> found = {{"k1", "a", "b"}, {"k2", "c", "d"}, {"k3", "e", "f"}};
  // The order follows the found list, not the map, and k2 is dropped because it has no new name.
  EXPECT_EQ(rename_found_items(found, {{"k3", "L3"}, {"k1", "L1"}}),
            (std::vector<KeyedTriple>{{"L1", "a", "b"}, {"L3", "e", "f"}}));
  EXPECT_TRUE(rename_found_items(found, {}).empty());
}
