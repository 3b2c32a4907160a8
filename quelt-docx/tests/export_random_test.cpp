// Random documents of every shape the model can carry: the export either writes a
// package whose every XML part xmllint accepts, or refuses with its one sentence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "export_test_support.hpp"
#include "model_test_support.hpp"

namespace export_test {
namespace {

// One xmllint run over many parts (starting a process per part is slow under the
// sanitizers): "" when all are well-formed, else xmllint's complaints.
std::string xmllint_parts(const std::vector<std::pair<std::string, std::string>>& parts) {
  char tmpl[] = "/tmp/tavlen-parts-XXXXXX";
  if (!mkdtemp(tmpl)) return "cannot make a temporary folder";
  std::filesystem::path dir = tmpl;
  std::string command = "xmllint --noout --nonet";
  int n = 0;
  for (const auto& [name, bytes] : parts) {
    if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
    auto path = dir / std::to_string(n++);
    std::ofstream(path, std::ios::binary) << bytes;
    command += " " + path.string();
  }
  std::string complaint;
  if (n > 0)
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
      char buf[512];
      for (std::size_t got; (got = fread(buf, 1, sizeof buf, p)) > 0;) complaint.append(buf, got);
      if (pclose(p) != 0 && complaint.empty()) complaint = "xmllint failed";
    }
  std::filesystem::remove_all(dir);
  return complaint;
}

void shape(std::vector<docx::Block>& blocks, std::size_t& k) {
  static const char* kinds[] = {"p", "list", "table", "image", "equation", "contents", "bibliography", "columns",
                                "textbox", "shape", "pagebreak", "sectionmark", "rule", "chart"};
  for (auto& b : blocks) {
    b.kind = kinds[k++ % 14];
    for (auto* rows : {&b.head, &b.rows})
      for (auto& row : *rows)
        for (auto& cell : row) {
          // Spans as documents have them; the limits on huge ones are tested elsewhere.
          cell.colspan %= 4;
          cell.rowspan %= 4;
          shape(cell.blocks, k);
        }
    shape(b.blocks, k);
  }
}

TEST(ExportRandom, EveryWrittenPartIsWellFormed) {
  int written = 0;
  // Mostly sparse documents; one dense one (every member set) is slow to make.
  for (std::uint64_t seed = 1; seed <= 32; ++seed) {
    model_test::Gen gen(seed, seed == 2, 3);
    docx::Document d;
    gen.fill(d);
    std::size_t k = seed;
    shape(d.blocks, k);
    for (auto& f : d.furniture) shape(f.blocks, k);
    for (auto& s : d.sections)
      for (auto& f : s.furniture) shape(f.blocks, k);
    auto package = docx::write_docx_package(d, kTime);
    if (!package) {
      EXPECT_TRUE(package.error().starts_with("the Word file was not written, and the original is untouched: ")) << package.error();
      continue;
    }
    ++written;
    EXPECT_EQ(xmllint_parts(unzip(*package)), "") << "seed " << seed;
  }
  EXPECT_GT(written, 28);
}

}  // namespace
}  // namespace export_test
