// A Word file's model as a native file made from it holds it: read, through its JSON and back,
// with none of the file's own parts, so a save writes everything from the model.
#pragma once

#include "export_test_support.hpp"
#include "import_test_support.hpp"

namespace quelt::test {

inline quelt::docx::Document stored_model(const Parts& parts) {
  auto read = import_parts(parts);
  EXPECT_TRUE(read.has_value()) << (read ? "" : read.error());
  quelt::docx::Document d = read.value_or(quelt::docx::Document{});
  d.sourceParts.clear();
  d.sourceUnedited = false;
  return export_test::doc(quelt::docx::document_to_json(d));
}

}  // namespace quelt::test
