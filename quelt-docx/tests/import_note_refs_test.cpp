// Note references found inside the XML of one equation.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "import/notes.hpp"

namespace {

using Refs = std::vector<std::pair<std::string, std::string>>;

// Each row pairs the XML of one equation with the kind and id of every reference expected from it.
// The rows keep repeats, follow text order across both kinds, need the w: prefix and a w:id, and
// turn an escaped ampersand in an id into a plain one.
TEST(ImportNoteRefs, EquationsGiveTheirNoteReferencesInOrder) {
  struct Case {
    const char* name;
    std::string xml;
    Refs refs;
  };
  // In the last row the end tag m:t does not match the open m:r, so reading stops there: id 4
  // stays and id 5 is not reached.
  const std::vector<Case> cases = {
      {"one footnote", R"(<m:r><w:r><w:footnoteReference w:id="3"/></w:r></m:r>)", {{"foot", "3"}}},
      {"both kinds in order, the same note twice",
       R"(<w:endnoteReference w:id="2"/><m:t>x</m:t><w:footnoteReference w:id="1"></w:footnoteReference><w:footnoteReference w:id="1"/>)",
       {{"end", "2"}, {"foot", "1"}, {"foot", "1"}}},
      {"an escaped id as written", R"(<w:footnoteReference w:id="a&amp;b"/>)", {{"foot", "a&b"}}},
      {"other prefixes and no prefix are no references", R"(<footnoteReference w:id="1"/><x:footnoteReference w:id="2"/>)", {}},
      {"no id", R"(<w:footnoteReference/>)", {}},
      {"an empty text", "", {}},
      {"a fault ends the scan with what was found", R"(<w:footnoteReference w:id="4"/><m:r></m:t><w:footnoteReference w:id="5"/>)",
       {{"foot", "4"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(quelt::docx::collect_note_references(c.xml), c.refs) << c.name;
}

}  // namespace
