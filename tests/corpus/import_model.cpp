// Prints the Document JSON of a Word file: import_model FILE.docx (or "ERROR" and the
// import's sentence); with a second name, writes the Document back as that Word file
// instead. The sections check's and benchmark's driver; not part of the program.
#include <iostream>
#include <string_view>

#include "quelt-docx/src/export/export.hpp"
#include "quelt-docx/src/import/import.hpp"
#include "quelt-docx/src/model/model.hpp"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: import_model FILE.docx [OUT.docx]\n";
    return 2;
  }
  auto doc = quelt::docx::read_docx(argv[1]);
  if (!doc) {
    std::cout << "ERROR " << doc.error() << "\n";
    return 1;
  }
  if (argc == 3) {
    auto written = quelt::docx::export_docx_to_path(*doc, argv[2], "2026-01-02T03:04:05Z");
    if (!written) {
      std::cout << "ERROR " << written.error() << "\n";
      return 1;
    }
    return 0;
  }
  std::cout << quelt::docx::document_to_json(*doc) << "\n";
  return 0;
}
