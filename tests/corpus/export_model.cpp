// Writes a Word file from a Document in JSON: export_model MODEL.json OUT.docx
// (the corpus script's driver; not part of the program).
#include <fstream>
#include <iostream>
#include <sstream>

#include "quelt-docx/src/export/export.hpp"
#include "quelt-docx/src/model/model.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: export_model MODEL.json OUT.docx\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto doc = quelt::docx::document_from_text(text.str());
  if (!doc) {
    std::cerr << argv[1] << ": " << doc.error() << "\n";
    return 1;
  }
  auto written = quelt::docx::export_docx_to_path(*doc, argv[2], "2026-01-02T03:04:05Z");
  if (!written) {
    std::cerr << argv[2] << ": " << written.error() << "\n";
    return 1;
  }
  return 0;
}
