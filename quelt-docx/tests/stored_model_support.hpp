// A Word file's model as a native file made from it holds it: read, through its JSON and back,
// with none of the file's own parts, so a save writes everything from the model.
#pragma once

#include <string>
#include <utility>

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

// A one-paragraph body whose section names one header or footer part ("header" or "footer").
inline Parts with_furniture(const std::string& kind, std::string part) {
  const std::string id = kind == "header" ? "rIdH" : "rIdF";
  return {{"word/document.xml", document_xml("<w:p><w:r><w:t>Body</w:t></w:r></w:p><w:sectPr><w:" + kind +
                                             "Reference w:type=\"default\" r:id=\"" + id + "\"/></w:sectPr>")},
          {"word/_rels/document.xml.rels",
           relationships("<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
                         kind + "\" Target=\"" + kind + "1.xml\"/>")},
          {"word/" + kind + "1.xml", std::move(part)}};
}

}  // namespace quelt::test
