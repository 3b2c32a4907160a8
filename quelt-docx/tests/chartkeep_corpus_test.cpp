// The corpus's Word files with charts: every chart comes in drawn from its data, and each
// kept chart goes back to Word with its parts byte for byte under its new names.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>

#include "corpus_files.hpp"
#include "export_test_support.hpp"
#include "import/import.hpp"
#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/zip.hpp"

namespace {

namespace docx = quelt::docx;
namespace container = quelt::container;

std::map<std::string, std::string> package_parts(const std::filesystem::path& file) {
  std::map<std::string, std::string> out;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto zip = container::ZipArchive::open_bytes(bytes);
  if (!zip) return out;
  for (std::uint64_t i = 0; i < zip->entry_count(); ++i) {
    auto e = zip->entry(i);
    if (!e || !e->name.starts_with("word/")) continue;
    if (auto data = zip->read(i, 64u << 20)) out[e->name] = *data;
  }
  return out;
}

std::string decoded(const std::string& text) {
  std::string out;
  (void)container::base64_decode(text, out);
  return out;
}

TEST(ChartKeepCorpus, KeptChartsGoBackByteForByte) {
  const auto files = corpus::docx_files([](const std::filesystem::path& p) {
    if (p.extension() != ".docx") return false;
    const auto parts = package_parts(p);
    return std::any_of(parts.begin(), parts.end(), [](const auto& kv) { return kv.first.starts_with("word/charts/"); });
  });
  if (files.empty()) GTEST_SKIP() << "no corpus files with charts (set TAVLEN_SHARED)";
  std::size_t charts = 0, kept = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    auto doc = docx::read_docx(file.string());
    ASSERT_TRUE(doc.has_value()) << doc.error();
    const auto original = package_parts(file);
    // As the page sends it back: the chart as its picture with its table and the id of
    // its kept parts, the parts themselves in the document's kept charts.
    std::vector<docx::Shape> shapes;
    for (auto& b : doc->blocks) {
      if (b.kind == "chart") ++charts;
      if (!b.chartPart) continue;
      const bool ex = b.kind == "image";
      shapes.push_back(*b.chartPart);
      b.chartPart = docx::Shape{shapes.back().id, "", {}, {}, ""};
      if (!ex) {
        b.kind = "image";
        b.mime = "image/png";
        b.data = "iVBORw0KGgpjaGFydA==";
      }
    }
    kept += shapes.size();
    for (const auto& note : doc->importNotes)
      if (note.find("chart") != std::string::npos) std::cout << file.filename().string() << ": " << note << "\n";
    doc->keptCharts = shapes;
    const auto list = export_test::entries(*doc);
    std::size_t n = 0, ex_n = 0;
    for (const auto& shape : shapes) {
      const bool ex = shape.id.starts_with("chartex");
      const std::string stem = ex ? "chartEx" + std::to_string(++ex_n) : "chart" + std::to_string(++n);
      EXPECT_EQ(export_test::part(list, "word/charts/" + stem + ".xml"), shape.xml) << stem;
      // Each kept part is written with the bytes the original held.
      for (const auto& m : shape.media) {
        const std::string bytes = decoded(m.data);
        const bool found = std::any_of(list.begin(), list.end(), [&](const docx::PackageEntry& e) {
          return e.bytes == bytes && e.name.starts_with("word/");
        });
        EXPECT_TRUE(found) << m.name;
        const bool in_original =
            std::any_of(original.begin(), original.end(), [&](const auto& kv) { return kv.second == bytes; });
        EXPECT_TRUE(in_original) << m.name;
      }
    }
  }
  std::cout << files.size() << " files, " << charts << " chart blocks, " << kept << " kept charts\n";
  EXPECT_GT(kept, 0u);
}

}  // namespace
