// Word files made by other programs: their style sheets and numbering read whole, and
// every question the body reader asks of them stays within its bounds.
#include <gtest/gtest.h>

#include "corpus_files.hpp"

#include <cstdlib>
#include <filesystem>
#include <set>

#include "import/block_styles.hpp"
#include "import/import.hpp"
#include "import/state.hpp"
#include "import/list_numbers.hpp"
#include "import/numbering.hpp"
#include "import/style_sheet.hpp"

using namespace quelt::docx;
namespace fs = std::filesystem;

namespace {

fs::path corpus_root() { return corpus::docx_root(); }

std::vector<fs::path> corpus_files() {
  return corpus::docx_files([](const fs::path& p) { return p.extension() == ".docx"; });
}

// The style ids of the w:style start tags, found by plain text search ("" for a
// style without one).
std::set<std::string> style_ids_in(const std::string& xml) {
  std::set<std::string> ids;
  for (std::size_t at = xml.find("<w:style"); at != std::string::npos; at = xml.find("<w:style", at + 1)) {
    const char after = at + 8 < xml.size() ? xml[at + 8] : '\0';
    if (after != ' ' && after != '>' && after != '/') continue;  // w:styles, w:styleLink, ...
    const std::size_t close = xml.find('>', at);
    if (close == std::string::npos) break;
    const std::string tag = xml.substr(at, close - at);
    if (tag.ends_with("/")) continue;
    const std::size_t id = tag.find("w:styleId=\"");
    ids.insert(id == std::string::npos ? std::string() : tag.substr(id + 11, tag.find('"', id + 11) - id - 11));
  }
  return ids;
}

}  // namespace

TEST(DocxStylesCorpus, StyleSheetsAndNumberingReadWhole) {
  const auto files = corpus_files();
  if (files.empty()) GTEST_SKIP() << "no Word files at " << corpus_root() << " (set TAVLEN_SHARED to the shared folder)";
  std::size_t sheets = 0, defaults = 0, lists = 0, numbers = 0;
  for (const auto& path : files) {
    auto package = open_docx_package(path.string());
    if (!package) continue;
    reset_import_state(package->zip);
    const auto styles = read_package_part(package->zip, "word/styles.xml");
    const auto theme = read_package_part(package->zip, "word/theme/theme1.xml");
    if (styles && styles->size() < 4 * 1024 * 1024) {
      const StyleSheet sheet = read_styles(*styles, theme);
      ++sheets;
      if (sheet.default_para_style) ++defaults;
      // Every style that reads to its end tag is in the sheet.
      if (styles->find("PrChange") == std::string::npos) {
        std::set<std::string> read;
        for (const auto& [id, def] : sheet.styles) read.insert(id);
        EXPECT_EQ(read, style_ids_in(*styles)) << path;
      }
      for (const auto& [id, def] : sheet.styles) {
        EXPECT_LE(style_chain(sheet, id).size(), kMaxStyleChain);
        (void)block_style_of(sheet, id);
        (void)style_look_of(sheet, id);
      }
      EXPECT_GT(default_font_and_size(sheet).size_pt, 0.0f) << path;
    }
    if (const auto numbering = read_package_part(package->zip, "word/numbering.xml")) {
      NumberingDefs defs = read_numbering(*numbering);
      for (const auto& [id, instance] : defs.nums) {
        ++lists;
        EXPECT_LE(level_marks(defs, id).size(), kListLevels);
        for (std::uint32_t level = 0; level < kListLevels; ++level) {
          if (auto n = list_number_text(defs, level, id)) {
            ++numbers;
            EXPECT_LE(n->text.size(), kMaxNumberTextBytes);
          }
        }
      }
    }
  }
  EXPECT_GT(sheets, 0u);
  EXPECT_GT(defaults, sheets / 2);  // most producers name a default paragraph style
  RecordProperty("sheets", static_cast<int>(sheets));
  RecordProperty("lists", static_cast<int>(lists));
  RecordProperty("numbers", static_cast<int>(numbers));
}
