// Word files made by Word, LibreOffice and other programs: every one either imports,
// into a Document whose JSON reads back, or ends with one of the import's sentences.
#include <gtest/gtest.h>

#include "corpus_files.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "import/import.hpp"
#include "model/model.hpp"

using namespace quelt::docx;
namespace fs = std::filesystem;

namespace {

fs::path corpus_root() { return corpus::docx_root(); }

std::vector<fs::path> corpus_files() {
  return corpus::docx_files();
}

bool is_import_sentence(const std::string& path, const std::string& error) {
  return error.starts_with("cannot open " + path + ": ") || error.starts_with("not a .docx: ") ||
         error.starts_with(path + " was not opened: ") || error == "no word/document.xml: this is not a Word document" ||
         error.starts_with(path + " is not readable: ");
}

}  // namespace

// The files are shared out among a few threads: each import keeps its records on its own
// thread, so imports side by side must not disturb each other.
TEST(DocxImportCorpus, EveryFileImportsOrGivesOneOfTheSentences) {
  const auto files = corpus_files();
  if (files.empty()) GTEST_SKIP() << "no Word files at " << corpus_root() << " (set TAVLEN_SHARED to the shared folder)";
  std::atomic<std::size_t> next{0}, imported{0};
  std::mutex mutex;
  std::vector<std::string> faults;
  auto work = [&] {
    for (std::size_t k = next++; k < files.size(); k = next++) {
      const std::string path = files[k].string();
      auto doc = read_docx(path);
      std::string fault;
      if (!doc) {
        if (!is_import_sentence(path, doc.error())) fault = path + ": " + doc.error();
      } else {
        ++imported;
        const std::string json = document_to_json(*doc);
        if (doc->title.empty()) fault = path + ": no title";
        if (json.size() < 2 || json.front() != '{' || json.back() != '}') fault = path + ": no JSON object";
      }
      if (!fault.empty()) {
        std::lock_guard lock(mutex);
        faults.push_back(std::move(fault));
      }
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
  EXPECT_GT(imported.load(), files.size() * 9 / 10);
}
