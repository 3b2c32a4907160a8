// The records' sizes, the pointer-sized members that keep them small, and what a record
// is charged for what it really holds.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"

using namespace quelt::docx;
using DocRun = quelt::docx::Run;

// A rare member costs one pointer while it is empty.
static_assert(sizeof(Text) == sizeof(void*));
static_assert(sizeof(Boxed<Shape>) == sizeof(void*));
static_assert(sizeof(Vec<TabStop>) == sizeof(void*));

namespace {

// Before: a Block took 2,760 bytes and a Run 1,072, so a plain one-run paragraph took
// 3.8 KB before its text; a book of a million paragraphs could not come in whole.
TEST(ModelCompact, RecordsAreSmall) {
  struct Case {
    const char* record;
    std::size_t size;
    std::size_t most;
  };
  // A Block's last 16 bytes: the flag that an edited paragraph's runs kept their looks, for
  // which no member left room, and the pointer to an edited paragraph's properties as opened
  // (none on every other block).
  for (const Case c : {Case{"Block", sizeof(Block), 816}, Case{"Run", sizeof(DocRun), 320}}) {
    EXPECT_LE(c.size, c.most) << c.record;
  }
}

TEST(ModelCompact, TextReadsAsAStringAndHoldsNothingWhileEmpty) {
  Text t;
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.held_bytes(), 0u);
  t = "";
  EXPECT_EQ(t.held_bytes(), 0u);
  t = std::string(100, 'x');
  EXPECT_GE(t.held_bytes(), 100u);
  t.clear();
  EXPECT_EQ(t.held_bytes(), 0u);

  Text a = "Heading1";
  Text b = a;  // a deep copy
  b += "x";
  EXPECT_EQ(a, "Heading1");
  EXPECT_EQ(b, std::string("Heading1x"));
  EXPECT_EQ(std::string_view("Heading1x"), b);
  EXPECT_TRUE(a < b);
  Text c = std::move(b);
  EXPECT_TRUE(b.empty());  // NOLINT: a moved-from text is empty
  EXPECT_EQ("<" + c + ">", "<Heading1x>");
  const std::string& s = c;
  EXPECT_EQ(s.size(), 9u);
  EXPECT_EQ(c.find('1'), 7u);
  EXPECT_TRUE(c.starts_with("Head"));
  // An allocated empty text equals a never-set one.
  Text d;
  d.append("");
  EXPECT_EQ(d, Text{});
  d = {};
  EXPECT_TRUE(d.empty());
}

TEST(ModelCompact, BoxedReadsAsAnOptional) {
  Boxed<Turn> none;
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(none, std::nullopt);
  EXPECT_THROW(none.value(), std::bad_optional_access);
  Boxed<Turn> turn = Turn{5400000, true, false};
  Boxed<Turn> copy = turn;
  copy->flipV = true;
  EXPECT_FALSE(turn->flipV);
  EXPECT_NE(turn, copy);
  copy->flipV = false;
  EXPECT_EQ(turn, copy);
  EXPECT_EQ(turn.value_or(Turn{}).rot, 5400000);
  std::optional<Turn> as_optional = turn;
  EXPECT_TRUE(as_optional.has_value());
  copy = {};
  EXPECT_FALSE(copy.has_value());
  copy = as_optional;
  EXPECT_EQ(copy, turn);
}

TEST(ModelCompact, VecReadsAsAVector) {
  Vec<std::uint32_t> v;
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.begin(), v.end());
  v.insert(v.begin(), 3u);
  v.push_back(4u);
  v.emplace_back(5u);
  const std::vector<std::uint32_t>& read = v;
  EXPECT_EQ(read, (std::vector<std::uint32_t>{3, 4, 5}));
  Vec<std::uint32_t> copy = v;
  copy[0] = 9;
  EXPECT_EQ(v[0], 3u);
  v.erase(v.begin());
  EXPECT_EQ(v.size(), 2u);
  v = std::vector<std::uint32_t>{};
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v, Vec<std::uint32_t>{});
}

// The JSON of a block with rare members set reads back to the same block.
TEST(ModelCompact, RareMembersGoThroughJson) {
  Block b = new_block();
  b.kind = "image";
  b.kept = "<w:pPr/>";
  b.wrap = Wrap{"square", "both", {1, 2, 3, 4}, {"page", "", 5}, {"margin", "top", 0}, ""};
  b.colWidths = std::vector<std::uint32_t>{10, 20};
  b.tableBorders.push_back("single");
  std::string json;
  block_to_json(b, json);
  auto parsed = quelt::json::parse(json);
  ASSERT_TRUE(parsed.has_value());
  auto back = block_from_json(*parsed);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, b);
}

// What the reader's budget is charged for a record.
TEST(ModelCompact, HeldBytesCountTextsButNotPicturesOrChildren) {
  DocRun short_run = new_run();
  short_run.text = "short";
  DocRun long_run = new_run();
  long_run.text = std::string(1000, 'a');
  long_run.font = std::string(40, 'f');
  DocRun picture_run = new_run();
  picture_run.picture = Picture{"image/png", std::string(1 << 20, 'A'), 10, 10, "", {}, {}, ""};
  Block parent = new_block();
  parent.kind = "p";
  parent.runs.push_back(long_run);
  Block kept = new_block();
  kept.kind = "p";
  kept.kept = std::string(500, 'k');

  struct Case {
    const char* what;
    std::size_t held;
    std::size_t least;
    std::size_t most;
  };
  const Case cases[] = {
      {"a short run", held_bytes(short_run), sizeof(DocRun), sizeof(DocRun)},
      {"a long run", held_bytes(long_run), sizeof(DocRun) + 1040, sizeof(DocRun) + 1200},
      {"a picture run", held_bytes(picture_run), sizeof(DocRun) + sizeof(Picture), sizeof(DocRun) + sizeof(Picture) + 64},
      {"a block with a run", held_bytes(parent), sizeof(Block), sizeof(Block)},
      {"a block with kept text", held_bytes(kept), sizeof(Block) + 500, sizeof(Block) + 600},
  };
  for (const Case& c : cases) {
    EXPECT_GE(c.held, c.least) << c.what;
    EXPECT_LE(c.held, c.most) << c.what;
  }
}

}  // namespace
