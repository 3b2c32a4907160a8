// Word files made by Word, LibreOffice and other programs: every one either imports,
// into a Document whose JSON reads back, or ends with one of the import's sentences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "docx_import.hpp"
#include "docx_model.hpp"

using namespace quelt::docx;
namespace fs = std::filesystem;

namespace {

fs::path corpus_root() {
  const char* shared = std::getenv("TAVLEN_SHARED");
  // An empty variable counts as unset, so the built-in folder is used.
  return fs::path(shared && *shared ? shared : TAVLEN_SHARED_DIR) / "corpus" / "docx";
}

std::vector<fs::path> corpus_files() {
  std::vector<fs::path> files;
  const fs::path root = corpus_root();
  if (!fs::is_directory(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  // Directory iteration has no set order; sorting keeps runs and their failures comparable.
  std::sort(files.begin(), files.end());
  return files;
}

// Takes the same path string that went to read_docx, since three of the sentences quote it.
bool is_import_sentence(const std::string& path, const std::string& error) {
  return error.starts_with("cannot open " + path + ": ") || error.starts_with("not a .docx: ") ||
         error.starts_with(path + " was not opened: ") || error == "no word/document.xml: this is not a Word document" ||
         error.starts_with(path + " is not readable: ");
}

}  // namespace

TEST(DocxImportCorpus, EveryFileImportsOrGivesOneOfTheSentences) {
  const auto files = corpus_files();
  // A machine without the corpus skips the test instead of failing it.
  if (files.empty()) GTEST_SKIP() << "no Word files at " << corpus_root() << " (set TAVLEN_SHARED to the shared folder)";
  std::size_t imported = 0, refused = 0;
  for (const fs::path& file : files) {
    const std::string path = file.string();
    auto doc = read_docx(path);
    if (!doc) {
      // A refusal is a valid result as long as its wording is a known one.
      EXPECT_TRUE(is_import_sentence(path, doc.error())) << doc.error();
      ++refused;
      continue;
    }
    ++imported;
    EXPECT_FALSE(doc->title.empty()) << path;
    const std::string json = document_to_json(*doc);
    auto back = document_from_text(json);
    // Asserted, not expected, because the next line dereferences back; one failure ends the whole
    // walk.
    ASSERT_TRUE(back.has_value()) << path << ": " << back.error();
    EXPECT_EQ(back->blocks.size(), doc->blocks.size()) << path;
  }
  // Without this floor, an importer that refused every file politely would pass. The division
  // rounds down: 25 files give 22, so at least 23 must import.
  EXPECT_GT(imported, files.size() * 9 / 10);
  RecordProperty("imported", static_cast<int>(imported));
  RecordProperty("refused", static_cast<int>(refused));
}
