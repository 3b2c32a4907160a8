// Random records from a seeded generator survive write → read → write byte for byte,
// and every record reads alike from its object form and its array form.
#include <gtest/gtest.h>

#include "model/model.hpp"
#include "model_test_support.hpp"

using namespace quelt::docx;
using quelt::json::Value;

namespace {

// Sparse mode leaves some optionals unset and some lists empty, so members that are absent get
// exercised too. The seeds are fixed at 1 to 100 and the trace prints the one in use, so a failure
// can be replayed alone.
TEST(ModelProperty, RandomDocumentsSurviveWriteReadWrite) {
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    Document doc;
    model_test::Gen(seed, /*dense=*/false, /*max_block_depth=*/2).fill(doc);
    const std::string first = document_to_json(doc);

    auto parsed = quelt::json::parse(first);
    ASSERT_TRUE(parsed) << parsed.error();
    auto back = document_from_value(*parsed);
    ASSERT_TRUE(back) << back.error();
    // Both comparisons are needed: a member the writer dropped would be missing from both texts,
    // and only the record comparison would notice.
    EXPECT_TRUE(*back == doc);
    EXPECT_EQ(document_to_json(*back), first);

    auto direct = document_from_text(first);
    ASSERT_TRUE(direct) << direct.error();
    EXPECT_EQ(document_to_json(*direct), first);
  }
}

// The object form of a record with every member set, its top-level values taken in
// declaration order, is its array form.
Value to_array_form(const std::string& object_text) {
  // The array form is positional, so the members must come back in the order in which they were
  // written.
  auto v = quelt::json::parse(object_text, {.keep_order = true});
  EXPECT_TRUE(v);
  Value array = Value::array();
  // Keys are dropped and only the top level changes: {"a":1,"b":{"c":2}} becomes [1,{"c":2}].
  for (auto& [k, x] : v->members()) array.push(std::move(x));
  return array;
}

// Runs one record type through both readers. A failed ASSERT leaves only this call, so the record
// types listed after it are still checked.
template <class R>
void check_forms(Read<R> (*from_value)(const Value&), Read<R> (*from_array)(const Value&),
                 void (*to_json)(const R&, std::string&)) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    R record{};
    model_test::Gen(seed, /*dense=*/true, /*max_block_depth=*/1).fill(record);
    std::string text;
    to_json(record, text);
    constexpr std::size_t n = quelt::docx::desc::kFieldCount<R>;
    Value array = to_array_form(text);
    // Guards the positional reading below: with one key left out, each later value would move into
    // its neighbour's place.
    ASSERT_EQ(array.items().size(), n) << text;

    auto from_object = from_value(*quelt::json::parse(text));
    auto from_arr = from_array(array);
    ASSERT_TRUE(from_object) << from_object.error();
    ASSERT_TRUE(from_arr) << from_arr.error();
    EXPECT_TRUE(*from_object == record) << text;
    EXPECT_TRUE(*from_arr == record) << text;

    // one value too many
    array.push(Value(0));
    // This goes through from_value, which therefore has to accept arrays as well as objects. For a
    // record of 3 fields the array now holds 4 values, and the error must name length 4.
    auto extra = from_value(array);
    ASSERT_FALSE(extra);
    EXPECT_EQ(extra.error(), "invalid length " + std::to_string(n + 1) + ", expected fewer elements in array");
  }
}

// Pastes the snake name onto the three function suffixes, so FORMS(TabStop, tab_stop) passes
// tab_stop_from_value, tab_stop_from_json_array and tab_stop_to_json.
#define FORMS(Rec, snake) check_forms<quelt::docx::Rec>(snake##_from_value, snake##_from_json_array, snake##_to_json)

TEST(ModelProperty, EveryRecordReadsAlikeFromBothForms) {
  FORMS(Document, document);
  FORMS(Block, block);
  FORMS(Run, run);
  FORMS(Locator, locator);
  FORMS(Section, section);
  FORMS(Page, page);
  FORMS(LineNumbers, line_numbers);
  FORMS(SectionDirection, section_direction);
  FORMS(Furniture, furniture);
  FORMS(Note, note);
  FORMS(Change, change);
  FORMS(Thread, thread);
  FORMS(Reply, reply);
  FORMS(Cell, cell);
  FORMS(SdtLayer, sdt_layer);
  FORMS(Item, item);
  FORMS(TabStop, tab_stop);
  FORMS(TocLine, toc_line);
  FORMS(HeadingLevel, heading_level);
  FORMS(StyleLook, style_look);
  FORMS(Protection, protection);
  FORMS(KeptSettings, kept_settings);
  FORMS(Picture, picture);
  FORMS(Turn, turn);
  FORMS(Wrap, wrap);
  FORMS(Pos, pos);
  FORMS(PageBox, page_box);
  FORMS(Shape, shape);
  FORMS(ShapeRel, shape_rel);
  FORMS(Chart, chart);
  FORMS(KeptPart, kept_part);
  FORMS(KeptRel, kept_rel);
}

}  // namespace
