// Imports a Word file and writes its Document as JSON; with a third argument, also writes
// the Word file the Document gives after crossing JSON as the page carries it:
//   keep_model IN.docx MODEL.json [OUT.docx]
// (the driver of tests/corpus/keep_check.py; not part of the program). Exit 3 with the
// import's sentence on stdout when the import refuses the file.
#include <fstream>
#include <iostream>

#include "quelt-docx/src/export/export.hpp"
#include "quelt-docx/src/import/import.hpp"
#include "quelt-docx/src/model/model.hpp"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: keep_model IN.docx MODEL.json [OUT.docx]\n";
    return 2;
  }
  auto doc = quelt::docx::read_docx(argv[1]);
  if (!doc) {
    std::cout << "ERROR\t" << doc.error() << "\n";
    return 3;
  }
  const std::string json = quelt::docx::document_to_json(*doc);
  std::ofstream(argv[2], std::ios::binary) << json;
  if (argc == 3) return 0;
  auto back = quelt::docx::document_from_text(json);
  if (!back) {
    std::cerr << argv[1] << ": the Document's JSON does not read back: " << back.error() << "\n";
    return 1;
  }
  auto written = quelt::docx::export_docx_to_path(*back, argv[3], "2026-01-02T03:04:05Z");
  if (!written) {
    std::cerr << argv[3] << ": " << written.error() << "\n";
    return 1;
  }
  return 0;
}
