// Tiny Word files for the import tests: a package made of the parts a test names, a
// body wrapped in its document element, and the import of either from a scratch file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "import/import.hpp"
#include "model/model.hpp"
#include "quelt-container/tests/test_zip.hpp"

namespace quelt::test {

using Parts = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kWordNs =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
    R"(xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math" )"
    R"(xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")";

// word/document.xml holding `body` inside w:body.
inline std::string document_xml(std::string_view body) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document )") + kWordNs + "><w:body>" +
         std::string(body) + "</w:body></w:document>";
}

// A part whose root element is `root` (w:styles, w:numbering, w:footnotes, ...).
inline std::string word_part(std::string_view root, std::string_view content) {
  return std::string("<") + std::string(root) + " " + kWordNs + ">" + std::string(content) + "</" + std::string(root) + ">";
}

inline std::string relationships(std::string_view content) {
  return R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
         std::string(content) + "</Relationships>";
}

inline std::string package_bytes(const Parts& parts) {
  std::vector<container::ZipEntrySource> entries;
  for (const auto& [name, content] : parts) entries.push_back(entry(name, content));
  return make_zip(entries);
}

// A folder for the files of one test, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/tavlen-import-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::expected<docx::Document, std::string> import_parts(const Parts& parts, const std::string& name = "t.docx") {
  ScratchDir dir;
  return docx::read_docx(dir.write(name, package_bytes(parts)));
}

// The Document of a package with this body and the other parts given; a failed import
// fails the test and gives an empty Document.
inline docx::Document import_body(std::string_view body, Parts more = {}) {
  more.insert(more.begin(), {"word/document.xml", document_xml(body)});
  auto doc = import_parts(more);
  EXPECT_TRUE(doc.has_value()) << (doc ? "" : doc.error());
  return doc ? std::move(*doc) : docx::Document{};
}

inline std::string run_texts(const std::vector<docx::Run>& runs) {
  std::string out;
  for (const auto& r : runs) out += r.br && r.text.empty() ? std::string("\n") : r.text;
  return out;
}

// "kind:text" per block, list items as "item:text".
inline std::vector<std::string> outline(const std::vector<docx::Block>& blocks) {
  std::vector<std::string> out;
  for (const auto& b : blocks) {
    if (b.kind == "list") {
      for (const auto& item : b.items) out.push_back("item:" + run_texts(item.runs));
    } else {
      out.push_back(b.kind + ":" + run_texts(b.runs));
    }
  }
  return out;
}

}  // namespace quelt::test
