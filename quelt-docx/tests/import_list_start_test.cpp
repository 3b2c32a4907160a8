// A numbered list's start is the number Word shows on its first item: lists go on
// counting earlier paragraphs of the same definition, and an instance's start
// override restarts the count once.
#include <gtest/gtest.h>

#include <vector>

#include "export/export.hpp"
#include "import/import.hpp"
#include "import_test_support.hpp"

using namespace quelt::docx;
using namespace quelt::test;

namespace {

// Lists 1, 4, 5 and 7 share definition 1 and so one count; 5 restarts it at 7 and 7 restarts it at
// 1. List 3 starts at 5, 6 has a definition of its own, 2 is bullets, and 8 has bullets on level 0
// but numbers on level 1. The raw string needs its X delimiter because the level text "%2)" puts a
// parenthesis right before a quote, which would end a plain one.
const std::string kNumbering = word_part("w:numbering", R"X(
  <w:abstractNum w:abstractNumId="1">
    <w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>
    <w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%2)"/></w:lvl>
  </w:abstractNum>
  <w:abstractNum w:abstractNumId="2"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/>
    <w:lvlText w:val="o"/></w:lvl></w:abstractNum>
  <w:abstractNum w:abstractNumId="3"><w:lvl w:ilvl="0"><w:start w:val="5"/><w:numFmt w:val="decimal"/>
    <w:lvlText w:val="%1."/></w:lvl></w:abstractNum>
  <w:abstractNum w:abstractNumId="4"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="upperRoman"/>
    <w:lvlText w:val="%1."/></w:lvl></w:abstractNum>
  <w:abstractNum w:abstractNumId="5">
    <w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="-"/></w:lvl>
    <w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%2."/></w:lvl>
  </w:abstractNum>
  <w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num>
  <w:num w:numId="8"><w:abstractNumId w:val="5"/></w:num>
  <w:num w:numId="2"><w:abstractNumId w:val="2"/></w:num>
  <w:num w:numId="3"><w:abstractNumId w:val="3"/></w:num>
  <w:num w:numId="4"><w:abstractNumId w:val="1"/></w:num>
  <w:num w:numId="5"><w:abstractNumId w:val="1"/>
    <w:lvlOverride w:ilvl="0"><w:startOverride w:val="7"/></w:lvlOverride></w:num>
  <w:num w:numId="6"><w:abstractNumId w:val="4"/></w:num>
  <w:num w:numId="7"><w:abstractNumId w:val="1"/>
    <w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"/></w:lvlOverride></w:num>
)X");

// Heading1 gives the numbered heading case a style to name; without this part its w:pStyle would
// point nowhere.
const std::string kStyles = word_part("w:styles", R"(
  <w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
  <w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/></w:style>
)");

std::string p(std::string_view text, std::string_view ppr = "") {
  std::string out = "<w:p>";
  if (!ppr.empty()) out += "<w:pPr>" + std::string(ppr) + "</w:pPr>";
  return out + "<w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

// A numbered paragraph of the given list instance. The id is a w:numId, not the id of the
// definition behind it, so two ids can go on with one count.
std::string item(std::string_view text, int id, int level = 0) {
  return p(text, "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" + std::to_string(id) +
                     "\"/></w:numPr>");
}

// The cell's text must be whole paragraphs, as item() and p() make them, since it goes straight
// into w:tc.
std::string table(std::string_view cell) {
  return "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + std::string(cell) +
         "</w:tc></w:tr></w:tbl>";
}

// Every case is read with the same numbering and styles, so two cases differ in their body alone.
Document read(std::string_view body) {
  return import_body(body, {{"word/numbering.xml", kNumbering}, {"word/styles.xml", kStyles}});
}

// The start of every list, in document order, those in table cells included.
void collect_starts(const std::vector<Block>& blocks, std::vector<long long>& out) {
  // Lists in a cell are gathered when their table is reached, before the blocks after it, which
  // keeps the starts in reading order through any nesting.
  for (const Block& b : blocks) {
    if (b.kind == "list") out.push_back(b.start);
    for (const auto& row : b.rows)
      for (const Cell& cell : row) collect_starts(cell.blocks, out);
  }
}

std::vector<long long> starts(const Document& d) {
  std::vector<long long> out;
  collect_starts(d.blocks, out);
  return out;
}

struct Case {
  std::string name;
  std::string body;
  // One entry for each list. A 0 means that nothing is recorded, as for a list that begins at 1,
  // one of bullets or one whose first item is on level 1.
  std::vector<long long> starts;
};

// Shared by the import test and the round trip, so a case added here is checked in both
// directions.
const std::vector<Case>& cases() {
  // The expected numbers come from counting by hand. After items 1 and 2 a paragraph splits the
  // list, and the next block starts at 3. With w:start 5 the items are 5 and 6, so the rest starts
  // at 7. List 5 first shows 7 and then 8, since its override is spent after one use. List 4 goes
  // on at 2 after one item of list 1, because both count on definition 1, while list 6 has another
  // definition and begins anew.
  static const std::vector<Case> all = {
      {"a single list", item("a", 1) + item("b", 1), {0}},
      {"a list starting at 5", item("a", 3) + item("b", 3), {5}},
      {"a list continued across a paragraph", item("a", 1) + item("b", 1) + p("x") + item("c", 1) + item("d", 1),
       {0, 3}},
      {"a list of w:start 5 continued", item("a", 3) + item("b", 3) + p("x") + item("c", 3), {5, 7}},
      {"a start override on a second instance", item("a", 1) + item("b", 1) + p("x") + item("c", 5), {0, 7}},
      {"an override restarts once, then the instance goes on", item("a", 5) + p("x") + item("b", 5), {7, 8}},
      {"an override to 1 restarts the definition's count", item("a", 1) + item("b", 1) + p("x") + item("c", 7),
       {0, 0}},
      {"instances of different definitions restart", item("a", 1) + item("b", 1) + p("x") + item("c", 6), {0, 0}},
      {"a second instance of one definition goes on counting", item("a", 1) + p("x") + item("b", 4), {0, 2}},
      // The item before the heading steps the heading's counter, so it becomes a numbered
      // paragraph of the heading numbering; the list after the heading starts at 3.
      {"a numbered heading between counts", item("a", 1) + p("H", "<w:pStyle w:val=\"Heading1\"/><w:numPr><w:ilvl "
                                                                   "w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>") +
                                                item("b", 1),
       {3}},
      {"sub-items do not move the level-0 count", item("a", 1) + item("a1", 1, 1) + item("a2", 1, 1) + p("x") +
                                                      item("b", 1),
       {0, 2}},
      {"a list beginning on level 1 keeps no start", item("a", 1) + p("x") + item("b1", 1, 1) + item("c", 1), {0, 0}},
      {"bullet lists have no start", item("a", 2) + item("b", 2) + p("x") + item("c", 2), {0, 0}},
      {"a list in a cell continues the body's", item("a", 1) + item("b", 1) + table(item("c", 1) + item("d", 1)),
       {0, 3}},
      {"a body list continues one in a cell", table(item("a", 1) + item("b", 1)) + p("x") + item("c", 1), {0, 3}},
  };
  return all;
}

TEST(ImportListStart, StartIsTheNumberWordShows) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // The whole vector is compared, so a list that is split or joined differently fails as well as
    // a wrong number.
    EXPECT_EQ(starts(read(c.body)), c.starts);
  }
}

// The document written as a Word file and read again.
std::expected<Document, std::string> written_and_read(const Document& doc, ScratchDir& dir) {
  // The path is the same on every call, so a case overwrites the file of the one before; the
  // document is read back fully before the next is written.
  const std::string path = dir.path("round.docx");
  auto written = export_docx_to_path(doc, path, "2026-03-04T05:06:07Z");
  // A failure to write is passed on as the error of the whole trip, so the caller's message names
  // the real cause.
  if (!written) return std::unexpected(written.error());
  return read_docx(path);
}

// What the writer makes of the starts reads back as the same starts.
TEST(ImportListStart, StartsSurviveARoundTrip) {
  ScratchDir dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // The document goes through the importer twice, with the writer in between. The result is held
    // against the table and not against the first import, so an error made alike in both passes
    // still shows.
    auto again = written_and_read(read(c.body), dir);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(starts(*again), c.starts);
  }
}

// A list that goes on counting on a deeper level carries what its first item shows on
// each level; the writer starts those levels there, so it reads back the same.
void collect_level_starts(const std::vector<Block>& blocks, std::vector<std::vector<std::int64_t>>& out) {
  for (const Block& b : blocks) {
    // A list with nothing to carry adds an empty vector, so positions in the result still match
    // the lists of the document.
    if (b.kind == "list") out.push_back(b.levelStarts.vec());
    for (const auto& row : b.rows)
      for (const Cell& cell : row) collect_level_starts(cell.blocks, out);
  }
}

std::vector<std::vector<std::int64_t>> level_starts(const Document& d) {
  std::vector<std::vector<std::int64_t>> out;
  collect_level_starts(d.blocks, out);
  return out;
}

TEST(ImportListStart, DeeperLevelsGoOnCounting) {
  struct LevelCase {
    std::string name;
    std::string body;
    // For each list, the number its first item shows on each level, starting with level 0. A 0
    // marks a level with nothing to carry, and the vector ends at the last level that has
    // something.
    std::vector<std::vector<std::int64_t>> want;
  };
  // In the second case the first list shows 1, 2 and 2a, so the next sub-item is 2b, giving 2 on
  // both levels. In the third case the sub-item is the first under item 2, so level 1 begins
  // normally and 2 alone is carried. List 8 has bullets above its numbers, so its later blocks
  // carry 0 for level 0 and then 2 and 3.
  const std::vector<LevelCase> cases = {
      {"level 1 goes on under the same level-0 item",
       item("a", 1) + item("a1", 1, 1) + p("x") + item("a2", 1, 1), {{}, {0, 2}}},
      {"level 1 under the second item", item("a", 1) + item("b", 1) + item("b1", 1, 1) + p("x") + item("b2", 1, 1),
       {{}, {2, 2}}},
      {"a first sub-item of the second item", item("a", 1) + item("b", 1) + p("x") + item("b1", 1, 1), {{}, {2}}},
      {"nothing to carry", item("a", 1) + p("x") + item("a1", 1, 1), {{}, {}}},
      {"a list beginning on level 0 keeps its start only", item("a", 1) + item("a1", 1, 1) + p("x") + item("b", 1),
       {{}, {}}},
      {"bullet lists carry nothing", item("a", 2) + p("x") + item("b", 2, 1), {{}, {}}},
      {"a bulleted list's numbered level goes on", item("a", 8, 1) + p("x") + item("b", 8, 1) + p("y") + item("c", 8, 1),
       {{}, {0, 2}, {0, 3}}},
      {"in a cell", item("a", 1) + item("b", 1) + table(item("b1", 1, 1)), {{}, {2}}},
  };
  ScratchDir dir;
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Document first = read(c.body);
    // The first import is checked on its own, so that a failure after the round trip can be told
    // from one in the reading.
    EXPECT_EQ(level_starts(first), c.want);
    auto again = written_and_read(first, dir);
    ASSERT_TRUE(again.has_value()) << again.error();
    // The levels must come back exactly, including the empty vectors: a writer that set a start
    // for a list without one would show up here.
    EXPECT_EQ(level_starts(*again), c.want);
  }
}

}  // namespace
