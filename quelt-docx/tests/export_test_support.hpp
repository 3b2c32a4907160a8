// Shared by the Word export tests: documents from JSON, the package's entries by name,
// archives taken apart again, and small finders in XML texts.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "export/export.hpp"
#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"

namespace export_test {

namespace docx = quelt::docx;

inline constexpr std::string_view kTime = "2026-03-04T05:06:07Z";

// A Document read from JSON text; the test fails when it does not read.
inline docx::Document doc(std::string_view json) {
  auto read = docx::document_from_text(json);
  EXPECT_TRUE(read.has_value()) << (read ? "" : read.error());
  return read.value_or(docx::Document{});
}

// The package's entries in their order.
inline std::vector<docx::PackageEntry> entries(const docx::Document& d) {
  auto built = docx::build_docx_entries(d, kTime);
  EXPECT_TRUE(built.has_value()) << (built ? "" : built.error());
  return built.value_or(std::vector<docx::PackageEntry>{});
}

inline std::vector<std::string> names(const std::vector<docx::PackageEntry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.name);
  return out;
}

inline std::string part(const std::vector<docx::PackageEntry>& list, std::string_view name) {
  for (const auto& e : list)
    if (e.name == name) return e.bytes;
  ADD_FAILURE() << "no part " << name;
  return {};
}

inline bool has_part(const std::vector<docx::PackageEntry>& list, std::string_view name) {
  for (const auto& e : list)
    if (e.name == name) return true;
  return false;
}

// The body of word/document.xml, between <w:body> and the final <w:sectPr>.
inline std::string body(const docx::Document& d) {
  std::string text = part(entries(d), "word/document.xml");
  std::size_t start = text.find("<w:body>");
  std::size_t end = text.rfind("<w:sectPr>");
  if (start == std::string::npos || end == std::string::npos || end < start) return text;
  return text.substr(start + 8, end - start - 8);
}

inline bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

inline std::size_t count(std::string_view text, std::string_view piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

// The archive's entries by name, in stored order.
inline std::vector<std::pair<std::string, std::string>> unzip(const std::string& archive) {
  std::vector<std::pair<std::string, std::string>> out;
  auto opened = quelt::container::ZipArchive::open_bytes(archive);
  EXPECT_TRUE(opened.has_value());
  if (!opened) return out;
  for (std::uint64_t i = 0; i < opened->entry_count(); ++i) {
    auto info = opened->entry(i);
    auto bytes = opened->read(i, info->size, info->size);
    out.emplace_back(info->name, bytes.value_or(""));
  }
  return out;
}

}  // namespace export_test
