// Every Word file the export writes opens again, however well its parts pack: plain
// repetitive documents deflate far past 200 to 1, and a saved file that cannot be
// opened is lost work. Files of the same shape from other writers open too.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "export/export.hpp"
#include "import_test_support.hpp"
#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"

using namespace quelt::test;
namespace docx = quelt::docx;

namespace {

constexpr std::string_view kTime = "2026-03-04T05:06:07Z";

docx::Block paragraph(std::vector<docx::Run> runs) {
  docx::Block b;
  b.kind = "p";
  b.runs = std::move(runs);
  return b;
}

docx::Run run(std::string text, bool bold = false, bool italic = false) {
  docx::Run r;
  r.text = std::move(text);
  r.b = bold;
  r.i = italic;
  return r;
}

std::expected<docx::Document, std::string> export_and_import(const docx::Document& d, const ScratchDir& dir) {
  auto package = docx::write_docx_package(d, kTime);
  if (!package) return std::unexpected("export: " + package.error());
  return docx::read_docx(dir.write("again.docx", *package));
}

// Each character of the body's paragraphs with its bold and italic marks.
std::vector<std::string> marked_text(const std::vector<docx::Block>& blocks) {
  std::vector<std::string> out;
  for (const auto& b : blocks) {
    std::string line;
    for (const auto& r : b.runs) {
      for (char c : r.text) {
        line += c;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) line += r.b ? (r.i ? '3' : '1') : (r.i ? '2' : '0');
      }
    }
    out.push_back(b.kind + ":" + line);
  }
  return out;
}

}  // namespace

TEST(ReopenDocx, RepetitiveDocumentsTheExportWritesOpenAgain) {
  struct Case {
    const char* what;
    std::size_t paragraphs;
    std::string text;
  };
  const Case cases[] = {
      {"120,000 short paragraphs", 120000, "Short line."},
      {"40,000 identical paragraphs", 40000, "The same words again and again."},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    docx::Document d;
    for (std::size_t i = 0; i < c.paragraphs; ++i) d.blocks.push_back(paragraph({run(c.text)}));
    auto again = export_and_import(d, dir);
    ASSERT_TRUE(again.has_value()) << again.error();
    ASSERT_EQ(again->blocks.size(), c.paragraphs);
    EXPECT_EQ(run_texts(again->blocks.back().runs), c.text);
    for (const auto& note : again->importNotes) EXPECT_EQ(note.find(" packed and "), std::string::npos) << note;
  }
}

TEST(ReopenDocx, AnotherWritersFileOfFortyThousandIdenticalParagraphsOpens) {
  std::string body;
  for (int i = 0; i < 40000; ++i) body += "<w:p><w:r><w:t>Hello world</w:t></w:r></w:p>";
  auto doc = import_parts({{"[Content_Types].xml",
                            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                            R"(<Override PartName="/word/document.xml" ContentType="application/)"
                            R"(vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
                           {"word/document.xml", document_xml(body)}});
  ASSERT_TRUE(doc.has_value()) << doc.error();
  EXPECT_EQ(doc->blocks.size(), 40000u);
}

// Random paragraphs, often one piece repeated many times: what the export writes reads
// back as the same text with the same marks.
TEST(ReopenDocx, RandomParagraphsSurviveExportAndImport) {
  ScratchDir dir;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    static const char* kWords[] = {"a", "word", "Zeile", "été", "x&y", "<tag>", "\"q\"", "1,5", "ß"};
    auto words = [&] {
      std::string out;
      for (std::uint32_t n = 1 + below(6); n > 0; --n) out += std::string(kWords[below(9)]) + (n > 1 ? " " : "");
      return out;
    };
    docx::Document d;
    std::vector<std::vector<docx::Run>> motifs;
    for (std::uint32_t m = 1 + below(4); m > 0; --m) {
      std::vector<docx::Run> runs;
      for (std::uint32_t r = 1 + below(3); r > 0; --r) {
        // Neighbouring runs differ in their marks, so that the import keeps them apart.
        runs.push_back(run(words(), runs.size() % 2 == 1, below(2) == 0 && runs.size() % 2 == 0));
      }
      motifs.push_back(std::move(runs));
    }
    const std::uint32_t count = below(2) ? 1 + below(50) : 2000 + below(20000);
    for (std::uint32_t i = 0; i < count; ++i) d.blocks.push_back(paragraph(motifs[below(motifs.size())]));
    auto again = export_and_import(d, dir);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(marked_text(again->blocks), marked_text(d.blocks));
  }
}

// A file written from the model (an edited one) gives each paragraph the indents it came with:
// left, right (negative too) and first line, element for element.
TEST(ReopenDocx, ParagraphIndentsGoBackAsTheyCame) {
  const std::vector<std::string> indents = {
      R"(<w:ind w:right="720"/>)",
      R"(<w:ind w:left="-360"/>)",
      R"(<w:ind w:left="480" w:right="-113"/>)",
      R"(<w:ind w:left="-240" w:right="85" w:firstLine="240"/>)",
  };
  std::string body;
  for (const auto& ind : indents) body += "<w:p><w:pPr>" + ind + "</w:pPr><w:r><w:t>Text</w:t></w:r></w:p>";
  docx::Document doc = import_body(body);
  ASSERT_FALSE(doc.sourceUnedited);
  auto package = docx::write_docx_package(doc, kTime);
  ASSERT_TRUE(package.has_value()) << package.error();
  auto zip = quelt::container::ZipArchive::open_bytes(*package);
  ASSERT_TRUE(zip);
  std::string main;
  for (std::uint64_t i = 0; i < zip->entry_count(); ++i) {
    auto e = zip->entry(i);
    if (e && e->name == "word/document.xml") main = zip->read(i, 1u << 20).value_or("");
  }
  std::vector<std::string> saved;
  const std::regex ind("<w:ind [^>]*/>");
  for (auto it = std::sregex_iterator(main.begin(), main.end(), ind); it != std::sregex_iterator(); ++it)
    saved.push_back(it->str());
  EXPECT_EQ(saved, indents);
}
