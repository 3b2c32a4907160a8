// Every package the writer makes opens again, however well its content packs: plain
// repetitive documents pack far past 200 to 1, and a saved file that cannot be opened
// is lost work.
#include <gtest/gtest.h>

#include <random>

#include "base64.hpp"
#include "package.hpp"
#include "test_files.hpp"

using namespace quelt::container;
using namespace quelt::test;
namespace fs = std::filesystem;
using quelt::json::Value;

namespace {

constexpr std::string_view kMime = "application/vnd.morsund.tavlen";

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string page(std::string_view body) {
  return "<!doctype html><html><head><title>T</title></head><body><article class=\"flow\" id=\"flow\">" +
         std::string(body) + "</article></body></html>";
}

// A chart of `series` series of `values` values, its data in the figure as the page keeps it.
std::string chart(int series, int values) {
  std::string data = "{\"kind\":\"line\",\"series\":[";
  for (int s = 0; s < series; ++s) {
    data += s ? ",{\"name\":\"S" : "{\"name\":\"S";
    data += std::to_string(s) + "\",\"values\":[";
    for (int v = 0; v < values; ++v) {
      if (v) data += ',';
      data += std::to_string((v * 7 + s) % 10);
    }
    data += "]}";
  }
  data += "]}";
  return page("<figure class=\"chart\" data-chart='" + data + "'></figure>");
}

struct Written {
  std::map<std::string, std::string> parts;
  std::map<std::string, std::string> assets;
};

// Writes the parts and assets as a save does and opens the file as Open does.
void save_and_open(const fs::path& target, const Written& w) {
  const Value manifest = Value::object();
  PackageToWrite p;
  p.mime = kMime;
  p.manifest = &manifest;
  for (const auto& [name, text] : w.parts) p.parts[name] = text;
  for (const auto& [name, url] : w.assets) p.assets[name] = url;
  auto saved = write_document_package(target, p);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  auto opened = read_document_package(target, false);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_TRUE(opened->parts == w.parts);
  EXPECT_TRUE(opened->assets == w.assets);
}

}  // namespace

TEST(Reopen, DocumentsThatPackFarPastTwoHundredToOneOpenAgain) {
  ScratchDir dir;
  const struct {
    const char* what;
    std::string html;
  } cases[] = {
      {"120,000 short paragraphs", page(repeated("<p class=\"s-body\">Short line.</p>", 120000))},
      {"a chart of 1000 series of 1000 values", chart(1000, 1000)},
      {"40,000 identical paragraphs", page(repeated("<p class=\"s-body\">The same words again.</p>", 40000))},
      {"60 MiB of one letter", page(std::string(60 * kMiB, 'a'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    save_and_open(dir.path() / "Doc.qtvn", {{{"content/document.html", c.html}}, {}});
  }
}

// Random contents, many of them made of one piece repeated: whatever is saved opens as
// it was saved.
TEST(Reopen, RandomContentsSurviveSaveAndOpen) {
  ScratchDir dir;
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    auto piece = [&](std::size_t length) {
      static const char* kTokens[] = {"<p>", "a", "b", "c", " ", "</p>", "\n", "\"", "&", ";", "0", "9", "é", "€"};
      std::string out;
      for (std::size_t i = 0; i < length; ++i) out += kTokens[below(14)];
      return out;
    };
    Written w;
    const std::uint32_t parts = 1 + below(4);
    for (std::uint32_t i = 0; i < parts; ++i) {
      // A motif of 1 to 64 bytes repeated up to ~4 MiB, sometimes a large one.
      const std::string motif = piece(1 + below(64));
      const std::size_t times = below(3) == 0 ? 1 + below(8) : (1u << (10 + below(12))) / motif.size() + 1;
      w.parts["content/part" + std::to_string(i) + ".html"] = repeated(motif, times);
    }
    const std::uint32_t assets = below(3);
    for (std::uint32_t i = 0; i < assets; ++i) {
      std::string bytes = below(2) ? std::string(below(3 << 20), static_cast<char>(below(256))) : piece(below(5000));
      std::string url = "data:image/png;base64,";
      base64_encode(bytes, url);
      w.assets["assets/a" + std::to_string(i) + ".png"] = url;
    }
    save_and_open(dir.path() / ("r" + std::to_string(seed) + ".qtvn"), w);
  }
}
