// Drawings through import and export: drawings_roundtrip IN.docx OUT.docx PREVIEWS_DIR
// Writes the Word file again and every kept drawing's preview SVG and kept XML into
// PREVIEWS_DIR (name stem + shape id), then prints one line:
//   shapes=N images=N textboxes=N floating=N
// (the corpus script's driver; not part of the program).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "quelt-container/src/base64.hpp"
#include "quelt-docx/src/export/export.hpp"
#include "quelt-docx/src/import/import.hpp"
#include "quelt-docx/src/model/model.hpp"

namespace docx = quelt::docx;

// Reads a Word file, counts its drawings, saves their previews and XML, and writes the document
// out again. main passes one Counts by reference through the recursive walk, which writes the
// drawing files as it goes. The totals are printed only after the export succeeds; a failed import
// or export exits with 1, wrong usage with 2.
struct Counts {
  int shapes = 0, images = 0, textboxes = 0, floating = 0, picture_runs = 0;
};

// Goes depth first through nested blocks and table cells, so the totals cover every level reached.
void walk(const std::vector<docx::Block>& blocks, Counts& c, const std::string& stem, const std::string& dir) {
  for (const auto& b : blocks) {
    if (b.kind == "shape" && b.shape) {
      ++c.shapes;
      const std::string prefix = "data:image/svg+xml;base64,";
      // Previews in another form are passed over, while the XML below is written for each shape.
      if (b.shape->svg.starts_with(prefix)) {
        std::string svg;
        if (quelt::container::base64_decode(std::string_view(b.shape->svg).substr(prefix.size()), svg))
          std::ofstream(dir + "/" + stem + "-" + b.shape->id + ".svg", std::ios::binary) << svg;
      }
      std::ofstream(dir + "/" + stem + "-" + b.shape->id + ".xml", std::ios::binary) << b.shape->xml;
    }
    if (b.kind == "image") ++c.images;
    if (b.kind == "textbox") ++c.textboxes;
    // Tested apart from the kind, so a floating image counts as both.
    if (b.wrap) ++c.floating;
    // Adds 1 for a run whose picture has data, else 0.
    for (const auto& r : b.runs) c.picture_runs += r.picture && !r.picture->data.empty();
    walk(b.blocks, c, stem, dir);
    for (const auto& row : b.rows)
      for (const auto& cell : row) {
        // Cells carry runs of their own beside their blocks, so both are visited.
        for (const auto& r : cell.runs) c.picture_runs += r.picture && !r.picture->data.empty();
        walk(cell.blocks, c, stem, dir);
      }
  }
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: drawings_roundtrip IN.docx OUT.docx PREVIEWS_DIR\n";
    return 2;
  }
  auto doc = docx::read_docx(argv[1]);
  if (!doc) {
    std::cerr << argv[1] << ": " << doc.error() << "\n";
    return 1;
  }
  Counts c;
  const std::string stem = std::filesystem::path(argv[1]).stem().string();
  // Must precede walk: ofstream creates no folders.
  std::filesystem::create_directories(argv[3]);
  walk(doc->blocks, c, stem, argv[3]);
  auto written = docx::export_docx_to_path(*doc, argv[2], "2026-01-02T03:04:05Z");
  if (!written) {
    std::cerr << argv[2] << ": " << written.error() << "\n";
    return 1;
  }
  std::cout << "shapes=" << c.shapes << " images=" << c.images << " textboxes=" << c.textboxes
            << " floating=" << c.floating << " picture_runs=" << c.picture_runs << "\n";
  return 0;
}
