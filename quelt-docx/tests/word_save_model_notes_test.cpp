// A Word file's notes read into the model, stored as a native file stores it, and written
// from the model alone: what a note holds comes back with its note, element by element.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "export/export.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "stored_model_support.hpp"
#include "xmllint.hpp"

using namespace quelt::test;
namespace docx = quelt::docx;

namespace {

constexpr std::string_view kLinkType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

// The value of attribute `name` in the first tag at or after `from` that starts with `open`.
std::string attribute(std::string_view xml, std::string_view open, std::string_view name, std::size_t from = 0) {
  const std::size_t at = xml.find(open, from);
  if (at == std::string_view::npos) return {};
  const std::string_view tag = xml.substr(at, xml.find('>', at) - at);
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t v = tag.find(key);
  if (v == std::string_view::npos) return {};
  const std::size_t begin = v + key.size();
  return std::string(tag.substr(begin, tag.find('"', begin) - begin));
}

// The target of the relationship `id` in a relationships part, with its mode.
std::string target_of(std::string_view rels, std::string_view id) {
  const std::size_t at = rels.find("Id=\"" + std::string(id) + "\"");
  if (at == std::string_view::npos) return {};
  const std::size_t begin = rels.rfind('<', at);
  const std::string rel(rels.substr(begin, rels.find('>', at) - begin));
  if (!export_test::contains(rel, std::string(kLinkType))) return "not a link: " + rel;
  return attribute(rel, "<Relationship", "Target") + (export_test::contains(rel, "TargetMode=\"External\"") ? " external" : "");
}

}  // namespace

// A link in a footnote or an endnote goes back as a link of its note's part, its target in
// that part's own relationships, and the part of the other kind gets none.
TEST(WordSaveModelNotes, LinksInNotesKeepTheirTargets) {
  struct Case {
    const char* what;
    const char* kind;   // "footnote" or "endnote"
    const char* part;   // "footnotes"
    std::string link;   // the w:hyperlink start tag as Word wrote it
    const char* rels;   // the note part's relationships
    const char* want;   // the written link's target and mode
  };
  const Case cases[] = {
      {"a web address in a footnote", "footnote", "footnotes", "<w:hyperlink r:id=\"rId1\" w:history=\"1\">",
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
       "Target=\"https://example.org/paper\" TargetMode=\"External\"/>",
       "https://example.org/paper external"},
      {"a web address in an endnote", "endnote", "endnotes", "<w:hyperlink r:id=\"rId7\">",
       "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
       "Target=\"mailto:a@example.org\" TargetMode=\"External\"/>",
       "mailto:a@example.org external"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kind = c.kind, part = c.part;
    const std::string note = "<w:" + kind + " w:id=\"1\"><w:p><w:r><w:" + kind + "Ref/></w:r><w:r><w:t xml:space=\"preserve\"> See </w:t></w:r>" +
                             c.link + "<w:r><w:t>the paper</w:t></w:r></w:hyperlink></w:p></w:" + kind + ">";
    Parts parts = {
        {"word/document.xml",
         document_xml("<w:p><w:r><w:t>Results</w:t></w:r><w:r><w:" + kind + "Reference w:id=\"1\"/></w:r></w:p>")},
        {"word/_rels/document.xml.rels",
         relationships("<Relationship Id=\"rIdN\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + part +
                       "\" Target=\"" + part + ".xml\"/>")},
        {"word/" + part + ".xml", word_part("w:" + part, note)}};
    parts.push_back({"word/_rels/" + part + ".xml.rels", relationships(c.rels)});
    const auto saved = export_test::entries(stored_model(parts));
    const std::string notes = export_test::part(saved, "word/" + part + ".xml");
    EXPECT_EQ(xmllint(notes), "");
    const std::size_t link = notes.find("<w:hyperlink");
    ASSERT_NE(link, std::string::npos) << notes;
    EXPECT_LT(link, notes.find(">the paper<")) << notes;
    EXPECT_GT(notes.find("</w:hyperlink>", link), notes.find(">the paper<")) << notes;
    const std::string id = attribute(notes, "<w:hyperlink", "r:id");
    const std::string rels = export_test::part(saved, "word/_rels/" + part + ".xml.rels");
    EXPECT_EQ(target_of(rels, id), c.want) << notes << "\n" << rels;
    EXPECT_EQ(xmllint(rels), "");
    // The other kind's part has nothing to point at.
    const std::string other = part == "footnotes" ? "endnotes" : "footnotes";
    EXPECT_FALSE(export_test::has_part(saved, "word/_rels/" + other + ".xml.rels"));
  }
}
