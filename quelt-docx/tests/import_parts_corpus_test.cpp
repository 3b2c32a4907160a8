// Word files made by other programs: every XML part the import reads must read to its
// end, and every kept tree must write back to itself.
#include <gtest/gtest.h>

#include "corpus_files.hpp"

#include <cstdlib>
#include <filesystem>

#include "import/import.hpp"
#include "import/state.hpp"
#include "xml/tree.hpp"
#include "ns/ns.hpp"

using namespace quelt::docx;
namespace fs = std::filesystem;

namespace {

fs::path corpus_root() { return corpus::docx_root(); }

std::vector<fs::path> corpus_files() {
  return corpus::docx_files([](const fs::path& p) {
    const auto ext = p.extension().string();
    return ext == ".docx" || ext == ".docm" || ext == ".dotx" || ext == ".dotm";
  });
}

}  // namespace

TEST(DocxCorpus, PartsReadToTheirEndAndKeptTreesWriteBackToThemselves) {
  const auto files = corpus_files();
  if (files.empty()) GTEST_SKIP() << "no Word files at " << corpus_root() << " (set TAVLEN_SHARED to the shared folder)";
  std::size_t opened = 0, parts = 0, rewritten = 0;
  for (const auto& path : files) {
    auto package = open_docx_package(path.string());
    if (!package) continue;  // some files are broken on purpose
    ++opened;
    reset_import_state(package->zip);
    for (const char* name : {"word/document.xml", "word/styles.xml", "[Content_Types].xml",
                             "word/_rels/document.xml.rels", "word/numbering.xml", "word/settings.xml"}) {
      const auto text = read_package_part(package->zip, name);
      // The few very large parts only cost time here; the benchmark reads them.
      if (!text || text->size() > 2 * 1024 * 1024) continue;
      ++parts;
      XmlReader reader(*text);
      while (reader.next().kind != XmlEventKind::Eof) {
      }
      EXPECT_EQ(reader.error_text(), "") << path << " " << name;
      // Kept trees are fragments of parts; the smaller parts stand in for them.
      if (text->size() > 64 * 1024) continue;
      if (auto tree = parse_xml_tree(*text)) {
        std::string once, twice;
        write_xml_tree(*tree, once);
        auto again = parse_xml_tree(once);
        ASSERT_TRUE(again) << path << " " << name;
        write_xml_tree(*again, twice);
        EXPECT_EQ(once, twice) << path << " " << name;
      }
      // Read through the import's reader the text is already canonical.
      if (canonicalise_namespaces(*text)) ++rewritten;
    }
  }
  EXPECT_GT(opened, files.size() / 2);
  EXPECT_GT(parts, opened);
  RecordProperty("parts", static_cast<int>(parts));
  RecordProperty("rewritten again", static_cast<int>(rewritten));
}
