// Deep copies, the DOCX writer's renumbered copy of the body, and the prints.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/model.hpp"

using namespace quelt::docx;
using quelt::json::Value;

namespace {

// Leaves all members but the text at their defaults, so two runs made from the same text compare
// equal. The tests rely on that when they compare whole blocks.
Run text_run(std::string text) {
  quelt::docx::Run r;
  r.text = std::move(text);
  return r;
}

// Sets only noteId and leaves the text empty. The id is the note's own id, such as "n1", which
// collect_cloned_blocks looks up in the map from note_names.
Run note_ref(std::string id) {
  quelt::docx::Run r;
  r.noteId = std::move(id);
  return r;
}

// Takes its arguments by value and moves them in, so callers can pass a braced list of runs.
// Without a style the block is a plain paragraph that toc_key does not count as a heading.
Block paragraph(std::vector<Run> runs, std::string style = "") {
  Block b;
  b.kind = "p";
  b.style = std::move(style);
  b.runs = std::move(runs);
  return b;
}

// A text box holding a table whose cell holds a list and a paragraph.
Block nested_sample() {
  // Built from the inside out, since each part is copied into its parent and a later change to
  // `list` or `cell` would not reach the box. The references sit at different depths: n2 in the
  // list item, n1 in the cell's paragraph and again in the box's second paragraph, n3 in the
  // cell's own runs.
  Block list;
  list.kind = "list";
  Item item;
  item.runs = {text_run("item"), note_ref("n2")};
  item.tabs = {TabStop{720, "left", "dot"}};
  list.items = {item};
  Cell cell;
  cell.blocks = {list, paragraph({note_ref("n1"), text_run("after")})};
  // The cell carries runs as well as blocks, so a walk that takes only one of the two misses a
  // reference.
  cell.runs = {note_ref("n3")};
  cell.sdtWrap = {SdtLayer{"sdt1", "<w:sdtPr/>"}};
  cell.underBorders = {{}, {"nil", "", "single:8:FF0000", ""}};
  Block table;
  table.kind = "table";
  table.rows = {{cell}};
  table.rowSdt = {{SdtLayer{"sdt2", "<w:sdtPr/>"}}};
  Block box;
  box.kind = "textbox";
  box.blocks = {table, paragraph({text_run("x"), note_ref("n1")})};
  box.wrap = Wrap{"square", "both", {1, 2, 3, 4}, Pos{"page", "", 5}, Pos{"line", "top", 0}, ""};
  return box;
}

TEST(ModelCopy, CopiesAreDeepAtEveryDepth) {
  std::vector<Block> source = {nested_sample()};
  Block heading = paragraph({text_run("Title")}, "Heading1");
  heading.wordNumbering = WordNumbering{"3", "7", "1.2", {HeadingLevel{}, HeadingLevel{}}, 1};
  source.push_back(heading);

  std::vector<Block> copy = clone_blocks(source);
  EXPECT_EQ(copy, source);
  // Checked on its own, so the test holds whether or not Block's == looks at wordNumbering.
  EXPECT_EQ(copy[1].wordNumbering, source[1].wordNumbering);
  // Equality, not just enough room: the clone must hold no spare slots, here exactly 2.
  EXPECT_EQ(copy.capacity(), source.size());

  // Edits the copy five levels down, through box, table, cell, list and item. Storage shared at
  // any of these levels would let the change show up in the source.
  copy[0].blocks[0].rows[0][0].blocks[0].items[0].runs[0].text = "changed";
  copy[0].blocks[0].rows[0][0].sdtWrap[0].id = "other";
  copy[1].wordNumbering->levels[0].fmt = "upperRoman";
  EXPECT_EQ(source[0].blocks[0].rows[0][0].blocks[0].items[0].runs[0].text, "item");
  EXPECT_EQ(source[0].blocks[0].rows[0][0].sdtWrap[0].id, "sdt1");
  EXPECT_EQ(source[1].wordNumbering->levels[0].fmt, "");
}

TEST(ModelCopy, RunAndShapeCopiesKeepEveryEntry) {
  quelt::docx::Run r;
  r.cite = "c a b";
  // Filled in the order c, a, b but read back as a, b, c: the map sorts by key, so the order of
  // the cited items lives only in `cite`.
  r.citeLocators = {{"c", {"3", "page"}}, {"a", {"1", ""}}, {"b", {"2", "chapter"}}};
  r.picture = Picture{"image/png", "AA==", 10, 20, "alt", std::array<std::int32_t, 4>{1, 2, 3, 4}, Turn{5, true, false}, ""};
  r.comments = {"wc1", "wc2"};
  quelt::docx::Run copy = clone_run(r);
  EXPECT_EQ(copy, r);
  std::vector<std::string> keys;
  for (const auto& [k, v] : copy.citeLocators) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));

  Shape s{"shape1", "<w:drawing/>", {ShapeRel{"rId1", "t", "a.png", false}}, {KeptPart{"a.png", "image/png", "QUJD"}}, ""};
  Shape sc = clone_shape(s);
  EXPECT_EQ(sc, s);
  sc.media[0].data.clear();
  EXPECT_EQ(s.media[0].data, "QUJD");
  EXPECT_EQ(clone_shapes({s, s}).size(), 2u);
}

TEST(ModelCopy, NoteNamesCountFootnotesAndOtherNotesApart) {
  // Each kind counts in list order: a gets f:1, b e:1, c f:2. "side" is not "foot", so d shares
  // the end notes' counter and gets e:2. The second a gets e:3, which replaces f:1.
  std::vector<Note> notes = {{"a", "foot", {}}, {"b", "end", {}}, {"c", "foot", {}}, {"d", "side", {}},
                             {"a", "end", {}}};
  auto names = note_names(notes);
  EXPECT_EQ(names.at("a"), "e:3");  // two notes with one id: the later one's name
  EXPECT_EQ(names.at("b"), "e:1");
  EXPECT_EQ(names.at("c"), "f:2");
  EXPECT_EQ(names.at("d"), "e:2");
}

TEST(ModelCopy, RenumberedBodyReachesEveryRunListAndDropsUnknownReferences) {
  // These give the names n1 = f:1, n2 = e:1 and n3 = f:2, which the checks below look for.
  std::vector<Note> notes = {{"n1", "foot", {}}, {"n2", "end", {}}, {"n3", "foot", {}}};
  Block bib;
  bib.kind = "bibliography";
  Item entry;
  entry.runs = {note_ref("n2"), note_ref("missing"), text_run("e")};
  bib.bibItems = {entry};
  std::vector<Block> body = {paragraph({text_run("a"), note_ref("n1"), note_ref("gone"), text_run("b")}),
                             nested_sample(), bib};
  const std::vector<Block> before = body;

  auto out = collect_cloned_blocks(body, note_names(notes));
  EXPECT_EQ(body, before);  // the source is left as it was

  // Four runs went in and the one pointing at "gone" was dropped, so the later runs move up by
  // one.
  ASSERT_EQ(out[0].runs.size(), 3u);
  EXPECT_EQ(out[0].runs[0].text, "a");
  EXPECT_EQ(out[0].runs[1].noteId, "f:1");
  EXPECT_EQ(out[0].runs[2].text, "b");
  const Cell& cell = out[1].blocks[0].rows[0][0];
  EXPECT_EQ(cell.runs[0].noteId, "f:2");
  EXPECT_EQ(cell.blocks[0].items[0].runs[1].noteId, "e:1");
  EXPECT_EQ(cell.blocks[1].runs[0].noteId, "f:1");
  // The second reference to n1 gets the same name as the first: names belong to notes, not to
  // references.
  EXPECT_EQ(out[1].blocks[1].runs[1].noteId, "f:1");
  ASSERT_EQ(out[2].bibItems[0].runs.size(), 2u);
  EXPECT_EQ(out[2].bibItems[0].runs[0].noteId, "e:1");

  // Without notes every reference goes and every other run stays.
  auto bare = collect_cloned_blocks(body, {});
  ASSERT_EQ(bare[0].runs.size(), 2u);
  EXPECT_EQ(bare[0].runs[1].text, "b");
  // The cell's only own run was the reference n3, so its list ends up empty while the cell itself
  // stays.
  EXPECT_TRUE(bare[1].blocks[0].rows[0][0].runs.empty());
  EXPECT_EQ(bare[1].blocks[0].rows[0][0].blocks[0].items[0].runs.size(), 1u);
}

// ---------------------------------------------------------------- prints

Value load_vectors() {
  std::ifstream in(std::string(TAVLEN_SOURCE_DIR) + "/quelt-docx/tests/data/model_prints.json", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  auto v = quelt::json::parse(ss.str());
  EXPECT_TRUE(v) << (v ? "" : v.error());
  // A failed parse is reported above and gives a null value, which the caller's is_object check
  // then stops on.
  return v ? *v : Value();
}

TEST(ModelPrints, VectorsSharedWithThePage) {
  Value vectors = load_vectors();
  ASSERT_TRUE(vectors.is_object());
  for (const auto& c : vectors.find("fnv_hex")->items()) {
    std::vector<std::string_view> parts;
    for (const auto& p : c.find("parts")->items()) parts.push_back(p.as_string());
    EXPECT_EQ(fnv_hex(parts), c.find("hex")->as_string());
  }
  for (const auto& c : vectors.find("citation_print")->items()) {
    quelt::docx::Run r;
    r.cite = c.find("cite")->as_string();
    auto locators = cite_locators_from_json(*c.find("citeLocators"));
    ASSERT_TRUE(locators) << locators.error();
    r.citeLocators = *locators;
    EXPECT_EQ(citation_print(r, c.find("style")->as_string()), c.find("hex")->as_string()) << r.cite;
  }
  for (const auto& c : vectors.find("bibliography_key")->items()) {
    std::vector<std::string> ids;
    for (const auto& id : c.find("ids")->items()) ids.push_back(id.as_string());
    EXPECT_EQ(bibliography_key(c.find("style")->as_string(), ids), c.find("hex")->as_string());
  }
  for (const auto& c : vectors.find("toc_key")->items()) {
    std::vector<Block> blocks;
    for (const auto& b : c.find("blocks")->items()) blocks.push_back(*block_from_value(b));
    EXPECT_EQ(toc_key(blocks, static_cast<std::uint32_t>(c.find("levels")->as_u64())), c.find("hex")->as_string());
  }
}

TEST(ModelPrints, CitationPrintFollowsTheLocatedItems) {
  quelt::docx::Run r;
  r.cite = "a";
  // no located entry: the fourth part is empty and its 0 byte still counts
  EXPECT_EQ(citation_print(r, ""), fnv_hex({"cite", "apa", "a", ""}));
  EXPECT_NE(citation_print(r, ""), fnv_hex({"cite", "apa", "a"}));
  // A locator of nothing but blanks counts as none, so the print equals that of a run without an
  // entry.
  r.citeLocators["a"] = {" \t ", "chapter"};
  EXPECT_EQ(citation_print(r, "apa"), fnv_hex({"cite", "apa", "a", ""}));
  // The locator is trimmed to "12", and "Chapter" with a capital is not a known label, so it falls
  // back to "page".
  r.citeLocators["a"] = {" 12 ", "Chapter"};
  EXPECT_EQ(citation_print(r, "mla"), fnv_hex({"cite", "mla", "a", "a=12/page"}));
  // "0" is not in `cite`, yet its entry is printed too. Entries follow the map's key order, so "0"
  // comes before "a", joined by a semicolon.
  r.citeLocators["0"] = {"x", "verse"};
  EXPECT_EQ(citation_print(r, "mla"), fnv_hex({"cite", "mla", "a", "0=x/verse;a=12/page"}));
}

TEST(ModelPrints, ContentsPrintTakesHeadingsUpToTheDepth) {
  Block columns;
  columns.kind = "columns";
  Block inner = paragraph({text_run("Inside")}, "Heading2");
  inner.blocks = {paragraph({text_run("Too deep")}, "Heading1")};
  columns.blocks = {inner};
  std::vector<Block> doc = {paragraph({text_run(" One ")}, "Heading1"), paragraph({text_run("   ")}, "Heading1"),
                            columns, paragraph({text_run("Four")}, "Heading4")};
  // the blank heading gives no line; the heading in the columns block counts in its place,
  // the one nested a level deeper does not; "Four" counts only from depth 4
  std::vector<Block> first_only = {paragraph({text_run("One")}, "Heading1"), paragraph({text_run("Inside")}, "Heading2")};
  // Depth 0 means the default of 3, and " One " is trimmed to "One".
  EXPECT_EQ(toc_key(doc, 0), toc_key(first_only, 3));
  EXPECT_NE(toc_key(doc, 4), toc_key(doc, 3));
  // No heading lies between levels 5 and 9, so equal prints show that the depth itself is not
  // hashed, only the headings it lets in.
  EXPECT_EQ(toc_key(doc, 4), toc_key(doc, 9));
  EXPECT_EQ(toc_key(doc, 40), toc_key(doc, 9));
  // The 64-bit FNV offset basis, the state before any byte is hashed: no headings add nothing.
  EXPECT_EQ(toc_key({}, 0), "cbf29ce484222325");
}

}  // namespace
