// The Word file on disk: written whole through a temporary file, or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "export_test_support.hpp"
#include "quelt-container/src/atomic_write.hpp"

namespace export_test {
namespace {

namespace fs = std::filesystem;

class ExportFile : public ::testing::Test {
 protected:
  // mkdtemp replaces the X characters in place, so the template has to be a writable array and not
  // a pointer to a literal. Each test gets a folder of its own, which lets the listings below name
  // every file expected in it.
  void SetUp() override {
    char tmpl[] = "/tmp/tavlen-export-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Gives the owner full rights on the test folder again before removal. The "locked" folder
    // inside it needs none: deleting an empty folder takes write permission on its parent.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  // A file that cannot be opened reads as an empty string.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Sorted, because a directory is listed in no particular order. Temporary files left behind
  // would show up here too.
  std::vector<std::string> listing() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir_;
};

TEST_F(ExportFile, WritesANewFileAndReplacesAnOldOne) {
  fs::path target = dir_ / "Report.docx";
  ASSERT_TRUE(docx::export_docx_to_path(doc(R"({"blocks":[{"kind":"p","runs":[{"text":"one"}]}]})"), target, kTime));
  std::string first = read(target);
  // A Word file is a ZIP archive, and those start with the letters PK.
  EXPECT_TRUE(first.starts_with("PK"));
  ASSERT_TRUE(docx::export_docx_to_path(doc(R"({"blocks":[{"kind":"p","runs":[{"text":"two"}]}]})"), target, kTime));
  // Both exports use the same kTime, so the difference comes from the text.
  EXPECT_NE(read(target), first);
  EXPECT_EQ(listing(), std::vector<std::string>{"Report.docx"});
}

TEST_F(ExportFile, AFailedExportLeavesTheTargetAndNoTemporaryFile) {
  fs::path target = dir_ / "Report.docx";
  { std::ofstream(target, std::ios::binary) << "the original bytes"; }
  // Blocks nested deeper than the writer carries: refused after the temporary file exists.
  docx::Document deep;
  // Each step adds the first child of the newest block, so no vector that `at` points into grows
  // again and the pointer stays valid. With a limit of 64 the chain is one columns block and 65
  // text boxes.
  docx::Block* at = &deep.blocks.emplace_back(docx::new_block());
  at->kind = "columns";
  for (int i = 0; i < docx::kMaxBlockDepth + 1; ++i) {
    at = &at->blocks.emplace_back(docx::new_block());
    at->kind = "textbox";
  }
  auto result = docx::export_docx_to_path(deep, target, kTime);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            "the Word file was not written, and the original is untouched: the document nests blocks more than 64 deep");
  EXPECT_EQ(read(target), "the original bytes");
  EXPECT_EQ(listing(), std::vector<std::string>{"Report.docx"});
}

TEST_F(ExportFile, TheFileWriteSentences) {
  struct Case {
    const char* what;
    fs::path target;
    std::string starts;
  };
  fs::create_directory(dir_ / "locked");
  // Readable and searchable but not writable: the folder can be listed for the last check, but no
  // file can be created in it.
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  std::vector<Case> cases = {
      {"a folder that does not exist", dir_ / "missing" / "a.docx", "cannot write " + (dir_ / "missing" / "a.docx").string() + ": "},
      {"no file name", fs::path("/"), "/ is not a file path"},
  };
  if (geteuid() != 0)  // root writes anywhere
    cases.push_back({"a folder that cannot be written", dir_ / "locked" / "a.docx",
                     "cannot write " + (dir_ / "locked" / "a.docx").string() + ": "});
  for (const auto& c : cases) {
    auto result = docx::export_docx_to_path(doc("{}"), c.target, kTime);
    ASSERT_FALSE(result.has_value()) << c.what;
    // Only the start is compared; the reason after the colon is left open.
    EXPECT_TRUE(result.error().starts_with(c.starts)) << c.what << ": " << result.error();
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "locked"));
}

TEST_F(ExportFile, ATakenTemporaryNameIsPassedOver) {
  fs::path target = dir_ / "a.docx";
  // The call uses up one number, so the export is expected to try the one after it first. Nothing
  // else may draw a temporary name in between.
  std::uint64_t next = quelt::container::next_temporary_counter() + 1;
  std::string leftover = quelt::container::temporary_name("a.docx", next);
  { std::ofstream(dir_ / leftover) << "leftover"; }
  ASSERT_TRUE(docx::export_docx_to_path(doc("{}"), target, kTime));
  EXPECT_EQ(read(dir_ / leftover), "leftover");
  // The listing is sorted, so the temporary name has to sort after "a.docx".
  EXPECT_EQ(listing(), (std::vector<std::string>{"a.docx", leftover}));
}

}  // namespace
}  // namespace export_test
